#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "toolkit/console.h"
#include "toolkit/telluric.h"

namespace {

using korvane_util::check_atm;

struct Profile {
    std::vector<double> wavelengths, values;
};

// Continuum 1 from `first` by `step` with the four reference lines, each a Gaussian of the given
// FWHM and depth, displaced by `shift`.
Profile telluric_profile(double first, double last, double step, double fwhm, double shift) {
    Profile p;
    const double sigma = fwhm / 2.355;
    for (double w = first; w <= last + 1e-9; w += step) {
        double v = 1.0;
        for (double line : korvane_util::kTelluricLines)
            v -= 0.3 * std::exp(-0.5 * std::pow((w - line - shift) / sigma, 2));
        p.wavelengths.push_back(w);
        p.values.push_back(v);
    }
    return p;
}

// The baseline through the window's ends and a window centred on the catalogue position (not on
// the displaced line) bias the fits slightly: widths come out about 2 % narrow and offsets a few
// thousandths of an angstrom short.
TEST(CheckAtm, ResolvedLinesGiveWidthOffsetAndResolvingPower) {
    const Profile p = telluric_profile(6530.0, 6590.0, 0.05, 0.5, 0.1);
    const auto check = check_atm(p.wavelengths, p.values, 0.05);
    ASSERT_EQ(check.lines.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(check.lines[k], korvane_util::kTelluricLines[k]);
        EXPECT_NEAR(check.offsets[k], -0.1, 5e-3);
        EXPECT_NEAR(check.intensities[k], 0.7, 0.02);
    }
    EXPECT_NEAR(check.mean_fwhm, 0.5, 0.015);
    EXPECT_NEAR(check.mean_oc, -0.1, 5e-3);
    const double mean_line = (6543.907 + 6548.622 + 6572.072 + 6574.847) / 4;
    EXPECT_NEAR(check.power_resolution, (mean_line - check.mean_oc) / check.mean_fwhm, 1.0);
    EXPECT_GT(check.power_resolution, 13000);
    EXPECT_LT(check.power_resolution, 13600);
}

// Continuum 1 whose only dips are single samples, 0.3 deep, at the samples nearest the lines.
Profile spike_profile(double first, double last, double step) {
    Profile p = telluric_profile(first, last, step, 0.5, 0.0);
    std::fill(p.values.begin(), p.values.end(), 1.0);
    for (double line : korvane_util::kTelluricLines)
        p.values[static_cast<std::size_t>(std::lround((line - first) / step))] = 0.7;
    return p;
}

struct FailureCase {
    const char* name;
    Profile profile;
    const char* output;
};

class CheckAtmFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(CheckAtmFailure, StopsWithItsMessage) {
    const FailureCase& c = GetParam();
    const Profile& p = c.profile;
    testing::internal::CaptureStdout();
    try {
        check_atm(p.wavelengths, p.values, 0.05);
        ADD_FAILURE() << "no stop";
    } catch (const korvane_util::Stop& stop) {
        EXPECT_EQ(stop.status(), 1);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckAtmFailure,
    testing::Values(
        // 6543.907 lies 1.2 A from the start: the 2.5 A window does not fit.
        FailureCase{"NearTheStart", telluric_profile(6542.7, 6590.0, 0.05, 0.5, 0.0),
                    "ERROR: line out of range.\nEnd.\n"},
        // A dip of one sample is fitted by ever narrower Gaussians: both fits stay below 0.01 A.
        FailureCase{"TooNarrow", spike_profile(6530.0, 6590.0, 0.05),
                    "ERROR: Fail to find a telluric line.\n6543.907\nEnd.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SoustConti, RemovesTheEndToEndTrend) {
    const std::vector<double> values = {1.0, 2.0, 3.0, 4.0};
    const std::vector<double> expected = {0.0, 0.25, 0.5, 0.75};
    const auto out = korvane_util::soust_conti(values);
    ASSERT_EQ(out.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(out[i], expected[i]);
    const std::vector<double> level = {2.0, 5.0, 2.0};
    EXPECT_EQ(korvane_util::soust_conti(level), level);
}

}  // namespace
