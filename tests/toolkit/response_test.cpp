/*
 * Checks the response helpers on synthetic data: the masked FFT lag search, the telluric mask,
 * correlation of an observed row against a reference spectrum window by window, the sigma-clipped
 * polynomial fit, the smoothing-window size, the filling of exclusion zones and continuum
 * normalisation. texture() provides a line spectrum, true_law() places it on 2000 columns, and
 * kRoughA + kRoughB x is the starting law that correlate_windows refines. numpy serves as an
 * oracle for the lag through python_values, and each stopping error is matched by its exact
 * console text through capture().
 */
#include "toolkit/response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/support/capture.h"
#include "tests/support/python_oracle.h"
#include "toolkit/console.h"

namespace {

using korvane_util::WavelengthZone;

// Placed in the samples of a delayed series that have no source sample, so those positions hold no
// usable value.
const double kNaN = std::nan("");

// A textured, continuum-normalised spectrum: broad absorption lines at irregular intervals.
double texture(double w) {
    // The first line sits at 4903 A and each gap is 17.3 + 9.1 sin(line), between 8.2 and 26.4 A,
    // so the gaps vary and no single spacing repeats along the spectrum.
    double v = 1.0;
    for (double line = 4903.0; line < 7100.0; line += 17.3 + 9.1 * std::sin(line))
        v -= 0.4 * std::exp(-0.5 * std::pow((w - line) / 3.0, 2));
    return v;
}

// The dispersion law of the fixtures and the rough law the search starts from (2.8 A off).
double true_law(double x) { return 5000.0 + 0.9 * x + 5e-6 * x * x; }
// The rough law differs from true_law by 5 - 0.01 x + 5e-6 x^2 A: 5 A at column 0, 0 at column
// 1000 (5905 A on both laws), and 5 A again at column 2000.
constexpr double kRoughA = 4995.0, kRoughB = 0.91;

// A fixed seed gives the same standard-normal series on every run, and different seeds give
// unrelated series for the reference and the observed rows.
std::vector<double> noise_series(std::size_t n, unsigned seed) {
    std::mt19937 generator(seed);
    std::normal_distribution<double> normal;
    std::vector<double> v(n);
    for (double& x : v) x = normal(generator);
    return v;
}

// The sign convention is fixed here: a series whose sample m copies sample m - 3 of the reference
// gives lag -3, not +3.
TEST(FftShiftMasked, IdenticalSeriesGiveLagZeroAndADelayGivesMinusThree) {
    const std::vector<double> r = noise_series(500, 1);
    const std::vector<bool> all(500, true);
    EXPECT_EQ(korvane_util::fft_shift_masked(r, r, all), 0);
    // Samples 0 to 2 have no source and keep kNaN, although the mask still marks them valid.
    std::vector<double> w(500, kNaN);
    for (std::size_t m = 3; m < 500; ++m) w[m] = r[m - 3];
    EXPECT_EQ(korvane_util::fft_shift_masked(r, w, all), -3);
}

// Window size threshold: 149 valid samples give no lag and 150 give one, so 150 is the smallest
// count accepted.
TEST(FftShiftMasked, TooFewValidPointsSkipTheWindow) {
    const std::vector<double> r = noise_series(500, 2);
    std::vector<bool> mask(500, false);
    for (std::size_t m = 0; m < 149; ++m) mask[m] = true;
    EXPECT_FALSE(korvane_util::fft_shift_masked(r, r, mask).has_value());
    mask[149] = true;
    EXPECT_TRUE(korvane_util::fft_shift_masked(r, r, mask).has_value());
}

// Gaps closed up, means removed, circular lags: the lag agrees with numpy's FFT correlation.
TEST(FftShiftMasked, AgreesWithNumpyOnMaskedNoisySeries) {
    std::vector<double> r = noise_series(500, 3), w = noise_series(500, 4);
    // w is the reference delayed by 7 samples plus 0.3 of its own noise, so the correlation peak
    // stays clear; its first 7 samples hold noise only.
    for (std::size_t m = 0; m < 500; ++m) w[m] = 0.3 * w[m] + (m >= 7 ? r[m - 7] : 0.0);
    std::vector<bool> mask(500, true);
    std::vector<double> mask_values(500, 1.0);
    // Samples 200 to 259 are masked out, leaving L = 440 samples once the gap is closed up.
    for (std::size_t m = 200; m < 260; ++m) mask[m] = false, mask_values[m] = 0.0;
    // The script keeps the valid samples, subtracts each mean, correlates circularly through the
    // FFT and rolls by L // 2 so that indices 0 to 439 stand for lags -220 to 219; it prints the
    // lag with the largest absolute correlation.
    const std::vector<double> expected = korvane_test::python_values(
        "import numpy as np\n"
        "r = np.array(" +
        korvane_test::python_list(r) +
        ")\n"
        "w = np.array(" +
        korvane_test::python_list(w) +
        ")\n"
        "k = np.array(" +
        korvane_test::python_list(mask_values) +
        ") > 0\n"
        "r = r[k] - r[k].mean(); w = w[k] - w[k].mean(); L = len(r)\n"
        "c = np.roll(np.fft.ifft(np.fft.fft(r) * np.conj(np.fft.fft(w))).real, L // 2)\n"
        "print(int(np.argmax(np.abs(c))) - L // 2)\n");
    // The script prints exactly one number, the expected lag.
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(korvane_util::fft_shift_masked(r, w, mask), static_cast<int>(expected[0]));
}

TEST(TelluricMask, BoundsBelongToTheZone) {
    const std::vector<double> w = {6519.9, 6520.0, 6570.0, 6620.0, 6620.1};
    const auto mask = korvane_util::telluric_mask(w, {{6520.0, 6620.0}});
    // True marks a sample kept: both bounds 6520.0 and 6620.0 are inside the zone and masked,
    // while 6519.9 and 6620.1 just outside stay true.
    EXPECT_EQ(mask, (std::vector<bool>{true, false, false, false, true}));
}

struct WindowFixture {
    std::vector<double> observed, reference, reference_wavelengths;
};

// 2000 columns on the true law, the reference on a 0.5 A grid.
WindowFixture window_fixture() {
    WindowFixture f;
    // Column x sees the spectrum at the true wavelength, which the rough law misses by up to 5 A.
    for (std::size_t x = 0; x < 2000; ++x) f.observed.push_back(texture(true_law(x)));
    // The reference grid holds 4400 samples, 4900.0 to 7099.5 A, covering every wavelength the
    // 2000 columns reach.
    for (double w = 4900.0; w < 7100.0; w += 0.5) {
        f.reference_wavelengths.push_back(w);
        f.reference.push_back(texture(w));
    }
    return f;
}

TEST(CorrelateWindows, ThirtyWindowsOf2000SamplesFindTheLaw) {
    const WindowFixture f = window_fixture();
    const auto matches = korvane_util::correlate_windows(f.observed, f.reference, f.reference_wavelengths,
                                                         kRoughA, kRoughB, 4900.0, 7100.0, {});
    ASSERT_EQ(matches.size(), 30u);
    for (std::size_t k = 0; k < matches.size(); ++k) {
        // Windows are centred 50 columns apart from column 250, so the 30 matches run from 250 to
        // 1700; the wavelength must land within about 1.37 A, one and a half rough columns, of the
        // true law.
        EXPECT_EQ(matches[k].column, 50.0 * k + 250.0);
        EXPECT_NEAR(matches[k].wavelength, true_law(matches[k].column), 1.5 * kRoughB) << matches[k].column;
    }
}

// Columns that see the light the rough law puts 3 columns later: every window's series is the
// reference delayed by 3 grid points, and the wavelength recorded is 3 grid steps below the law's.
TEST(CorrelateWindows, ADelayOfThreeGridPointsIsRecordedThreeStepsBelow) {
    WindowFixture f = window_fixture();
    for (std::size_t x = 0; x < f.observed.size(); ++x)
        f.observed[x] = texture(kRoughA + kRoughB * (static_cast<double>(x) - 3.0));
    const auto matches = korvane_util::correlate_windows(f.observed, f.reference, f.reference_wavelengths,
                                                         kRoughA, kRoughB, 4900.0, 7100.0, {});
    ASSERT_EQ(matches.size(), 30u);
    for (const auto& match : matches)
        EXPECT_NEAR(match.wavelength, kRoughA + kRoughB * (match.column - 3.0), 1e-9) << match.column;
}

TEST(CorrelateWindows, WindowInsideAnExclusionZoneIsSkipped) {
    const WindowFixture f = window_fixture();
    // The first window's grid runs from 4995 to 5449.09 A: all inside the zone.
    const auto matches =
        korvane_util::correlate_windows(f.observed, f.reference, f.reference_wavelengths, kRoughA, kRoughB,
                                        4900.0, 7100.0, {{4990.0, 5450.0}});
    // The windows from 50 to 150 overlap it by more than 70 % and are skipped as well.
    ASSERT_EQ(matches.size(), 26u);
    // The windows at columns 250, 300, 350 and 400 are dropped, leaving 30 - 4 = 26 that start at
    // 450.
    EXPECT_EQ(matches.front().column, 450.0);
}

TEST(PolyfitSigmaClip, TheOutlierGoesInTheFirstPassAndTheSetHolds) {
    std::vector<double> x, y;
    for (int i = 0; i < 20; ++i) {
        x.push_back(100.0 * i);
        // Twenty points on a line of slope 0.5 with residuals alternating +0.1 and -0.1; the
        // twenty-first, at x = 1050, lies 10 above the line.
        y.push_back(5000.0 + 0.5 * x.back() + (i % 2 ? 0.1 : -0.1));
    }
    x.push_back(1050.0);
    y.push_back(5000.0 + 0.5 * 1050.0 + 10.0);
    const auto fit = korvane_util::polyfit_sigma_clip(x, y, 1);
    for (std::size_t i = 0; i < 20; ++i) EXPECT_TRUE(fit.kept[i]);
    EXPECT_FALSE(fit.kept[20]);
    ASSERT_EQ(fit.coefficients.size(), 2u);
    // The slope comes first in the coefficients, highest degree leading; rms 0.1 is the size of
    // the alternating residuals left once the outlier is out.
    EXPECT_NEAR(fit.coefficients[0], 0.5, 1e-4);
    EXPECT_NEAR(fit.rms, 0.1, 2e-3);
}

TEST(PolyfitSigmaClip, ExactPairsAreAllKeptAndTooFewStop) {
    const std::vector<double> x = {0, 1, 2, 3}, y = {1, 3, 5, 7};
    const auto fit = korvane_util::polyfit_sigma_clip(x, y, 1);
    EXPECT_EQ(fit.kept, std::vector<bool>(4, true));
    EXPECT_NEAR(fit.rms, 0.0, 1e-12);
    const korvane_test::Captured run = korvane_test::capture([] {
        EXPECT_THROW(
            korvane_util::polyfit_sigma_clip(std::vector<double>{1, 2}, std::vector<double>{1, 2}, 2),
            korvane_util::Stop);
    });
    // Two points cannot fix a degree-2 polynomial: the fit stops through Stop after printing the
    // count, the degree and the closing End. line.
    EXPECT_EQ(
        run.output,
        "ERROR: 2 valid correlation windows are too few for a dispersion polynomial of degree 2.\nEnd.\n");
}

TEST(ResponseSmoothingWindow, TenTimesTheValueMadeOdd) {
    // The value is multiplied by ten and an even product is raised by one: 6 gives 60 then 61, and
    // 5 gives 50 then 51.
    EXPECT_EQ(korvane_util::response_smoothing_window(6, 1000), 61u);
    EXPECT_EQ(korvane_util::response_smoothing_window(5, 1000), 51u);
    const korvane_test::Captured run = korvane_test::capture(
        [] { EXPECT_THROW(korvane_util::response_smoothing_window(0.25, 1000), korvane_util::Stop); });
    EXPECT_EQ(run.output,
              "ERROR: Response smoothing 0.25 does not give a whole Savitzky-Golay window of 5 to 1000 "
              "samples.\nEnd.\n");
}

TEST(CleanExclusionZones, ZoneBecomesTheLineBetweenTheSideMeans) {
    std::vector<double> w, ratio;
    for (double x = 6400.0; x <= 6700.0; x += 1.0) {
        w.push_back(x);
        // The ratio is a sine everywhere with 5 added between 6520 and 6620 A inclusive, a raised
        // band the cleaning must erase.
        ratio.push_back(std::sin(x) + (x >= 6520.0 && x <= 6620.0 ? 5.0 : 0.0));
    }
    const std::vector<double> before = ratio;
    korvane_util::clean_exclusion_zones(ratio, w, {{6520.0, 6620.0}});
    const std::size_t i0 = 120, i1 = 220;  // 6520 and 6620
    double y0 = 0.0, y1 = 0.0;
    for (std::size_t k = 1; k <= 10; ++k) y0 += before[i0 - k] / 10.0, y1 += before[i1 + k] / 10.0;
    // Inside indices 120 to 220 each value must lie on the straight line from the mean of the ten
    // samples below 6520 to the mean of the ten above 6620, across 100 steps; outside it nothing
    // changes.
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (i < i0 || i > i1)
            EXPECT_EQ(ratio[i], before[i]);
        else
            EXPECT_NEAR(ratio[i], y0 + (y1 - y0) * (i - i0) / 100.0, 1e-12) << w[i];
    }
}

TEST(NormalizeContinuum, FlatProfileIsOneAndAZeroContinuumIsUndefined) {
    std::vector<double> v(300, 4.0);
    for (double x : korvane_util::normalize_continuum(v)) EXPECT_NEAR(x, 1.0, 1e-12);
    std::fill(v.begin(), v.end(), 0.0);
    // A zero continuum divides zero by zero, so every normalised value is NaN.
    for (double x : korvane_util::normalize_continuum(v)) EXPECT_TRUE(std::isnan(x));
}

}  // namespace
