// The uncertainty spectrum of whole runs against the scatter of the profile itself: one simulated
// night drawn with a few noise seeds (korvane-sim --noise-seed: the same night, other noise), each
// reduced with error_spectrum 1 and the simulator's camera; in the continuum, (profile - truth) /
// uncertainty must scatter with a standard deviation of 1. The truth is the profile the night
// gives without noise, estimated by the mean over the seeds (hence the factor sqrt(N / (N - 1))).
// Each night shows one part of the noise model: a strong dark current on a faint star, whose darks
// carry photon noise beside the read noise; single master files made of one frame each (their
// NCOMBINE), whose whole noise is common to the stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/simulated_night.h"
#include "toolkit/fits_files.h"

namespace {

using korvane_test::Night;

struct Reduced {
    std::vector<double> profile, sigma, wavelengths;
    korvane_util::FitsHeader profile_header, error_header;
};

struct PullCase {
    std::string name;
    int extract_mode = 0;
    std::string night;  // korvane-sim options
    // With seq_mode 2 the pull is that of the first image's own profile, and its companions under
    // both its names are there.
    int seq_mode = 0;
};

void PrintTo(const PullCase& c, std::ostream* out) { *out << c.name; }

Reduced reduce(int seed, const PullCase& c) {
    const Night night("demo", 420, 900, c.night + " --noise-seed " + std::to_string(seed));
    night.configure("demo", "error_spectrum", "1");
    night.configure("demo", "detector_gain", "1.3");  // the simulator's camera (truth.json)
    night.configure("demo", "readout_noise", "6");
    night.configure("demo", "norm_wave", "[6600, 6620]");  // a scaling step of the chain
    night.configure("demo", "seq_mode", std::to_string(c.seq_mode));
    std::vector<std::string> results;
    const korvane_test::Captured run =
        night.run(night.configure("demo", "extract_mode", std::to_string(c.extract_mode)), &results);
    EXPECT_FALSE(run.stop_status.has_value()) << run.output;
    Reduced out;
    if (results.empty()) return out;
    std::string profile = results[0];
    std::string error = profile.substr(0, profile.size() - 5) + "_err.fits";
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), error), run.lines.end()) << run.output;
    if (c.seq_mode == 2) {
        profile = night.path() + "@Vega-1.fits";
        error = night.path() + "@Vega-1_err.fits";
        std::size_t dated = 0;
        for (const auto& file : std::filesystem::directory_iterator(night.path())) {
            const std::string name = file.path().filename().string();
            if (name.starts_with("_@vega_") && name.ends_with("_err.fits")) ++dated;
        }
        EXPECT_EQ(dated, 2u);  // one for each image of the night
    }
    std::tie(out.profile, out.profile_header) = korvane_util::load_spec_fits(profile);
    std::tie(out.sigma, out.error_header) = korvane_util::load_spec_fits(error);
    const double first = *out.profile_header.get_real("CRVAL1"),
                 step = *out.profile_header.get_real("CDELT1");
    for (std::size_t i = 0; i < out.profile.size(); ++i) out.wavelengths.push_back(first + step * i);
    return out;
}

class UncertaintyPull : public testing::TestWithParam<PullCase> {};

TEST_P(UncertaintyPull, ScatterOfTheContinuumMatchesTheUncertainty) {
    constexpr int seeds = 4;
    std::vector<Reduced> runs;
    for (int s = 1; s <= seeds; ++s) runs.push_back(reduce(s, GetParam()));
    std::size_t n = runs[0].profile.size();
    for (const Reduced& r : runs) {
        ASSERT_FALSE(r.profile.empty());
        ASSERT_EQ(r.sigma.size(), r.profile.size());
        n = std::min(n, r.profile.size());
    }
    // The companion has the profile's header, plus what it holds.
    const Reduced& one = runs[0];
    for (const korvane_util::FitsCard& card : one.profile_header.cards())
        EXPECT_TRUE(one.error_header.has(card.key)) << card.key;
    EXPECT_EQ(one.error_header.get_text("ERRDATA"), "UNCERTAINTY");
    EXPECT_EQ(one.error_header.get_real("CRVAL1"), one.profile_header.get_real("CRVAL1"));
    EXPECT_FALSE(one.error_header.has("TELLSHFT"));  // this night has no water-vapour lines
    EXPECT_TRUE(one.error_header.has("ERRSOFF"));

    // Continuum: 5 A in from the ends and away from H-alpha's broad line.
    double sum2 = 0.0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = one.wavelengths[i];
        if (w < one.wavelengths.front() + 5.0 || w > one.wavelengths[n - 1] - 5.0 ||
            std::abs(w - 6562.8) < 25.0)
            continue;
        double mean = 0.0;
        for (const Reduced& r : runs) mean += r.profile[i] / seeds;
        for (const Reduced& r : runs) {
            const double pull = (r.profile[i] - mean) / r.sigma[i] * std::sqrt(seeds / (seeds - 1.0));
            sum2 += pull * pull;
            ++count;
        }
    }
    ASSERT_GT(count, 1000u);
    const double deviation = std::sqrt(sum2 / static_cast<double>(count));
    std::printf("%s: pull standard deviation %.3f over %zu samples of %d seeds\n", GetParam().name.c_str(),
                deviation, count, seeds);
    EXPECT_NEAR(deviation, 1.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Nights, UncertaintyPull,
                         testing::Values(PullCase{"BandSum", 0, ""}, PullCase{"Horne", 1, ""},
                                         PullCase{"BandSumStrongDark", 0, "--dark-current 5 --level 5000"},
                                         PullCase{"BandSumSingleFrameMasters", 0,
                                                  "--masters --master-frames 1 --level 1000"},
                                         PullCase{"HorneSequenceFile", 1, "", 2}),
                         [](const testing::TestParamInfo<PullCase>& info) { return info.param.name; });

}  // namespace
