/*
 * Checks line identification on synthetic profiles: neon lamps with Gaussian emission peaks for
 * auto_calib_lines, position triplets whose ratios any affine map keeps for the invariant matcher,
 * a random-sample fit through an outlier, and a hot star with Balmer absorption for pro_lin_calib.
 * Line positions are placed from kNeonLines and kBalmerMatchingLines with a known dispersion and
 * origin, so the identified wavelengths and the fitted law can be checked against them. Printed
 * progress and stops are read back through capture.
 */
#include "toolkit/line_identification.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "tests/support/capture.h"
#include "toolkit/console.h"
#include "toolkit/profile_operations.h"

namespace korvane_util {
namespace {

using korvane_test::Captured;

// Emission lines of height 1000 (sigma 1.5 samples) on a zero background.
std::vector<double> lamp_profile(std::size_t samples, const std::vector<double>& centres) {
    std::vector<double> profile(samples, 0.0);
    for (std::size_t i = 0; i < samples; ++i)
        for (double c : centres) profile[i] += 1000.0 * std::exp(-std::pow(i - c, 2) / (2 * 1.5 * 1.5));
    return profile;
}

// Neon lines 2 to 10 of the list at 0.5 A per sample, the first at sample 200.
std::vector<double> neon_two_to_ten_positions() {
    std::vector<double> positions;
    for (std::size_t k = 1; k <= 9; ++k)
        positions.push_back(std::round(200.0 + (kNeonLines[k] - kNeonLines[1]) / 0.5));
    return positions;
}

// The nine peaks must be matched to list entries 1 to 9, counted from 0. With 0 passed as the
// threshold, 30 is printed, and the width 66.5 is the mean of the two gaps, (89 + 44) / 2.
TEST(AutoCalibLines, NeonLinesTwoToTenAlignAfterTheFirstLine) {
    const std::vector<double> positions = neon_two_to_ten_positions();
    const std::vector<double> profile = lamp_profile(1200, positions);
    LampLines lines;
    const Captured run =
        korvane_test::capture([&] { lines = auto_calib_lines(profile, 5000.0, 8000.0, 0.0, 1); });
    EXPECT_EQ(run.output, "Detection threshold : 30\n");
    EXPECT_EQ(lines.positions, positions);
    EXPECT_EQ(lines.wavelengths, std::vector<double>(kNeonLines.begin() + 1, kNeonLines.begin() + 10));
    ASSERT_EQ(lines.prominences.size(), 9u);
    EXPECT_NEAR(lines.prominences[0], 1000.0, 1.0);
    EXPECT_EQ(lines.width, 66.5);  // around 6074.338 A: gaps of 89 and 44 samples
}

TEST(AutoCalibLines, KeepsOnlyTheLinesInsideTheWavelengthBand) {
    const std::vector<double> positions = neon_two_to_ten_positions();
    LampLines lines;
    const Captured run = korvane_test::capture(
        [&] { lines = auto_calib_lines(lamp_profile(1200, positions), 5900.0, 6100.0, 12.5, 1); });
    // The threshold 12.5 passed in is printed as given.
    EXPECT_EQ(run.output, "Detection threshold : 12.5\n");
    // The band 5900 to 6100 keeps list entries 2 to 6 together with their positions.
    EXPECT_EQ(lines.wavelengths, std::vector<double>(kNeonLines.begin() + 2, kNeonLines.begin() + 7));
    EXPECT_EQ(lines.positions, std::vector<double>(positions.begin() + 1, positions.begin() + 6));
}

// Each failure gives empty lists and a width of 0 instead of stopping.
TEST(AutoCalibLines, FailuresGiveEmptyListsAndWidthZero) {
    const std::vector<std::vector<double>> profiles = {
        lamp_profile(1200, {600.0}),                      // a single peak
        lamp_profile(150, {75.0}),                        // no search region
        lamp_profile(1200, neon_two_to_ten_positions()),  // band holding one line
    };
    const std::vector<std::pair<double, double>> bands = {{5000, 8000}, {5000, 8000}, {5880, 5890}};
    for (std::size_t c = 0; c < profiles.size(); ++c) {
        const LampLines lines = auto_calib_lines(profiles[c], bands[c].first, bands[c].second, 0.0, 0);
        EXPECT_TRUE(lines.positions.empty() && lines.prominences.empty() && lines.wavelengths.empty()) << c;
        EXPECT_EQ(lines.width, 0.0) << c;
    }
}

// Positions 100 to 700 map to 4000 to 4600 with a = 1 and b = 3900. Each of the four lines lies in
// three triplets, so each true pair gets 3 votes and every other pair gets 0.
TEST(AffineInvariant, EveryTripletOfAnAffineImageVotes) {
    const std::vector<double> positions = {100, 300, 400, 700};
    const std::vector<double> reference = {4000, 4200, 4300, 4600};
    const MatchVotes votes =
        match_invariants(triplet_invariants(positions), 4, triplet_invariants(reference), 4, 0.002);
    for (std::size_t d = 0; d < 4; ++d)
        for (std::size_t r = 0; r < 4; ++r) EXPECT_EQ(votes[d][r], d == r ? 3 : 0) << d << " " << r;
    const AffineLaw law = match_affine_invariant(positions, reference);
    EXPECT_NEAR(law.a, 1.0, 1e-12);
    EXPECT_NEAR(law.b, 3900.0, 1e-9);
    EXPECT_EQ(law.matches, (LineMatches{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
}

TEST(AffineInvariant, TripletsSkipEqualEndsAndSelectionTakesTheLowestReference) {
    const std::vector<TripletInvariant> triplets =
        triplet_invariants(std::vector<double>{1.0, 5.0, 1.0, 3.0});
    // Four positions give four triplets, minus the skipped one. For (0, 1, 3) the ratio is (5 - 1)
    // / (3 - 1) = 2.
    ASSERT_EQ(triplets.size(), 3u);  // (0, 1, 2) has equal ends
    EXPECT_EQ(triplets[0].k, 3u);
    EXPECT_DOUBLE_EQ(triplets[0].ratio, 2.0);
    const MatchVotes votes = {{1, 2, 5}, {0, 0, 1}, {3, 0, 2}};
    // With at least 2 votes needed, row 0 takes reference 1 over reference 2 despite 5 votes
    // there. Row 1 has no entry that qualifies, and row 2 takes reference 0, so the lowest
    // qualifying reference wins, not the highest count.
    EXPECT_EQ(extract_matches(votes, 2), (LineMatches{{0, 1}, {2, 0}}));
}

// Two positions form no triplet, so no match is found and the program stops with status 1.
TEST(AffineInvariant, FewerThanTwoMatchedLinesStop) {
    const std::vector<double> positions = {100, 300};
    const std::vector<double> reference = {4000, 4200, 4300};
    const Captured run = korvane_test::capture([&] { match_affine_invariant(positions, reference); });
    EXPECT_EQ(run.stop_status, 1);
    EXPECT_EQ(run.output, "ERROR: No match found\nEnd.\n");
}

TEST(Ramsac, FindsTheLawThroughAnOutlier) {
    // Four Balmer lines at 2.5 A per sample plus one line that fits none.
    std::vector<double> positions;
    // (w - 3500) / 2.5 places each line at a dispersion of 2.5 and an origin of 3500.
    for (double w : {3970.07, 4101.74, 4340.47, 4861.33}) positions.push_back((w - 3500.0) / 2.5);
    // Sample 1500 maps to 7250 under that law, and it must be left out of the matches.
    positions.push_back(1500.0);
    std::optional<AffineLaw> law;
    const Captured run = korvane_test::capture([&] { law = match_RAMSAC(positions, kBalmerMatchingLines); });
    ASSERT_TRUE(law);
    EXPECT_EQ(run.output, "");
    EXPECT_NEAR(law->a, 2.5, 1e-9);
    EXPECT_NEAR(law->b, 3500.0, 1e-6);
    EXPECT_EQ(law->matches, (LineMatches{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
}

// Three lines give no law and print a single notice instead of stopping.
TEST(Ramsac, FewerThanFourLinesFindNoChoice) {
    const std::vector<double> positions = {10, 50, 90};
    std::optional<AffineLaw> law;
    const Captured run = korvane_test::capture([&] { law = match_RAMSAC(positions, kBalmerMatchingLines); });
    EXPECT_FALSE(law);
    EXPECT_EQ(run.output, "Not reliable match found.\n");
}

// Hot star: a flat continuum of 1000 with Gaussian absorption lines (depth 400, sigma 3 samples)
// at wavelength = origin + 2 x sample.
std::vector<double> star_profile(const std::vector<double>& wavelengths, double origin = 3900.0) {
    std::vector<double> profile(1500, 1000.0);
    for (std::size_t i = 0; i < profile.size(); ++i)
        for (double w : wavelengths) {
            // Centre in samples: 3970.07 with origin 3900 falls at 35.035.
            const double centre = (w - origin) / 2.0;
            profile[i] -= 400.0 * std::exp(-std::pow(i - centre, 2) / 18.0);
        }
    return profile;
}

TEST(ProLinCalib, IdentifiesTheBalmerLinesAndNotAStrayLine) {
    // 5534.33 A lies 673 A from the nearest Balmer line.
    const std::vector<double> profile = star_profile({3970.07, 4101.74, 4340.47, 4861.33, 5534.33, 6562.85});
    BalmerLines lines;
    // The search runs from sample 20 to sample 1480.
    const Captured run = korvane_test::capture([&] { lines = pro_lin_calib(profile, {20.0, 1480.0}); });
    ASSERT_EQ(run.stop_status, std::nullopt) << run.output;
    EXPECT_EQ(lines.wavelengths, (std::vector<double>{3970.07, 4101.74, 4340.47, 4861.33, 6562.85}));
    // The minima rounded from (w - 3900) / 2: 4861.33 gives 480.7, close to 481.
    const std::vector<double> centres = {35.0, 101.0, 220.0, 481.0, 1331.0};
    ASSERT_EQ(lines.positions.size(), centres.size());
    for (std::size_t k = 0; k < centres.size(); ++k) EXPECT_NEAR(lines.positions[k], centres[k], 1.0);
    // The law is the least-squares line through the integer minima (numpy.polyfit gives the same).
    const std::string found =
        "[35, 101, 220, 481, 817, 1331] \u2192 [600.0272212959317, 600.3753793082502, 601.2253415530693, "
        "602.4861306684752, 600.6045426993346, 603.993816953747]\n";
    EXPECT_EQ(run.output,
              "20\n1480\n  " + found + "Detected line positions: " + found +
                  "Affine matching...\nLinear dispersion evaluation :\n"
                  "Dispersion (a) = 2.001 \u00c5/pixel\nOrigin (b) = 3899.8258 \u00c5\nRMS = 0.447 \u00c5\n");
    // No RANSAC message appears, so the affine matching alone gave the law.
    EXPECT_EQ(run.output.find("RANSAC"), std::string::npos);
}

TEST(ProLinCalib, LineNearTheStartIsSearchedFromTheFirstSample) {
    // The origin puts 3970.07 at sample 8, near the start, where a search from sample 0 must still
    // find it at exactly 8.
    const std::vector<double> profile = star_profile(
        std::vector<double>(kBalmerMatchingLines.begin(), kBalmerMatchingLines.end()), 3970.07 - 2.0 * 8.0);
    BalmerLines lines;
    const Captured run = korvane_test::capture([&] { lines = pro_lin_calib(profile, {0.0, 1500.0}); });
    ASSERT_EQ(run.stop_status, std::nullopt) << run.output;
    ASSERT_FALSE(lines.positions.empty());
    EXPECT_EQ(lines.positions.front(), 8.0);
    EXPECT_EQ(lines.wavelengths.front(), 3970.07);
}

TEST(ProLinCalib, TooShortAProfileStops) {
    const std::vector<double> profile(12, 1.0);
    const Captured run = korvane_test::capture([&] { pro_lin_calib(profile, {0.0, 12.0}); });
    EXPECT_EQ(run.stop_status, 1);
    // Twelve samples are too few for the Balmer search, and the stop message gives the count.
    EXPECT_EQ(run.output, "ERROR: A profile of 12 samples is too short for the Balmer line search.\nEnd.\n");
}

}  // namespace
}  // namespace korvane_util
