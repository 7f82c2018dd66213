// Legendre sky against numpy's least squares on Legendre-Vandermonde matrices, and the optimal
// extractions against a numpy transcription on noisy data whose band and column windows are cut
// by the image edges.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "tests/support/python_oracle.h"
#include "toolkit/extraction.h"
#include "toolkit/sky_subtraction.h"

namespace {

using korvane_test::python_list;
using korvane_test::python_values;
using korvane_util::FloatStack;

// A stack of one plane filled with normal values of the given level and spread.
FloatStack noisy_stack(std::size_t rows, std::size_t columns, unsigned seed, double level, double spread) {
    std::mt19937 generator(seed);
    std::normal_distribution<double> noise(level, spread);
    FloatStack stack(rows, columns, 1);
    for (double& v : stack.values()) v = noise(generator);
    return stack;
}

struct LegendreCase {
    double row;
    std::vector<double> zones;
    // Each zone's rows follow from the integer part of row. In the first case, 30 − 20..30 − 10
    // and 30 + 10..30 + 20 give rows 10..20 and 40..50. Bands are clamped to 0..height − 1.
    std::string fitted_rows;  // numpy index expression of the rows the fit must use
};

TEST(SkyOracle, LegendreSkyMatchesNumpyLeastSquares) {
    const std::size_t height = 60, width = 7;
    const std::vector<LegendreCase> cases = {
        {30.6, {20, 10, 10, 20}, "np.r_[10:21, 40:51]"},
        {8.0, {20, 3, 3, 60}, "np.r_[0:6, 11:60]"},  // both bands clamped
        {3.0, {20, 0, 0, 5}, "np.r_[0:4, 3:9]"},     // lower band clamped, row 3 in both bands
    };
    // Each order gets its own seed, so the three fits run on different data.
    for (int order : {1, 2, 3}) {
        const FloatStack stack = noisy_stack(height, width, 11 + order, 800.0, 30.0);
        // The oracle maps row i to u = (i − 30)/30 and fits each column by least squares on the
        // Legendre basis over the chosen rows. It subtracts the fit evaluated on every row. A row
        // listed twice, like row 3 in the last case, counts twice in the fit.
        std::string code = "import numpy as np\nfrom numpy.polynomial import legendre\nimg = np.array(" +
                           python_list(stack.values()) + ").reshape(" + std::to_string(height) + ", " +
                           std::to_string(width) + ")\nu = (np.arange(" + std::to_string(height) + ") - " +
                           std::to_string(height / 2) + ") / " + std::to_string(height / 2) + "\n";
        for (const LegendreCase& c : cases)
            code +=
                "rows = " + c.fitted_rows + "\ncoef = np.linalg.lstsq(legendre.legvander(u[rows], " +
                std::to_string(order) + "), img[rows], rcond=None)[0]\nout = img - legendre.legvander(u, " +
                std::to_string(order) + ") @ coef\nprint(' '.join(repr(float(v)) for v in out.ravel()))\n";
        const std::vector<double> expected = python_values(code);
        ASSERT_EQ(expected.size(), cases.size() * stack.values().size());
        for (std::size_t n = 0; n < cases.size(); ++n) {
            const FloatStack result = korvane_util::subsky_vectorized(
                stack, std::vector<double>{cases[n].row}, cases[n].zones, order);
            for (std::size_t i = 0; i < result.values().size(); ++i) {
                const double truth = expected[n * result.values().size() + i];
                // ASSERT stops at the first mismatch instead of reporting every pixel of a wrong
                // case.
                ASSERT_NEAR(result.values()[i], truth, 1e-11 * std::abs(truth) + 1e-9)
                    << "order " << order << " row " << cases[n].row << " at " << i;
            }
        }
    }
}

TEST(ExtractionOracle, OptimalMethodsMatchANumpyTranscription) {
    const std::size_t height = 30, width = 40;
    // A spread of 60 around 80 gives negative pixels, which exercises the max(d, 0) in the
    // variance.
    FloatStack stack = noisy_stack(height, width, 5, 80.0, 60.0);  // some negative pixels
    // Adds a Gaussian line of sigma 1 centred on row 26 across every column, limited to rows
    // 22..29.
    for (std::size_t x = 0; x < width; ++x)
        for (std::size_t y = 22; y < 30; ++y)
            stack(y, x, 0) += 4000.0 * std::exp(-0.5 * (y - 26.0) * (y - 26.0));
    stack(25, 9, 0) += 90000.0;            // a cosmic-ray hit
    const std::vector<double> rows{26.7};  // band 22..30 clipped to 22..29
    // The script reads these arguments as half-height 4, a factor 1.5 applied as img/16·1.5, read
    // noise 7 and column half-width 6. The cosmic variant adds a 4-sigma clip.
    const korvane_util::Image horne = korvane_util::extract_spec_opt_horne(stack, rows, 4, 1.5, 7.0, 6);
    const korvane_util::Image cosmic =
        korvane_util::extract_spec_opt_iter_cosmic(stack, rows, 4, 1.5, 7.0, 6, 4.0);
    // The profile is the band averaged over columns x − 6..x + 6, clipped at the edges and
    // normalised when its sum is positive. The variance is r² + max(d, 0), floored at 1e-10. The
    // Horne estimate is Σ(P·d/V)/Σ(P²/V). The cosmic estimate masks pixels farther than k·√V from
    // the model P·S0, recomputes the variance from the model and refits with the masked weights.
    // Either estimate is 0 when its denominator is not positive.
    const std::vector<double> expected = python_values(
        "import numpy as np\nimg = np.array(" + python_list(stack.values()) +
        ").reshape(30, 40)\n"
        "D = img / 16.0 * 1.5\nH, W = D.shape\np, h, r, m, k = 26, 4, 7.0, 6, 4.0\n"
        "band = D[max(0, p - h):min(H, p + h + 1)]\nhorne, cosmic = [], []\n"
        "for x in range(W):\n"
        "    P = band[:, max(0, x - m):min(W, x + m + 1)].mean(axis=1)\n"
        "    if P.sum() > 0: P = P / P.sum()\n"
        "    d = band[:, x]\n    V = np.maximum(r**2 + np.maximum(d, 0), 1e-10)\n"
        "    w = P / V\n    S0 = (w * d).sum() / (w * P).sum() if (w * P).sum() > 0 else 0.0\n"
        "    horne.append(S0)\n    M = P * S0\n    mask = np.abs(d - M) < k * np.sqrt(V)\n"
        "    V2 = np.maximum(r**2 + np.maximum(M, 0), 1e-10)\n    w2 = np.where(mask, P / V2, 0.0)\n"
        "    den = (w2 * P).sum()\n    cosmic.append((w2 * d).sum() / den if den > 0 else 0.0)\n"
        "print(' '.join(repr(float(v)) for v in horne + cosmic))");
    // Horne values come first, then the cosmic ones, one per column each.
    ASSERT_EQ(expected.size(), 2 * width);
    for (std::size_t x = 0; x < width; ++x) {
        EXPECT_NEAR(horne(0, x), expected[x], 1e-9 * std::abs(expected[x]) + 1e-9) << x;
        EXPECT_NEAR(cosmic(0, x), expected[width + x], 1e-9 * std::abs(expected[width + x]) + 1e-9) << x;
    }
}

}  // namespace
