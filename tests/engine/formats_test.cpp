/*
 * Checks the exact text the engine prints for numbers. Shortest float text matches Python's repr:
 * 300.0 keeps ".0", 1e16 becomes "1e+16" and 1e-05 keeps its two-digit exponent. An int64 prints
 * without the fraction a double keeps. Residual lines are separated by spaces, and the RMS line
 * rounds to four decimals unless the value is zero.
 */
#include "engine/formats.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvane {
namespace {

TEST(Formats, ShortestIsThePythonFormOfAFloat) {
    const std::vector<std::pair<double, const char*>> cases = {
        {300.0, "300.0"},     {0.1, "0.1"},       {6562.8, "6562.8"}, {-0.5, "-0.5"},
        {1e-05, "1e-05"},     {0.0001, "0.0001"}, {1e16, "1e+16"},    {123456789.0, "123456789.0"},
        {2.5e-10, "2.5e-10"}, {0.0, "0.0"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(shortest(value), text) << value;
}

TEST(Formats, NaturalFormKeepsIntegersAndRealsApart) {
    EXPECT_EQ(natural(std::int64_t{300}), "300");
    EXPECT_EQ(natural(300.0), "300.0");
}

// Only the last two coefficients are padded or rounded to four decimals (0.96951 gives 0.9695,
// 3771.874 gives 3771.8740); earlier ones keep their shortest form.
TEST(Formats, CoefficientLineShowsTheLastTwoWithFourDecimals) {
    const std::vector<double> four = {-4.8228e-10, 4.5412e-06, 0.96951, 3771.874};
    EXPECT_EQ(coefficient_line(four), "calib_coef: [-4.8228e-10, 4.5412e-06, 0.9695, 3771.8740]");
    const std::vector<double> two = {0.25, 6500.0};
    EXPECT_EQ(coefficient_line(two), "calib_coef: [0.2500, 6500.0000]");
}

TEST(Formats, ResidualsAndRms) {
    const std::vector<double> residuals = {0.012, -0.003, 0.0};
    EXPECT_EQ(residuals_line(residuals), "O-C: [0.012 -0.003 0.0]");
    EXPECT_EQ(rms_line(0.012345), "Root Mean Square Error = 0.0123 A");
    EXPECT_EQ(rms_line(0.0), "Root Mean Square Error = 0.0 A");
}

TEST(Formats, FixedDecimals) {
    EXPECT_EQ(fixed(-0.2864, 3), "-0.286");
    EXPECT_EQ(fixed(900.0, 1), "900.0");
    EXPECT_EQ(fixed(10904.4, 0), "10904");
}

}  // namespace
}  // namespace korvane
