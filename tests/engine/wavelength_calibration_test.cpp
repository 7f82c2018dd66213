// The calibration stage on its own, where a whole night only shows its end: with a predefined
// polynomial (mode 1) every image's raw profile goes onto the one grid of the first, and the
// dispersion and resolving power come from the configuration.
#include "engine/wavelength_calibration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/parameters.h"
#include "engine/run_context.h"
#include "tests/support/capture.h"

namespace korvane {
namespace {

TEST(CalibrateTarget, PredefinedPolynomialPutsEveryImageOnTheFirstImagesGrid) {
    RunContext context;
    context.calibration_mode = CalibrationMode::calib_poly;
    RunParameters parameters;
    parameters.calib_coef = {0.5, 6500.0};  // lambda = 0.5 x + 6500
    parameters.power_res = 12000.0;
    const BatchState state;
    const PreparedTarget target;
    // Two images of 64 columns, image k holding (k + 1) x column.
    ReducedTarget reduced;
    reduced.raw_profiles = korvane_util::Image(2, 64);
    for (std::size_t k = 0; k < 2; ++k)
        for (std::size_t x = 0; x < 64; ++x) reduced.raw_profiles(k, x) = static_cast<double>((k + 1) * x);

    CalibratedTarget calibrated;
    const korvane_test::Captured run = korvane_test::capture(
        [&] { calibrated = calibrate_target(context, parameters, state, target, reduced); });

    EXPECT_EQ(run.lines,
              (std::vector<std::string>{"Predefined calibration function...",
                                        "Calibration coefficients:", "calib_coef: [0.5000, 6500.0000]"}));
    EXPECT_EQ(calibrated.polynomial, parameters.calib_coef);
    EXPECT_EQ(calibrated.dispersion, 0.5);
    EXPECT_EQ(calibrated.resolving_power, 12000.0);
    // Grid: 6500 to 6531.5 A (excluded) by (6531.5 - 6500) / 64 / 2 = 63/256 A, 128 points.
    ASSERT_EQ(calibrated.grid.size(), 128u);
    ASSERT_EQ(calibrated.profiles.rows(), 2u);
    ASSERT_EQ(calibrated.profiles.columns(), 128u);
    for (std::size_t i = 0; i < 128; ++i) {
        const double column = static_cast<double>(i) * 63.0 / 128.0;  // where grid point i lies
        EXPECT_DOUBLE_EQ(calibrated.grid[i], 6500.0 + 0.5 * column) << i;
        EXPECT_NEAR(calibrated.profiles(0, i), column, 1e-9) << i;
        EXPECT_NEAR(calibrated.profiles(1, i), 2.0 * column, 1e-9) << i;
    }
}

}  // namespace
}  // namespace korvane
