// Gaussian line centres on a noisy lamp-like profile against a scipy curve_fit transcription of
// the same windows, backgrounds and start values.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/support/python_oracle.h"
#include "toolkit/line_positions.h"

namespace {

using korvane_test::python_list;
using korvane_test::python_values;

// Builds a 400-sample profile from a baseline of 150 rising by 0.1 per sample, Gaussian noise of
// deviation 6 and four Gaussian lines; line n has amplitude 900 − 150n, so the amplitudes run 900,
// 750, 600 and 450. The fixed seed 21 makes the Python fit see exactly these values.
std::vector<double> noisy_lines() {
    std::mt19937 generator(21);
    std::normal_distribution<double> noise(0.0, 6.0);
    std::vector<double> profile(400);
    const double centres[] = {60.4, 151.7, 230.2, 333.9};
    const double sigmas[] = {1.8, 2.6, 3.1, 2.2};
    for (std::size_t i = 0; i < profile.size(); ++i) {
        profile[i] = 150.0 + 0.1 * i + noise(generator);
        for (int n = 0; n < 4; ++n) {
            const double t = (i - centres[n]) / sigmas[n];
            profile[i] += (900.0 - 150.0 * n) * std::exp(-0.5 * t * t);
        }
    }
    return profile;
}

TEST(LinePositionsOracle, GaussianFitsMatchScipyCurveFit) {
    const std::vector<double> profile = noisy_lines();
    const std::vector<double> approximate{59.0, 153.0, 229.0, 335.0};
    // These starting positions are separate from the approximate ones above and feed only the
    // emission fit, which recentres on the local maximum itself.
    const std::vector<int> integer_positions{58, 154, 228, 336};
    const korvane_util::LinePositions lines = korvane_util::get_line_pos(profile, approximate, 24.0);
    const std::vector<double> emission =
        korvane_util::get_line_pos_emission(profile, integer_positions, 30.0);
    // For each approximate p, the oracle cuts a 24-sample window from int(p − 12). It subtracts
    // the mean of the window's first sample and the sample just past its end, then fits a pure
    // Gaussian starting at the window maximum with sigma 4. It prints the centre shifted back by
    // the window start, and the FWHM as 2.35482·|sigma|. The emission part first finds the maximum
    // m within p − 15..p + 15. It then fits a Gaussian plus offset on m − 15..m + 15, clipped to
    // the profile.
    const std::vector<double> expected = python_values(
        "import numpy as np\nfrom scipy.optimize import curve_fit\nv = np.array(" + python_list(profile) +
        ")\ndef g(x, a, mu, s): return a * np.exp(-(x - mu)**2 / (2 * s**2))\n"
        "def e(x, a, mu, s, o): return o + a * np.exp(-0.5 * ((x - mu) / s)**2)\n"
        "for p in " +
        python_list(approximate) +
        ":\n"
        "    a, b = int(p - 12.0), int(p + 12.0)\n    y = v[a:b] - (v[a] + v[b]) / 2\n"
        "    i = int(np.argmax(y))\n    c, _ = curve_fit(g, np.arange(len(y)), y, p0=[y[i], i, 4.0])\n"
        "    print(repr(float(a + c[1])), repr(float(abs(2.35482 * c[2]))))\n"
        "for p in " +
        python_list({58, 154, 228, 336}) +
        ":\n"
        "    p = int(p)\n    w = v[max(0, p - 15):min(len(v), p + 16)]\n    m = max(0, p - 15) + "
        "int(np.argmax(w))\n"
        "    lo, hi = max(0, m - 15), min(len(v), m + 16)\n    w = v[lo:hi]\n"
        "    c, _ = curve_fit(e, np.arange(lo, hi), w, p0=[w.max() - w.min(), m, 5, (w[0] + w[-1]) / 2])\n"
        "    print(repr(float(c[1])))");
    // Two values per approximate line plus one per emission line: 4·2 + 4 = 12.
    ASSERT_EQ(expected.size(), 12u);
    for (std::size_t n = 0; n < 4; ++n) {
        // Positions and FWHMs are interleaved at 2n and 2n + 1, and the emission centres follow
        // from index 8.
        EXPECT_NEAR(lines.positions[n], expected[2 * n], 1e-6) << n;
        EXPECT_NEAR(lines.fwhm[n], expected[2 * n + 1], 1e-6) << n;
        EXPECT_NEAR(emission[n], expected[8 + n], 1e-6) << n;
    }
}

}  // namespace
