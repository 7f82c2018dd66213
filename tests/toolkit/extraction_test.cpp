// Band sums, the two optimal extractions and the lamp profiles: bands and orientations, exact
// recovery of a noise-free trace, cosmic-ray rejection and the refusal of bands outside the image.
#include "toolkit/extraction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/capture.h"

namespace {

using korvane_util::FloatStack;
using korvane_util::Image;
using korvane_util::ImageStack;

// Row r holds r + 1000 x column.
ImageStack row_index_stack(std::size_t rows, std::size_t columns, std::size_t count) {
    ImageStack stack(rows, columns, count);
    for (std::size_t k = 0; k < count; ++k)
        for (std::size_t y = 0; y < rows; ++y)
            for (std::size_t x = 0; x < columns; ++x)
                stack(y, x, k) = static_cast<std::int64_t>(y + 1000 * x);
    return stack;
}

TEST(ExtractSpec, OddBinLiesOneRowMoreBelowTheTrace) {
    // Bin 15 around 100 and 100.7: rows 93..106 (sum of r = 1393, 14 rows); around 50: 43..56.
    const ImageStack stack = row_index_stack(200, 3, 3);
    const Image profiles = korvane_util::extract_spec(stack, std::vector<double>{100.0, 100.7, 50.0}, 15);
    ASSERT_EQ(profiles.rows(), 3u);
    ASSERT_EQ(profiles.columns(), 3u);
    EXPECT_EQ(profiles(0, 0), 1393.0);
    EXPECT_EQ(profiles(0, 2), 1393.0 + 14 * 2000.0);
    EXPECT_EQ(profiles(1, 1), 1393.0 + 14 * 1000.0);
    EXPECT_EQ(profiles(2, 0), (43.0 + 56.0) * 7.0);
    const Image lamp = korvane_util::get_calib_peak(stack, std::vector<double>{100.0, 100.7, 50.0}, 15);
    ASSERT_EQ(lamp.rows(), 3u);
    EXPECT_EQ(lamp(2, 0), profiles(0, 2));  // columns x images
    EXPECT_EQ(lamp(0, 2), profiles(2, 0));
}

TEST(ExtractSpec, BinSizeOneSumsNoRowAndIntegerSumsAreExact) {
    const ImageStack stack = row_index_stack(50, 4, 1);
    const Image empty = korvane_util::extract_spec(stack, std::vector<double>{25.0}, 1);
    for (double v : empty.values()) EXPECT_EQ(v, 0.0);
    ImageStack large(4, 1, 1, (std::int64_t{1} << 50) + 1);
    EXPECT_EQ(korvane_util::extract_spec_one(
                  korvane_util::Plane<std::int64_t>(4, 1, (std::int64_t{1} << 50) + 1), 0, 4)[0],
              4.0 * static_cast<double>((std::int64_t{1} << 50) + 1));
}

TEST(ExtractSpec, RefusesBandsOutsideTheImage) {
    const ImageStack stack = row_index_stack(50, 2, 1);
    korvane_test::expect_error_stop([&] { korvane_util::extract_spec(stack, std::vector<double>{5.0}, 15); });
    korvane_test::expect_error_stop(
        [&] { korvane_util::extract_spec(stack, std::vector<double>{45.0}, 15); });
    korvane_test::expect_error_stop(
        [&] { korvane_util::get_calib_peak(stack, std::vector<double>{45.0}, 15); });
    korvane_test::expect_error_stop([&] {
        korvane_util::extract_spec(stack, std::vector<double>{25.0, 25.0}, 15);
    });
    korvane_test::expect_error_stop([&] { korvane_util::extract_spec_one(Image(10, 2), -1, 4); });
    korvane_test::expect_error_stop([&] { korvane_util::get_calib_lateral(stack, 40, 45, 46, 51); });
    korvane_test::expect_error_stop([&] { korvane_util::get_calib_lateral(stack, 10, 10, 20, 30); });
}

TEST(GetCalibLateral, MeanOfTheTwoBandMediansAsColumnsByImages) {
    FloatStack stack(60, 3, 2);
    for (std::size_t k = 0; k < 2; ++k)
        for (std::size_t y = 0; y < 60; ++y)
            for (std::size_t x = 0; x < 3; ++x) stack(y, x, k) = y * (k + 1.0) + 100.0 * x;
    // Rows 10..19 (median 14.5) and 40..44 (median 42).
    const Image lateral = korvane_util::get_calib_lateral(stack, 10, 20, 40, 45);
    ASSERT_EQ(lateral.rows(), 3u);
    ASSERT_EQ(lateral.columns(), 2u);
    EXPECT_DOUBLE_EQ(lateral(0, 0), (14.5 + 42.0) / 2.0);
    EXPECT_DOUBLE_EQ(lateral(2, 1), (29.0 + 84.0) / 2.0 + 200.0);
}

// A noise-free trace D(r, x) = s(r) F(x), pixel = D x 16 / gain: both optimal estimates give
// F(x) exactly, whatever the noise model.
struct Trace {
    FloatStack stack;
    std::vector<double> flux;
};

Trace noise_free_trace(double gain) {
    const std::size_t height = 40, width = 30;
    const double shape[] = {0.05, 0.1, 0.2, 0.3, 0.2, 0.1, 0.05};  // rows 17..23, sum 1
    Trace trace{FloatStack(height, width, 1), std::vector<double>(width)};
    for (std::size_t x = 0; x < width; ++x) {
        trace.flux[x] = 1000.0 + 5.0 * x;  // linear: the window mean keeps the shape
        for (std::size_t i = 0; i < 7; ++i)
            trace.stack(17 + i, x, 0) = shape[i] * trace.flux[x] * 16.0 / gain;
    }
    return trace;
}

TEST(OptimalExtraction, RecoversANoiseFreeTraceAndGivesZeroOnAZeroImage) {
    const Trace trace = noise_free_trace(2.0);
    const std::vector<double> rows{20.0};
    const Image horne = korvane_util::extract_spec_opt_horne(trace.stack, rows, 7, 2.0, 5.0, 15);
    const Image cosmic = korvane_util::extract_spec_opt_iter_cosmic(trace.stack, rows, 7, 2.0, 5.0, 15, 5.0);
    ASSERT_EQ(horne.rows(), 1u);
    ASSERT_EQ(horne.columns(), 30u);
    for (std::size_t x = 0; x < 30; ++x) {
        EXPECT_NEAR(horne(0, x), trace.flux[x], 1e-9) << x;
        EXPECT_NEAR(cosmic(0, x), trace.flux[x], 1e-9) << x;
    }
    const ImageStack zero(40, 10, 2);
    const std::vector<double> two_rows{20.0, 38.0};  // the second band is clipped at the last row
    for (const Image& profile : {korvane_util::extract_spec_opt_horne(zero, two_rows),
                                 korvane_util::extract_spec_opt_iter_cosmic(zero, two_rows)})
        for (double v : profile.values()) EXPECT_EQ(v, 0.0);
}

TEST(OptimalExtraction, CosmicRayHundredSigmaAboveIsRejected) {
    Trace trace = noise_free_trace(1.0);
    const std::size_t x = 12, hit_row = 19;
    const double data = trace.stack(hit_row, x, 0) / 16.0;
    const double sigma = std::sqrt(25.0 + data);
    trace.stack(hit_row, x, 0) = (data + 100.0 * sigma) * 16.0;
    const std::vector<double> rows{20.0};
    const Image horne = korvane_util::extract_spec_opt_horne(trace.stack, rows, 7, 1.0, 5.0, 15);
    const Image cosmic = korvane_util::extract_spec_opt_iter_cosmic(trace.stack, rows, 7, 1.0, 5.0, 15, 5.0);
    // The hit row is left out of the second estimate; what remains above the level comes from the
    // spatial profile, a mean over 31 columns that still holds 1/31 of the hit.
    EXPECT_GT(horne(0, x), 1.3 * trace.flux[x]);
    EXPECT_NEAR(cosmic(0, x), trace.flux[x], 0.06 * trace.flux[x]);
    EXPECT_NEAR(cosmic(0, x + 16), trace.flux[x + 16], 1e-9);  // beyond the window: untouched
}

}  // namespace
