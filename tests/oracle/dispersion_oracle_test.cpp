// Dispersion fit against numpy.polyfit, resampling and shifts against numpy.interp (0 outside),
// on increasing and decreasing dispersion polynomials.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "tests/support/python_oracle.h"
#include "toolkit/dispersion.h"
#include "toolkit/fits_wavelength.h"

namespace {

using korvane_test::python_list;
using korvane_test::python_values;

// The tolerance is scaled by the size of the expected value: with 1e-9 and an expected 6000 it
// allows about 6.0e-6. An ASSERT here only leaves this helper, so the test goes on.
void expect_close(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance,
                  const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR(actual[i], expected[i], tolerance * (1.0 + std::abs(expected[i]))) << what << " at " << i;
}

TEST(DispersionOracle, FitPolyMatchesNumpyPolyfit) {
    // There are eight unevenly spaced positions, and the sine term keeps the residuals nonzero
    // even for the cubic fit.
    const std::vector<double> positions{102.3, 250.1, 398.7, 512.0, 640.4, 777.7, 901.2, 1011.9};
    std::vector<double> wavelengths;
    for (double p : positions)
        wavelengths.push_back(5852.488 + 0.91 * p + 2.1e-5 * p * p + 0.013 * std::sin(p));
    for (int degree : {1, 2, 3}) {
        const korvane_util::PolynomialFit fit = korvane_util::fit_poly(positions, wavelengths, degree);
        // Python prints the coefficients highest power first (polyfit's order), then the rms, then
        // the residuals rounded to 3 decimals, all read back as one flat list.
        const std::vector<double> expected = python_values(
            "import numpy as np\nx = np.array(" + python_list(positions) + ")\ny = np.array(" +
            python_list(wavelengths) + ")\nc = np.polyfit(x, y, " + std::to_string(degree) +
            ")\nr = y - np.polyval(c, x)\nprint(*[repr(float(v)) for v in c])\n"
            "print(repr(float(np.sqrt(np.mean(r**2)))))\nprint(*[repr(float(v)) for v in np.round(r, 3)])");
        // The list holds degree+1 coefficients, one rms and eight residuals, e.g. 3+1+8 = 12
        // numbers for degree 2.
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(degree) + 2 + positions.size());
        const std::vector<double> coefficients(expected.begin(), expected.begin() + degree + 1);
        expect_close(fit.coefficients, coefficients, 1e-9, "coefficients");
        EXPECT_NEAR(fit.rms, expected[degree + 1], 1e-9);
        // The residuals are compared at 1e-12 against numpy's values rounded to 3 decimals, so
        // fit.o_c must be rounded the same way.
        expect_close(fit.o_c, std::vector<double>(expected.begin() + degree + 2, expected.end()), 1e-12,
                     "O-C");
    }
}

TEST(DispersionOracle, ResamplingMatchesNumpyInterp) {
    // A fixed seed makes the raw values, and so numpy's expected output, the same on every run.
    std::mt19937 generator(9);
    std::normal_distribution<double> noise(1000.0, 200.0);
    std::vector<double> raw(300);
    for (double& v : raw) v = noise(generator);
    // The coefficients are highest power first, as np.polyval takes them. The first polynomial
    // rises with pixel; the second falls, from 7100 to about 6590.8 at pixel 299, which is why
    // Python sorts with argsort before np.interp.
    const std::vector<std::vector<double>> polynomials{{2.0e-6, 0.52, 6450.0}, {-1.0e-5, -1.7, 7100.0}};
    // The table mixes points inside and outside the axis. For the first polynomial, which spans
    // 6450 to about 6605.66, 6400 and 6800 must give 0; for the second, 6400 to 6500.5 fall below
    // its range.
    const std::vector<double> table{6400.0, 6450.0, 6451.25, 6500.5, 6600.0, 6605.0, 6800.0};
    for (const std::vector<double>& coefficients : polynomials) {
        // The 2.0 matches Python's "/ 2.0" in the step: for the first polynomial (6605.66 - 6450)
        // / 300 / 2 ≈ 0.259 Å. For the falling axis the step is negative and the grid descends
        // from lam[0].
        const korvane_util::CalibratedProfile result = korvane_util::calib_spec_one(raw, coefficients, 2.0);
        const std::vector<double> on_table = korvane_util::calib_spec_one2(raw, coefficients, table);
        const std::vector<double> expected = python_values(
            "import numpy as np\nv = np.array(" + python_list(raw) + ")\nc = " + python_list(coefficients) +
            "\nlam = np.polyval(c, np.arange(len(v)))\nstep = (lam[-1] - lam[0]) / len(v) / 2.0\n"
            "grid = np.arange(lam[0], lam[-1], step)\no = np.argsort(lam)\n"
            "table = np.array(" +
            python_list(table) +
            ")\n"
            "print(len(grid))\nprint(*[repr(float(g)) for g in grid])\n"
            "print(*[repr(float(g)) for g in np.interp(grid, lam[o], v[o], left=0, right=0)])\n"
            "print(*[repr(float(g)) for g in np.interp(table, lam[o], v[o], left=0, right=0)])");
        ASSERT_FALSE(expected.empty());
        // The first printed number is the grid length, which sets where the values and table parts
        // start.
        const auto count = static_cast<std::size_t>(expected[0]);
        // The list holds 1 count, count grid points, count values and 7 table values.
        ASSERT_EQ(expected.size(), 1 + 2 * count + table.size());
        expect_close(result.wavelengths,
                     std::vector<double>(expected.begin() + 1, expected.begin() + 1 + count), 1e-13, "grid");
        expect_close(result.values,
                     std::vector<double>(expected.begin() + 1 + count, expected.begin() + 1 + 2 * count),
                     1e-9, "values");
        expect_close(on_table, std::vector<double>(expected.begin() + 1 + 2 * count, expected.end()), 1e-9,
                     "table");
    }
}

TEST(DispersionOracle, VelocityShiftMatchesNumpyInterp) {
    std::vector<double> profile(200);
    for (std::size_t i = 0; i < profile.size(); ++i) profile[i] = 1.0 + 0.5 * std::sin(0.37 * i);
    // The header describes the same linear axis that Python builds: 6520 Å plus 0.25 Å per sample.
    const korvane_util::FitsHeader header =
        korvane_util::minimal_profile_header(profile.size(), 6520.0, 0.25);
    for (double velocity : {-35.0, 80.0}) {
        const std::vector<double> shifted = korvane_util::shift_spec_one(profile, header, velocity, 1);
        // std::to_string writes six decimals, e.g. "lam - -35.000000 / 299792.458 * lam", which
        // Python reads as subtracting a negative number.
        const std::vector<double> expected =
            python_values("import numpy as np\nv = np.array(" + python_list(profile) +
                          ")\nlam = 6520.0 + 0.25 * np.arange(len(v))\n"
                          "out = np.interp(lam - " +
                          std::to_string(velocity) +
                          " / 299792.458 * lam, lam, v, left=0, right=0)\n"
                          "print(*[repr(float(g)) for g in out])");
        // At +80 km/s the shift is 6520 × 80 / 299792.458 ≈ 1.74 Å, about 7 samples, so the first
        // 7 samples fall before the axis and must be 0.
        expect_close(shifted, expected, 1e-12, "velocity " + std::to_string(velocity));
    }
}

}  // namespace
