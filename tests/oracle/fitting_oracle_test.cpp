// Least-squares fits checked against numpy.polyfit and scipy.optimize.curve_fit.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/support/python_oracle.h"
#include "toolkit/numeric/fitting.h"

namespace {

using korvane_test::python_list;
using korvane_test::python_values;
using namespace korvane_util;

// The noise comes from a fixed seed, so every run passes the same y to both C++ and Python; Python
// gets y as a literal list.
std::vector<double> noisy(std::vector<double> values, double sigma, unsigned seed) {
    std::mt19937 generator(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    for (double& v : values) v += noise(generator);
    return values;
}

std::vector<double> samples(int n, double start, double step) {
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) x[i] = start + step * i;
    return x;
}

// Python model used by curve_fit; the C++ fits below must reproduce its parameters and evaluation
// count.
const std::string kGaussian =
    "import numpy as np\nfrom scipy.optimize import curve_fit\n"
    "def g(x, a, m, s):\n    return a * np.exp(-(x - m) ** 2 / (2 * s ** 2))\n";

// Fits degrees 0, 1, 2, 3 and 5 to a noisy quadratic. Each coefficient is checked against
// np.polyfit, and so is one evaluated value.
TEST(PolyfitOracle, MatchesNumpyOnNoisyDataOfEveryDegree) {
    // Columns of a dispersion-like range, where conditioning matters.
    const std::vector<double> x = samples(40, 120.0, 97.5);
    std::vector<double> y(x.size());
    // x runs from 120 to 120 + 39 * 97.5 = 3922.5, so x squared reaches about 1.5e7. This is the
    // range where a badly conditioned fit would drift.
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = 6500.0 + 0.11 * x[i] - 3.1e-6 * x[i] * x[i];
    y = noisy(y, 0.05, 7);
    const std::vector<int> degrees{0, 1, 2, 3, 5};
    // One line of coefficients per degree.
    const std::vector<double> expected = python_values(
        "import numpy as np\nfor d in (0, 1, 2, 3, 5):\n    print(*[repr(c) for c in np.polyfit(" +
        python_list(x) + ", " + python_list(y) + ", d)])\n");
    // The degrees 0, 1, 2, 3 and 5 give 1 + 2 + 3 + 4 + 6 = 16 coefficients, all printed as one
    // flat list.
    ASSERT_EQ(expected.size(), 1u + 2u + 3u + 4u + 6u);
    std::size_t at = 0;
    for (int degree : degrees) {
        const std::vector<double> got = polyfit(x, y, degree);
        ASSERT_EQ(got.size(), static_cast<std::size_t>(degree + 1));
        // Each degree takes its next degree + 1 values from the flat list, starting at offset at.
        const std::vector<double> want(expected.begin() + at, expected.begin() + at + got.size());
        at += got.size();
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-8 * std::abs(want[i]) + 1e-14)
                << "degree " << degree << " coefficient " << i;
        // Also compares the evaluated polynomials at x[3] = 412.5, which catches any swap in
        // coefficient order.
        EXPECT_NEAR(polyval(got, x[3]), polyval(want, x[3]), 1e-8) << "degree " << degree;
    }
}

TEST(PolyfitOracle, ExactPolynomialIsRecoveredAndEvaluated) {
    const std::vector<double> x{-2, -1, 0, 1, 2, 3};
    const std::vector<double> coefficients{2.0, -3.0, 0.5};
    const std::vector<double> y = polyval(coefficients, x);
    // Coefficients run from the highest power down: at x = -2, 2 * 4 - 3 * -2 + 0.5 = 14.5.
    EXPECT_DOUBLE_EQ(y[0], 2.0 * 4 + 6 + 0.5);
    const std::vector<double> fit = polyfit(x, y, 2);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(fit[i], coefficients[i], 1e-12);
}

// Holds the true amplitude, centre and sigma of the generated peak, the standard deviation of the
// added noise, and the start vector p0.
struct GaussCase {
    const char* name;
    double amplitude, centre, sigma, noise;
    std::vector<double> p0;
};

