// Dispersion fit, wavelength grid and resampling, shifts in angstroms and km/s, and the flat
// profile read from a master flat.
#include "toolkit/dispersion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/capture.h"
#include "tests/support/temp_dir.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"

namespace {

using korvane_util::FitsHeader;
using korvane_util::Image;

// Builds start, start + step, start + 2 step and so on, so a shifted copy can be checked sample by
// sample against the original.
std::vector<double> ramp(std::size_t size, double start, double step) {
    std::vector<double> values(size);
    for (std::size_t i = 0; i < size; ++i) values[i] = start + step * static_cast<double>(i);
    return values;
}

// The points (0, 4000) and (1000, 5000) give slope 1 and intercept 4000, so the fit is exact and
// every residual is zero.
TEST(FitPoly, ExactLineThroughTwoPoints) {
    const korvane_util::PolynomialFit fit =
        korvane_util::fit_poly(std::vector<double>{0.0, 1000.0}, std::vector<double>{4000.0, 5000.0}, 1);
    ASSERT_EQ(fit.coefficients.size(), 2u);
    // Coefficients come highest power first: the slope is at index 0 and the intercept is last.
    EXPECT_NEAR(fit.coefficients[0], 1.0, 1e-12);
    EXPECT_NEAR(fit.coefficients[1], 4000.0, 1e-9);
    EXPECT_NEAR(fit.rms, 0.0, 1e-9);
    EXPECT_EQ(fit.o_c, (std::vector<double>{0.0, 0.0}));
    // Two abscissae against one wavelength: sizes that differ must stop the fit.
    korvane_test::expect_error_stop([] {
        korvane_util::fit_poly(std::vector<double>{1.0, 2.0}, std::vector<double>{4000.0}, 1);
    });
    // Two lines do not determine a parabola; a huge degree must not be attempted either.
    for (int degree : {2, 100000000})
        korvane_test::expect_error_stop([&] {
            korvane_util::fit_poly(std::vector<double>{1.0, 2.0}, std::vector<double>{4000.0, 4001.0},
                                   degree);
        });
}

// The mean of the four values is 0, so each residual equals its value before rounding.
TEST(FitPoly, ResidualsRoundHalvesToEven) {
    // Degree 0 around a mean of 0: residuals of exactly 12.5 and 37.5 thousandths.
    const korvane_util::PolynomialFit fit = korvane_util::fit_poly(
        std::vector<double>{1.0, 2.0, 3.0, 4.0}, std::vector<double>{0.0125, -0.0125, 0.0375, -0.0375}, 0);
    // Residuals keep three decimals with halves going to the even digit: 0.0125 becomes 0.012 and
    // 0.0375 becomes 0.038.
    EXPECT_EQ(fit.o_c, (std::vector<double>{0.012, -0.012, 0.038, -0.038}));
    // The RMS uses the unrounded residuals over all four points: 2 (0.0125² + 0.0375²) / 4.
    EXPECT_NEAR(fit.rms, std::sqrt((0.0125 * 0.0125 + 0.0375 * 0.0375) / 2.0), 1e-15);
}

// The law λ = x + 4000 spans 4000 to 4999 over columns 0 to 999. Spread over 1000 samples, the
// step is 0.999 A, so the last sample is 4000 + 999 × 0.999 = 4998.001.
TEST(CalibSpec, ThousandSampleGridStopsShortOfTheLastWavelength) {
    const std::vector<double> raw(1000, 1.0);
    const std::vector<double> coefficients{1.0, 4000.0};
    const std::vector<double> grid = korvane_util::get_calib_spec_size(raw, coefficients, 1.0);
    ASSERT_EQ(grid.size(), 1000u);
    EXPECT_EQ(grid.front(), 4000.0);
    EXPECT_NEAR(grid[1] - grid[0], 0.999, 1e-9);
    EXPECT_NEAR(grid.back(), 4998.001, 1e-6);
    // A sampling factor of 2 doubles the sample count.
    EXPECT_EQ(korvane_util::get_calib_spec_size(raw, coefficients, 2.0).size(), 2000u);
    const korvane_util::CalibratedProfile one = korvane_util::calib_spec_one(raw, coefficients, 1.0);
    EXPECT_EQ(one.wavelengths, grid);
    for (double v : one.values) EXPECT_DOUBLE_EQ(v, 1.0);
}

// The array form resamples each image row and stores it as a column, giving samples × profiles.
// Every column must match the single-profile form on the same grid.
TEST(CalibSpec, ProfilesBecomeColumnsOnTheFirstProfilesGrid) {
    Image raw(2, 50);
    for (std::size_t x = 0; x < 50; ++x) {
        raw(0, x) = static_cast<double>(x);
        raw(1, x) = 100.0 - 2.0 * static_cast<double>(x);
    }
    const std::vector<double> coefficients{0.001, 1.2, 6000.0};
    const korvane_util::CalibratedProfiles all = korvane_util::calib_spec(raw, coefficients, 2.0);
    ASSERT_EQ(all.values.rows(), all.wavelengths.size());
    ASSERT_EQ(all.values.columns(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        // raw.row(k) points at the first of that row's 50 values.
        const std::vector<double> row(raw.row(k), raw.row(k) + 50);
        const korvane_util::CalibratedProfile one = korvane_util::calib_spec_one(row, coefficients, 2.0);
        EXPECT_EQ(one.wavelengths, all.wavelengths);
        for (std::size_t i = 0; i < one.values.size(); ++i) EXPECT_EQ(all.values(i, k), one.values[i]);
    }
}

// The polynomial −0.1x² + 10x + 5000 has derivative 10 − 0.2x, which is zero at column 50.
// Wavelength then falls again before column 99, so both resampling forms stop. A single column
// also stops.
TEST(CalibSpec, FoldedPolynomialStops) {
    const std::vector<double> raw(100, 1.0);
    const std::vector<double> folded{-0.1, 10.0, 5000.0};  // turns at column 50
    korvane_test::expect_error_stop([&] { korvane_util::calib_spec_one(raw, folded, 1.0); });
    korvane_test::expect_error_stop(
        [&] { korvane_util::calib_spec_one2(raw, folded, std::vector<double>{5001.0}); });
    korvane_test::expect_error_stop([&] {
        korvane_util::calib_spec_one(std::vector<double>{1.0}, std::vector<double>{1.0, 0.0}, 1.0);
    });
}

// Each sample is 0.5 A wide, so a 1 A shift moves the values two samples up. The two vacated
// samples become 0, and the input vector is left unchanged.
TEST(ShiftSpec, OneAngstromAtHalfAngstromStepMovesTwoSamples) {
    const FitsHeader header = korvane_util::minimal_profile_header(10, 6500.0, 0.5);
    const std::vector<double> profile = ramp(10, 3.0, 1.0);
    const std::vector<double> shifted = korvane_util::shift_spec_one(profile, header, 1.0, 0);
    EXPECT_EQ(profile, ramp(10, 3.0, 1.0));
    EXPECT_EQ(shifted[0], 0.0);
    EXPECT_EQ(shifted[1], 0.0);
    for (std::size_t i = 2; i < 10; ++i) EXPECT_DOUBLE_EQ(shifted[i], profile[i - 2]);
}

TEST(ShiftSpec, VelocityShiftAndTheInPlaceArrayForm) {
    const FitsHeader header = korvane_util::minimal_profile_header(20, 6000.0, 1.0);
    Image profiles(20, 2);
    for (std::size_t i = 0; i < 20; ++i) {
        profiles(i, 0) = static_cast<double>(i * i);
        profiles(i, 1) = 7.0;
    }
    // On a 1 A grid at 6000 A this velocity is a 1.5-sample shift. A constant column then reads 0
    // in its first two samples and 7 from index 2.
    const double velocity = 299792.458 / 6000.0 * 1.5;  // 1.5 A at 6000 A
    const std::vector<double> column(20, 7.0);
    const std::vector<double> one = korvane_util::shift_spec_one(column, header, velocity, 1);
    EXPECT_EQ(one[0], 0.0);
    EXPECT_EQ(one[1], 0.0);
    EXPECT_DOUBLE_EQ(one[2], 7.0);
    // In place, 2 A is two samples, so index 5 takes the old value at index 3, which is 3² = 9.
    korvane_util::shift_spec(profiles, header, 2.0, 0);
    EXPECT_EQ(profiles(1, 0), 0.0);
    EXPECT_DOUBLE_EQ(profiles(5, 0), 9.0);
    EXPECT_DOUBLE_EQ(profiles(19, 1), 7.0);
    // An empty header gives no wavelength grid, so the shift stops.
    korvane_test::expect_error_stop([&] { korvane_util::shift_spec_one(column, FitsHeader{}, 1.0, 0); });
}

// The band is four times 3.0 rows around row 20, covering rows 14 to 25. Those rows sum to (14 +
// 25) × 12 / 2 = 234, and each column adds 12 × 0.5 x = 6x.
TEST(ExtractFlatProfile, SumsFourBinWidthsAroundTheTraceAndResamples) {
    korvane_test::TempDir dir;
    Image flat(40, 30);
    for (std::size_t y = 0; y < 40; ++y)
        for (std::size_t x = 0; x < 30; ++x)
            flat(y, x) = static_cast<double>(y) + 0.5 * static_cast<double>(x);
    korvane_util::save_fits_image(dir.file("_flat"), flat, FitsHeader{}, ".fits");
    const std::vector<double> coefficients{2.0, 5000.0};
    // Rows 20 - 6 to 20 + 5: sum of rows 14..25 = 234, plus 12 x 0.5 x column.
    const std::vector<double> profile =
        korvane_util::extract_flat_profile(dir.path() + "/", "_flat", 20.0, 3.0, coefficients, 1.0, ".fits");
    std::vector<double> raw(30);
    for (std::size_t x = 0; x < 30; ++x) raw[x] = 234.0 + 6.0 * static_cast<double>(x);
    EXPECT_EQ(profile, korvane_util::calib_spec_one(raw, coefficients, 1.0).values);
    // Around row 35 the band would reach row 40 of a 40-row flat, so the extraction stops.
    korvane_test::expect_error_stop([&] {
        korvane_util::extract_flat_profile(dir.path() + "/", "_flat", 35.0, 3.0, coefficients, 1.0, ".fits");
    });
}

}  // namespace
