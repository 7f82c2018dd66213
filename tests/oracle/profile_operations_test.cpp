// Profile operations against numpy: the six-anchor zone cleaning (numpy.interp) and the
// signal-to-noise ratio (numpy.polyfit, numpy.std).
#include "toolkit/profile_operations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "tests/support/python_oracle.h"

namespace korvane_util {
namespace {

using korvane_test::python_list;
using korvane_test::python_values;

// A ramp 500 + 0.7·i with noise of deviation 3; the seed makes the data repeatable for the Python
// side.
std::vector<double> noisy_slope(std::size_t n, unsigned seed) {
    std::mt19937 generator(seed);
    std::normal_distribution<double> noise(0.0, 3.0);
    std::vector<double> values(n);
    for (std::size_t i = 0; i < n; ++i) values[i] = 500.0 + 0.7 * i + noise(generator);
    return values;
}

std::vector<double> grid(std::size_t n, double first, double step) {
    std::vector<double> wavelengths(n);
    for (std::size_t i = 0; i < n; ++i) wavelengths[i] = first + step * i;
    return wavelengths;
}

TEST(CleanSpecOracle, MatchesInterpolationThroughTheSixAnchors) {
    const std::vector<double> wavelengths = grid(120, 6000.0, 0.7);
    std::vector<double> values = noisy_slope(120, 3);
    const std::vector<double> input = values;
    // In the first zone the edges 6012.3 ∓ 3 are 6009.3 and 6015.3. The nearest grid samples are
    // 13 (6009.1) and 22 (6015.4), so samples 13..21 are replaced. The anchors are 12, 13, 14, 21,
    // 22 and 23, with their values taken before the replacement.
    const std::vector<double> centres = {6012.3, 6041.0, 6070.9}, widths = {6.0, 11.5, 2.9};
    clean_spec(values, wavelengths, centres, widths);
    // Zones are applied in order on the same array, so a later zone's anchors see any earlier
    // zone's replacements.
    const std::vector<double> expected = python_values(
        "import numpy as np\n"
        "w = np.array(" +
        python_list(wavelengths) +
        ")\n"
        "v = np.array(" +
        python_list(input) +
        ")\n"
        "for c, d in zip(" +
        python_list(centres) + ", " + python_list(widths) +
        "):\n"
        "    l = np.argmin(np.abs(w - (c - d / 2)))\n"
        "    r = np.argmin(np.abs(w - (c + d / 2)))\n"
        "    k = [l - 1, l, l + 1, r - 1, r, r + 1]\n"
        "    xp, fp = w[k].copy(), v[k].copy()\n"
        "    v[l:r] = np.interp(w[l:r], xp, fp)\n"
        "print(*[repr(x) for x in v])\n");
    ASSERT_EQ(expected.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], expected[i], 1e-9) << i;
}

TEST(ComputeSnrOracle, MatchesLineFitAndPopulationDeviation) {
    const std::vector<double> wavelengths = grid(300, 4000.0, 1.5);
    const std::vector<double> values = noisy_slope(300, 5);
    // In the oracle the window runs from the first sample at or above 4150.2 to the first at or
    // above 4300.0, excluded. On this grid that is samples 101 (4151.5) through 199. The ratio is
    // the mean of the fitted line over numpy's population deviation (ddof 0) of the residuals.
    const SignalToNoise snr = compute_SNR(values, wavelengths, 4300.0, 4150.2);
    const std::vector<double> expected = python_values(
        "import numpy as np\n"
        "w = np.array(" +
        python_list(wavelengths) +
        ")\n"
        "v = np.array(" +
        python_list(values) +
        ")\n"
        "i1 = np.argmax(w >= 4150.2); i2 = np.argmax(w >= 4300.0)\n"
        "x, y = w[i1:i2], v[i1:i2]\n"
        "line = np.polyval(np.polyfit(x, y, 1), x)\n"
        "print(repr(np.mean(line) / np.std(y - line)))\n");
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_TRUE(snr.valid);
    // The tolerance is relative to the expected ratio.
    EXPECT_NEAR(snr.ratio, expected[0], 1e-9 * expected[0]);
}

}  // namespace
}  // namespace korvane_util