class CurveFitOracle : public ::testing::TestWithParam<GaussCase> {};

// The scipy side samples at np.arange(31.0), the same points 0..30 as x. fit_gaussian is given
// only y and the start values.
TEST_P(CurveFitOracle, GaussianMatchesScipyParametersAndEvaluations) {
    const GaussCase& c = GetParam();
    const std::vector<double> x = samples(31, 0.0, 1.0);
    std::vector<double> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = gauss_function(x[i], c.amplitude, c.centre, c.sigma);
    y = noisy(y, c.noise, 3);
    const std::vector<double> expected = python_values(
        kGaussian + "p, cov, info, msg, ier = curve_fit(g, np.arange(31.0), " + python_list(y) +
        ", p0=" + python_list(c.p0) + ", full_output=True)\nprint(*[repr(v) for v in p], info['nfev'])\n");
    ASSERT_EQ(expected.size(), 4u);
    const CurveFitResult fit = fit_gaussian(y, c.p0[0], c.p0[1], c.p0[2]);
    ASSERT_TRUE(fit.converged);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(fit.parameters[i], expected[i], 1e-9 * std::abs(expected[i]) + 1e-12);
    // The evaluation count must equal scipy's nfev exactly, not just be close to it.
    EXPECT_EQ(fit.evaluations, static_cast<int>(expected[3]));
}

// g squares s, so a negative sigma fits the data as well as a positive one. The
// negative_sigma_start case therefore checks that the sign of the result also matches scipy.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurveFitOracle,
    ::testing::Values(GaussCase{"trace", 5000.0, 14.3, 3.1, 40.0, {5200.0, 14.0, 4.0}},
                      GaussCase{"narrow", 80.0, 9.7, 1.2, 2.0, {85.0, 10.0, 3.0}},
                      GaussCase{"negative_sigma_start", 10.0, 20.2, 2.5, 0.3, {10.0, 20.0, -4.0}},
                      GaussCase{"far_start", 300.0, 18.0, 5.0, 1.0, {250.0, 11.0, 4.0}}),
    [](const auto& info) { return std::string(info.param.name); });

// With maxfev = 8, scipy raises RuntimeError before convergence. curve_fit must report the same
// stop as converged == false rather than fail.
TEST(CurveFitOracle, EvaluationLimitIsReportedAsNotConvergedLikeScipy) {
    const std::vector<double> x = samples(31, 0.0, 1.0);
    std::vector<double> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = gauss_function(x[i], 300.0, 18.0, 5.0);
    const std::string scipy =
        korvane_test::run_python(kGaussian + "try:\n    curve_fit(g, np.arange(31.0), " + python_list(y) +
                                 ", p0=[250.0, 11.0, 4.0], maxfev=8)\n    print('converged')\nexcept "
                                 "RuntimeError:\n    print('failed')\n");
    EXPECT_EQ(scipy, "failed\n");
    const CurveModel model = [](std::span<const double> xs, std::span<const double> p,
                                std::span<double> out) {
        for (std::size_t i = 0; i < xs.size(); ++i) out[i] = gauss_function(xs[i], p[0], p[1], p[2]);
    };
    const CurveFitResult fit = curve_fit(model, x, y, {250.0, 11.0, 4.0}, 8);
    EXPECT_FALSE(fit.converged);
    // Allows at most three evaluations beyond the limit of 8.
    EXPECT_LE(fit.evaluations, 8 + 3);
    EXPECT_EQ(fit.parameters.size(), 3u);
}

// Two samples cannot fix three parameters, so the fit reports no convergence and returns the start
// values unchanged.
TEST(CurveFit, FewerSamplesThanParametersIsNotConverged) {
    const CurveFitResult fit = fit_gaussian(std::vector<double>{1.0, 2.0}, 2.0, 1.0, 1.0);
    EXPECT_FALSE(fit.converged);
    EXPECT_EQ(fit.parameters, (std::vector<double>{2.0, 1.0, 1.0}));
}

}  // namespace
