// Line centres: Gaussian fits of emission lines (window cap, bounds, non-convergence), the
// shifted-window emission fit and the parabola of absorption lines on its 0.01 grid.
#include "toolkit/line_positions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "tests/support/capture.h"

namespace {

std::vector<double> gaussian_line(std::size_t size, double centre, double sigma, double amplitude,
                                  double background) {
    std::vector<double> profile(size);
    for (std::size_t i = 0; i < size; ++i) {
        const double t = (static_cast<double>(i) - centre) / sigma;
        profile[i] = background + amplitude * std::exp(-0.5 * t * t);
    }
    return profile;
}

const std::string out_of_bounds_line_2 =
    "ERROR: line 2 position out of bounds. Check LINE_POS parameter.\nEnd.\n";
const std::string domain_out_of_range =
    "ERROR: lines search, domain out of range, adjust SEARCH_WIDE or LINE_POS parameter.\nEnd.\n";

TEST(GetLinePos, SigmaTwoLineAtHundredPointThree) {
    const std::vector<double> profile = gaussian_line(300, 100.3, 2.0, 1000.0, 50.0);
    const korvane_util::LinePositions lines =
        korvane_util::get_line_pos(profile, std::vector<double>{101.0, 99.0}, 20.0);
    ASSERT_EQ(lines.positions.size(), 2u);
    for (std::size_t n = 0; n < 2; ++n) {
        EXPECT_NEAR(lines.positions[n], 100.3, 1e-4);
        EXPECT_NEAR(lines.fwhm[n], 2.35482 * 2.0, 1e-3);
    }
}

TEST(GetLinePos, WidthAboveEightyIsCapped) {
    // At 45 an uncapped width of 120 would start at -15.
    const std::vector<double> profile = gaussian_line(200, 45.6, 3.0, 500.0, 10.0);
    const std::vector<double> at{45.0};
    const korvane_util::LinePositions wide = korvane_util::get_line_pos(profile, at, 120.0);
    const korvane_util::LinePositions capped = korvane_util::get_line_pos(profile, at, 80.0);
    EXPECT_EQ(wide.positions, capped.positions);
    EXPECT_EQ(wide.fwhm, capped.fwhm);
    EXPECT_NEAR(wide.positions[0], 45.6, 1e-3);
}

TEST(GetLinePos, WindowOutsideTheProfileStops) {
    const std::vector<double> profile = gaussian_line(100, 50.0, 2.0, 100.0, 0.0);
    for (double second : {4.0, 95.5}) {  // windows from -1, and up to 105 > 99
        const korvane_test::Captured stop = korvane_test::capture([&] {
            korvane_util::get_line_pos(profile, std::vector<double>{50.0, second}, 10.0);
        });
        EXPECT_EQ(stop.stop_status, 1);
        EXPECT_EQ(stop.output, out_of_bounds_line_2);
    }
}

TEST(GetLinePos, NonConvergedFitKeepsTheWindowMaximumAndTheStartWidth) {
    // Window 10..49: a parabola opening upwards, largest at its first sample; the background
    // samples 10 and 50 cancel. The Gaussian fit runs out of evaluations.
    std::vector<double> profile(100, 0.0);
    for (std::size_t i = 0; i < 40; ++i) profile[10 + i] = (i - 20.0) * (i - 20.0);
    profile[50] = -400.0;
    korvane_util::LinePositions lines;
    const korvane_test::Captured run = korvane_test::capture(
        [&] { lines = korvane_util::get_line_pos(profile, std::vector<double>{30.0}, 40.0); });
    EXPECT_EQ(run.stop_status, std::nullopt);
    EXPECT_EQ(run.output, "Not critical error #1\n");
    ASSERT_EQ(lines.positions.size(), 1u);
    EXPECT_EQ(lines.positions[0], 10.0);
    EXPECT_EQ(lines.fwhm[0], 2.35482 * 4.0);
}

TEST(GetLinePosEmission, RecentresOnTheMaximumAndFitsWithBackground) {
    const std::vector<double> profile = gaussian_line(200, 80.4, 2.5, 700.0, 120.0);
    // From 74 the first window (64..84) finds 80; the second is 70..90.
    const std::vector<double> positions =
        korvane_util::get_line_pos_emission(profile, std::vector<int>{74}, 20.0);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_NEAR(positions[0], 80.4, 1e-5);
}

TEST(GetLinePosEmission, FailedFitKeepsTheGivenPositionAndPrintsErreur) {
    const std::vector<double> flat(60, 5.0);  // width 2: a window of 3 samples cannot hold 4 parameters
    std::vector<double> positions;
    const korvane_test::Captured run = korvane_test::capture(
        [&] { positions = korvane_util::get_line_pos_emission(flat, std::vector<int>{30}, 2.0); });
    EXPECT_EQ(run.stop_status, std::nullopt);
    EXPECT_EQ(run.output, "erreur\n");
    EXPECT_EQ(positions, std::vector<double>{30.0});
}

TEST(GetLinePosAbsorption2, VertexOnTheHundredthGrid) {
    // Parabola vertex at window index m - 3 + 3.456 with m the smallest sample.
    const double a = 40.0;  // window of 20 from the shifted position 50: 40..59
    std::vector<double> profile(120);
    for (std::size_t i = 0; i < profile.size(); ++i) {
        const double t = static_cast<double>(i) - (a + 7.0 - 3.0 + 3.456);  // m = 7
        profile[i] = 100.0 + 2.0 * t * t;
    }
    const std::vector<double> positions =
        korvane_util::get_line_pos_absorption2(profile, std::vector<double>{49.0}, 20.0);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_NEAR(positions[0], a + 7.0 - 3.0 + 3.46, 1e-9);
}

TEST(GetLinePosAbsorption2, StopsOutOfBoundsAndTooCloseToTheWindowEdge) {
    std::vector<double> profile(100);
    for (std::size_t i = 0; i < profile.size(); ++i) profile[i] = (i - 50.0) * (i - 50.0);
    struct Case {
        std::vector<double> positions;
        std::string output;
    };
    const std::vector<Case> cases = {
        {{49.0, 92.0}, out_of_bounds_line_2},  // second window ends at 103
        {{42.0}, domain_out_of_range},         // window 33..52, minimum at index 17
        {{57.0}, domain_out_of_range},         // window 48..67, minimum at index 2
    };
    for (const Case& c : cases) {
        const korvane_test::Captured stop = korvane_test::capture(
            [&] { korvane_util::get_line_pos_absorption2(profile, c.positions, 20.0); });
        EXPECT_EQ(stop.stop_status, 1);
        EXPECT_EQ(stop.output, c.output) << c.positions[0];
    }
}

}  // namespace
