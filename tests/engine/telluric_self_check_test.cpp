// The run's wavelength self-check on simulated nights seen through the shipped water-vapour model
// whose wavelength scale is wrong by a known amount: the target's light falls that many angstroms
// redder than the lamp says (korvane-sim --wavelength-error), so the water-vapour lines of the
// final profile stand that far from their laboratory wavelengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/simulated_night.h"
#include "toolkit/fits_files.h"

namespace {

using korvane_test::Night;

const std::string water_vapour =
    " --telluric " + std::string(KORVANE_SOURCE_DATA) + "/atmo_molecular/h2o_synthetic.fits";

struct KnownError {
    double angstroms;
    bool warned;  // above a quarter of the dispersion (about 0.055 A on this night)
};

class TelluricSelfCheck : public testing::TestWithParam<KnownError> {};

// The figure of "Telluric wavelength check: shift {x} A over {N} lines".
double printed_shift(const korvane_test::Captured& run, int& lines) {
    const std::string prefix = "Telluric wavelength check: shift ";
    for (const std::string& line : run.lines) {
        if (line.rfind(prefix, 0) != 0) continue;
        const std::size_t over = line.find(" A over ");
        const std::size_t end = line.rfind(" lines");
        if (over == std::string::npos || end == std::string::npos || end < over) break;
        lines = std::stoi(line.substr(over + 8, end - over - 8));
        return std::stod(line.substr(prefix.size(), over - prefix.size()));
    }
    return std::nan("");
}

TEST_P(TelluricSelfCheck, FindsTheKnownShiftOfTheNight) {
    const KnownError error = GetParam();
    const Night night(
        "demo", 420, 1200,
        "--targets 6 --level 150000 --wavelength-error " + std::to_string(error.angstroms) + water_vapour);
    std::vector<std::string> results;
    const korvane_test::Captured run = night.run(night.configure("demo", "error_spectrum", "1"), &results);
    ASSERT_FALSE(run.stop_status.has_value()) << run.output;
    ASSERT_FALSE(results.empty());
    int lines = 0;
    const double shift = printed_shift(run, lines);
    std::printf("known error %+.3f A: measured %+.3f A over %d lines\n", error.angstroms, shift, lines);
    EXPECT_NEAR(shift, error.angstroms, 0.02) << run.output;
    EXPECT_GE(lines, 6);
    const bool warned = std::any_of(run.lines.begin(), run.lines.end(), [](const std::string& line) {
        return line.rfind("WARNING: the telluric lines are shifted by more than a quarter of the dispersion",
                          0) == 0;
    });
    EXPECT_EQ(warned, error.warned) << run.output;
    // The figures go into the uncertainty spectrum's header too.
    const korvane_util::FitsHeader header =
        korvane_util::load_spec_fits(results[0].substr(0, results[0].size() - 5) + "_err.fits").second;
    EXPECT_NEAR(header.get_real("TELLSHFT").value_or(1e9), shift, 5e-4);  // printed to 3 decimals
    EXPECT_EQ(header.get_int("TELLNLIN"), lines);
}

INSTANTIATE_TEST_SUITE_P(KnownErrors, TelluricSelfCheck,
                         testing::Values(KnownError{0.0, false}, KnownError{0.15, true},
                                         KnownError{-0.12, true}, KnownError{0.03, false}),
                         [](const testing::TestParamInfo<KnownError>& info) {
                             // Named by the error in milliangstroms: "plus150", "minus120".
                             const long milli = std::lround(info.param.angstroms * 1000.0);
                             return (milli < 0 ? "minus" : "plus") + std::to_string(std::labs(milli));
                         });

// A night seen through no water vapour says that it found no line.
TEST(TelluricSelfCheckRange, ANightWithoutWaterVapourSaysSo) {
    const Night night("demo", 420, 1200);
    const korvane_test::Captured run = night.run(night.configuration("demo"));
    ASSERT_FALSE(run.stop_status.has_value()) << run.output;
    EXPECT_NE(
        std::find(run.lines.begin(), run.lines.end(), "Telluric wavelength check: no telluric line measured"),
        run.lines.end())
        << run.output;
}

// A profile that does not reach the water-vapour lines prints no check.
TEST(TelluricSelfCheckRange, AProfileAwayFromTheLinesPrintsNothing) {
    const Night night("demo", 420, 1200, water_vapour);
    const korvane_test::Captured run = night.run(night.configure("demo", "crop_wave", "[6600, 6730]"));
    ASSERT_FALSE(run.stop_status.has_value()) << run.output;
    EXPECT_EQ(run.output.find("Telluric wavelength check"), std::string::npos) << run.output;
}

}  // namespace
