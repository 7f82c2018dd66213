// Savitzky-Golay smoothing and peak detection against scipy.signal.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "tests/support/python_oracle.h"
#include "toolkit/numeric/peaks.h"
#include "toolkit/numeric/savgol.h"

namespace korvane_util {
namespace {

using korvane_test::python_list;
using korvane_test::python_values;

// A noisy spectrum-like signal: a few Gaussian lines on a slope, fixed seed.
std::vector<double> noisy_lines(std::size_t n, unsigned seed, double rounding = 0.0) {
    // Five Gaussians with sigma 3 (exp of −d²/18) sit at the given fractions of n, with amplitude
    // 40 times the fraction. For n = 400 the centres are 52, 124, 148, 240 and 328, the middle two
    // close enough to interact. A positive rounding quantises the values, which creates flat tops.
    std::mt19937 generator(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<double> signal(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i);
        signal[i] = 50.0 + 0.02 * x + noise(generator);
        for (double centre : {0.13, 0.31, 0.37, 0.6, 0.82})
            signal[i] += 40.0 * centre * std::exp(-std::pow(x - centre * n, 2) / 18.0);
        if (rounding > 0.0) signal[i] = std::round(signal[i] / rounding) * rounding;
    }
    return signal;
}

struct SavgolCase {
    std::size_t samples;
    std::size_t window;
    int order;
};

class SavgolOracle : public ::testing::TestWithParam<SavgolCase> {};

TEST_P(SavgolOracle, MatchesScipyInterpMode) {
    const SavgolCase c = GetParam();
    const std::vector<double> signal = noisy_lines(c.samples, 7);
    const std::vector<double> expected = python_values(
        "import numpy as np\nfrom scipy.signal import savgol_filter\n"
        "y = savgol_filter(np.array(" +
        python_list(signal) + "), " + std::to_string(c.window) + ", " + std::to_string(c.order) +
        ", mode='interp')\nprint(' '.join(repr(v) for v in y))\n");
    const std::vector<double> actual = savgol_filter(signal, c.window, c.order);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << "sample " << i;
}

// The cases cover odd and even windows, a window equal to the sample count (50 of 50), a low order
// (2) and a window of a third of a long signal.
INSTANTIATE_TEST_SUITE_P(OddAndEvenWindows, SavgolOracle,
                         ::testing::Values(SavgolCase{200, 7, 3}, SavgolCase{200, 6, 3},
                                           SavgolCase{301, 100, 3}, SavgolCase{301, 101, 3},
                                           SavgolCase{50, 50, 3}, SavgolCase{40, 5, 2},
                                           SavgolCase{1000, 333, 3}));

// Window 3 does not exceed order 3, and window 11 exceeds the 10 samples; both are expected to
// throw.
TEST(Savgol, RejectsWindowsItCannotFit) {
    const std::vector<double> signal(10, 1.0);
    EXPECT_THROW(savgol_filter(signal, 3, 3), std::invalid_argument);
    EXPECT_THROW(savgol_filter(signal, 11, 3), std::invalid_argument);
}

struct PeaksCase {
    const char* name;
    double rounding;  // > 0 makes flat tops
    PeakCriteria criteria;
};

// Emits ", key=value" only for a set criterion. std::to_string prints six decimals, so 7.5 reaches
// scipy as 7.500000.
std::string python_option(const char* key, const std::optional<double>& value) {
    return value ? std::string(", ") + key + "=" + std::to_string(*value) : std::string();
}

class PeaksOracle : public ::testing::TestWithParam<PeaksCase> {};

TEST_P(PeaksOracle, MatchesScipyFindPeaks) {
    const PeaksCase c = GetParam();
    const std::vector<double> signal = noisy_lines(400, 11, c.rounding);
    const std::string options = python_option("height", c.criteria.height) +
                                python_option("distance", c.criteria.distance) +
                                python_option("prominence", c.criteria.prominence);
    // The oracle prints the peak count, then the positions, then the prominences, all in one flat
    // list.
    const std::vector<double> expected = python_values(
        "import numpy as np\nfrom scipy.signal import find_peaks, peak_prominences\n"
        "x = np.array(" +
        python_list(signal) + ")\np, _ = find_peaks(x" + options +
        ")\nprint(len(p), *p, *peak_prominences(x, p)[0])\n");
    ASSERT_FALSE(expected.empty());
    const Peaks actual = find_peaks(signal, c.criteria);
    // With count c, positions sit at 1..c and prominences at 1 + c..2c.
    const auto count = static_cast<std::size_t>(expected[0]);
    ASSERT_EQ(actual.positions.size(), count);
    for (std::size_t k = 0; k < count; ++k) {
        EXPECT_EQ(actual.positions[k], static_cast<std::size_t>(expected[1 + k]));
        EXPECT_NEAR(actual.prominences[k], expected[1 + count + k], 1e-9);
    }
}

// Each case's name becomes the suffix of its generated test name.
INSTANTIATE_TEST_SUITE_P(
    Criteria, PeaksOracle,
    ::testing::Values(PeaksCase{"plain", 0.0, {}}, PeaksCase{"flat_tops", 2.0, {}},
                      PeaksCase{"flat_tops_prominence", 2.0, {.prominence = 3.0}},
                      PeaksCase{"height", 0.0, {.height = 55.0}},
                      PeaksCase{"distance", 0.0, {.distance = 10}},
                      PeaksCase{"fractional_distance", 0.0, {.distance = 7.5}},
                      PeaksCase{"prominence", 0.0, {.prominence = 2.5}},
                      PeaksCase{"all_three", 0.0, {.height = 52.0, .distance = 25, .prominence = 1.5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Peaks, FlatTopOfTwoSamplesCountsAtItsLeftMiddle) {
    // The two-sample plateau at 2..3 counts at 2, and the three-sample plateau at 6..8 at its
    // middle 7. The final 5 is the last sample and is not a peak. Both peaks have base 0 on each
    // side (indices 0, 5 and 9), giving prominences 3 and 2.
    const std::vector<double> signal = {0, 1, 3, 3, 1, 0, 2, 2, 2, 0, 5};
    const Peaks peaks = find_peaks(signal);
    EXPECT_EQ(peaks.positions, (std::vector<std::size_t>{2, 7}));
    EXPECT_EQ(peaks.prominences, (std::vector<double>{3.0, 2.0}));
}

}  // namespace
}  // namespace korvane_util
