// Trace, tilt, slant, line-column and smile measurements on synthetic spectra.
#include "toolkit/trace_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "tests/support/capture.h"
#include "toolkit/console.h"
#include "toolkit/geometry_corrections.h"

namespace {

using namespace korvane_util;

// A trace of Gaussian rows profile whose centre row depends on the column.
Image trace_image(std::size_t rows, std::size_t columns, const std::function<double(double)>& centre,
                  double amplitude = 1000.0, double sigma = 3.0, double background = 20.0) {
    Image image(rows, columns);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c) {
            const double u = static_cast<double>(r) - centre(static_cast<double>(c));
            image(r, c) = background + amplitude * std::exp(-u * u / (2 * sigma * sigma));
        }
    return image;
}

ImageStack integer_stack(const std::vector<Image>& images) {
    ImageStack stack(images[0].rows(), images[0].columns(), images.size());
    for (std::size_t k = 0; k < images.size(); ++k)
        for (std::size_t i = 0; i < images[k].size(); ++i)
            stack.image(k)[i] = static_cast<std::int64_t>(images[k].data()[i]);
    return stack;
}

// Runs `call`, which must stop with status 1, and returns what it printed.
std::string stop_output(const std::function<void()>& call) {
    const korvane_test::Captured run = korvane_test::capture(call);
    EXPECT_EQ(run.stop_status, 1) << run.output;
    return run.output;
}

TEST(ComputeTilt, HorizontalTraceGivesZeroAndTheTraceRow) {
    const Image image = trace_image(120, 700, [](double) { return 61.3; });
    const TiltMeasure tilt = compute_tilt(image, 150, 550, 20, 20);
    EXPECT_NEAR(tilt.angle, 0.0, 1e-9);
    EXPECT_EQ(tilt.posy0, 61);
}

TEST(ComputeTilt, TraceTwoRowsLowerOverFourHundredColumns) {
    const Image image = trace_image(120, 700, [](double c) { return 50.3 + 2.0 * (c - 150.0) / 400.0; });
    const TiltMeasure tilt = compute_tilt(image, 150, 550, 20, 20);
    EXPECT_NEAR(tilt.angle, -0.286, 0.002);
    EXPECT_EQ(tilt.posy0, 51);  // 51.05 on the central columns
}

TEST(ComputeTilt, SearchBandPicksTheFainterTraceAndStackMeansTheImages) {
    // A bright trace at row 30 and a faint one at row 90; the band [70, 110) finds the faint one.
    Image image = trace_image(
        130, 700, [](double) { return 30.3; }, 5000.0);
    const Image faint = trace_image(
        130, 700, [](double c) { return 90.3 + (c - 150.0) / 400.0; }, 800.0);
    for (std::size_t i = 0; i < image.size(); ++i) image.data()[i] += faint.data()[i];
    EXPECT_EQ(compute_tilt(image, 150, 550, 15, 15).posy0, 30);
    const TiltMeasure banded = compute_tilt2(image, 150, 550, 15, 15, 70, 110);
    EXPECT_EQ(banded.posy0, 90);
    EXPECT_NEAR(banded.angle, -std::atan(1.0 / 400.0) * 180.0 / M_PI, 0.002);

    const std::vector<Image> images{
        trace_image(130, 700, [](double) { return 60.3; }),
        trace_image(130, 700, [](double c) { return 63.3 + (c - 150.0) / 100.0; })};
    const ImageStack stack = integer_stack(images);
    const TiltMeasure a = compute_tilt(image_as_doubles(stack, 0), 150, 550, 12, 12);
    const TiltMeasure b = compute_tilt(image_as_doubles(stack, 1), 150, 550, 12, 12);
    EXPECT_NEAR(b.angle, -std::atan(4.0 / 400.0) * 180.0 / M_PI, 0.005);
    const TiltMeasure mean = compute_tilt_angle(stack, 150, 550, 12, 12);
    EXPECT_DOUBLE_EQ(mean.angle, (a.angle + b.angle) / 2.0);
    EXPECT_EQ(mean.posy0, static_cast<int>((a.posy0 + b.posy0) / 2.0));
    EXPECT_EQ(compute_tilt_angle2(stack, 150, 550, 12, 12, 40, 80).posy0, mean.posy0);
}

TEST(FindPosy, MedianFilterIgnoresAHotRowAndBandIsAbsolute) {
    // The 5 x 5 median flattens a narrow peak over three rows, the first of which is taken.
    Image first = trace_image(100, 300, [](double) { return 40.6; });
    for (std::size_t c = 0; c < first.columns(); ++c) first(80, c) = 60000.0;  // one hot row
    Image second = trace_image(100, 300, [](double) { return 47.6; });
    second(20, 100) = 1e7;  // one hot pixel
    const ImageStack stack =
        integer_stack({first, second, trace_image(100, 300, [](double) { return 75.6; })});
    EXPECT_EQ(find_posy(stack, 50, 250), (std::vector<int>{40, 47, 75}));
    EXPECT_EQ(find_posy2(stack, 50, 250, 60, 100), (std::vector<int>{60, 60, 75}));
}

TEST(FindPosy, OfEqualTracesTheFirstWinsAndLoneBrightPixelsDoNotMislead) {
    // Two equal traces, and bright pixels whose windows reach far above any trace's but whose
    // medians stay at the background: the first row of the first trace's flattened peak is found.
    Image twin = trace_image(100, 300, [](double) { return 30.0; });
    const Image second = trace_image(
        100, 300, [](double) { return 70.0; }, 1000.0, 3.0, 0.0);
    for (std::size_t i = 0; i < twin.size(); ++i) twin.data()[i] += second.data()[i];
    for (std::size_t c = 60; c < 240; c += 7) twin(90, c) = 1e9;
    Image bright = twin;
    bright(88, 150) = 1e12;
    EXPECT_EQ(find_posy(integer_stack({twin, bright}), 50, 250), (std::vector<int>{29, 29}));
}

TEST(FindPosy, WithATiltMeasuresTheImagesAsTheTiltCorrectionLeavesThem) {
    // Steep traces: the row found depends on the tilt, and the stack itself must stay as it was.
    const ImageStack stack = integer_stack({trace_image(90, 300, [](double c) { return 20.3 + 0.15 * c; }),
                                            trace_image(90, 300, [](double c) { return 70.8 - 0.12 * c; })});
    const double tilt = 6.0;
    ImageStack corrected = stack;
    korvane_test::capture([&] { correct_tilt(corrected, tilt); });
    const ImageStack before = stack;
    EXPECT_EQ(find_posy(stack, 40, 260, tilt), find_posy(corrected, 40, 260));
    EXPECT_EQ(find_posy2(stack, 40, 260, 10, 80, tilt), find_posy2(corrected, 40, 260, 10, 80));
    EXPECT_NE(find_posy(stack, 40, 260, tilt), find_posy(stack, 40, 260));
    EXPECT_EQ(stack.values(), before.values());
}

// A vertical emission line whose column moves by `drift` per row around `row0`.
Image line_image(std::size_t rows, std::size_t columns, double column0, double drift, double row0) {
    Image image(rows, columns, 10.0);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c) {
            const double u = static_cast<double>(c) - (column0 + drift * (static_cast<double>(r) - row0));
            image(r, c) += 500.0 * std::exp(-u * u / (2 * 2.0 * 2.0));
        }
    return image;
}

TEST(ComputeSlant, MeasuredSlantIsRemovedByTheSlantCorrection) {
    Image image = line_image(100, 200, 100.0, 0.05, 50.0);
    const double slant = compute_slant(image, 100, 30, 70);
    EXPECT_NEAR(slant, std::atan(-2.0 / 40.0) * 180.0 / M_PI, 0.01);
    correct_slant_one(image, slant, 50.0);
    EXPECT_NEAR(compute_slant(image, 100, 30, 70), 0.0, 0.01);
}

TEST(AdjustLinePosx, ColumnsMoveToTheBrightestSumOfTheBands) {
    Image image(60, 120, 1.0);
    for (std::size_t r = 10; r < 20; ++r) image(r, 57) = 50.0;  // line seen only in rows 10-19
    for (std::size_t r = 40; r < 50; ++r) image(r, 83) = 50.0;  // line seen only in rows 40-49
    for (std::size_t r = 0; r < 60; ++r) image(r, 81) = 30.0;   // fainter line over all rows
    std::vector<double> columns{55.0, 84.4};
    EXPECT_EQ(adjust_line_posx(image, columns, 10, 0, 30), (std::vector<double>{57.0, 81.0}));
    std::vector<double> lateral{55.0, 84.4};
    adjust_line_posx_lateral(image, lateral, 10, 0, 5, 40, 50);
    EXPECT_EQ(lateral, (std::vector<double>{50.0, 83.0}));  // equal sums on [50, 60): the first
}

TEST(ComputeSmile, CircleThroughThreePoints) {
    const SmileCircle circle = compute_smile(10, 0, 0, 100, 10, 200);
    EXPECT_EQ(circle.radius, 505);
    EXPECT_EQ(circle.centre_column, 505);
    EXPECT_EQ(circle.centre_row, 100);
    const SmileCircle left = compute_smile(-10, 0, 0, 100, -10, 200);
    EXPECT_EQ(left.radius, 505);
    EXPECT_EQ(left.centre_column, -505);  // truncated toward zero
}

// A Gaussian line on a background of 100 whose column depends on the row.
Image smile_image(const std::function<double(double)>& centre) {
    Image image(400, 1000);
    for (std::size_t r = 0; r < image.rows(); ++r)
        for (std::size_t c = 0; c < image.columns(); ++c) {
            const double u = (static_cast<double>(c) - centre(static_cast<double>(r))) / 1.5;
            image(r, c) = 100.0 + 5000.0 * std::exp(-0.5 * u * u);
        }
    return image;
}

TEST(MeasureSmile, RadiusOfTheLineUnderTheRegion) {
    const Image straight = smile_image([](double) { return 520.0; });
    const ImageRegion region = default_smile_region(straight);
    EXPECT_EQ(region.x, 500.0);
    EXPECT_EQ(region.y, 40.0);
    EXPECT_EQ(region.width, 60.0);
    EXPECT_EQ(region.height, 320.0);
    EXPECT_EQ(measure_smile(straight, region), std::nullopt);  // three points on a line

    // Circles of radius 2000 centred 2000 columns right, then left, of the line's middle.
    const auto circle = [](double side) {
        return [side](double r) {
            return 520.0 + side * (2000.0 - std::sqrt(2000.0 * 2000.0 - (r - 200) * (r - 200)));
        };
    };
    const std::optional<std::int64_t> right = measure_smile(smile_image(circle(1.0)), region);
    ASSERT_TRUE(right.has_value());
    EXPECT_LT(*right, -1800);
    EXPECT_GT(*right, -2200);
    const std::optional<std::int64_t> left = measure_smile(smile_image(circle(-1.0)), region);
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(*left, -*right);

    // The region's top row past the image, and a refinement window left of column 0.
    EXPECT_EQ(measure_smile(straight, ImageRegion{500, 100, 60, 300}), std::nullopt);
    EXPECT_EQ(measure_smile(smile_image([](double) { return 1.0; }), ImageRegion{0, 40, 60, 320}),
              std::nullopt);
}

// The trace of the automatic bin measurement covers rows posy0 - 5 .. posy0 + 6.
Image bin_image(double background) {
    const std::vector<double> profile{20, 50, 120, 300, 700, 1000, 800, 400, 150, 60, 25, 10};
    Image image(260, 900, background);
    for (std::size_t c = 0; c < image.columns(); ++c)
        for (std::size_t i = 0; i < profile.size(); ++i) image(120 - 5 + i, c) += profile[i];
    return image;
}

TEST(ImgBinAuto, TraceOverRows35To46OfTheBlock) {
    for (double background : {0.0, -7.0}) {
        const BinAuto bin = img_bin_auto(bin_image(background), 10, 130, true);
        EXPECT_EQ(bin.bin_size, 17);
        EXPECT_EQ(bin.sky, (std::array<int, 4>{146, 16, 16, 146}));
        EXPECT_EQ(bin.sky_text, "[146,16,16,146]");
        EXPECT_EQ(bin.posy0, 120);
    }
    // On a noisy positive background the rows below the threshold lose their pixels.
    Image noisy = bin_image(100.0);
    for (std::size_t r = 0; r < noisy.rows(); ++r)
        for (std::size_t c = 0; c < noisy.columns(); ++c)
            noisy(r, c) += static_cast<double>((r * 7 + c * 13) % 11) - 5.0;
    const BinAuto bin = img_bin_auto(integer_stack({noisy}), 0, 5, 50);
    EXPECT_EQ(bin.sky_text, "[61,11,11,61]");
    EXPECT_EQ(bin.bin_size, 17);
}

// The image tab's reading: a block cut at the last row instead of a stop, and the block's values
// as they are (a negative background is not lifted to 0, so its rows are not left out). Integer
// pixels keep the flat background free of the rotation's rounding noise.
TEST(BinTraceExtent, CutBlockAndUnliftedValues) {
    const Image full = bin_image(0.0);
    const TiltMeasure at_edge{0.0, 120};
    Image trace_low(140, 900, 0.0);  // the block's last 30 rows past the image
    for (std::size_t r = 0; r < trace_low.rows(); ++r)
        std::copy_n(full.row(r), full.columns(), trace_low.row(r));
    const std::optional<BinTraceExtent> cut = bin_trace_extent(trace_low, at_edge, {true, false, true});
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->lower, 5);
    EXPECT_EQ(cut->upper, 6);
    EXPECT_EQ(stop_output([&] {
                  bin_trace_extent(trace_low, at_edge, {true, true, false});
              }),
              "ERROR: automatic bin_size measurement: the trace at row 120 lies within 50 rows of the image "
              "edge (rows 0 to 139).\nEnd.\n");

    const Image negative = bin_image(-7.0);
    const TiltMeasure level{0.0, 120};
    const std::optional<BinTraceExtent> lifted = bin_trace_extent(negative, level, {true, true, false});
    const std::optional<BinTraceExtent> as_read = bin_trace_extent(negative, level, {true, false, false});
    ASSERT_TRUE(lifted && as_read);
    EXPECT_EQ(lifted->lower + lifted->upper, 11);
    EXPECT_GT(as_read->lower + as_read->upper, lifted->lower + lifted->upper);  // background rows count
}

struct StopCase {
    const char* name;
    std::function<void()> call;
    const char* message;
};

class GeometryStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(GeometryStops, PrintsTheErrorAndEnd) {
    EXPECT_EQ(stop_output(GetParam().call), std::string(GetParam().message) + "\nEnd.\n");
}

const Image kTrace = trace_image(120, 700, [](double) { return 61.3; });

// Rows of plain noise (no trace), the same in every column: the trace fit finds nothing.
Image noise_rows() {
    const std::vector<double> rows{
        87.026,  80.618,  89.509,  111.466, 110.681, 103.32,  91.978,  98.692,  97.022,  96.55,
        74.939,  91.421,  98.099,  115.164, 101.607, 114.009, 96.063,  97.473,  61.006,  104.633,
        105.471, 117.638, 95.132,  100.942, 92.945,  88.237,  92.869,  96.55,   113.554, 100.022,
        92.095,  101.419, 102.176, 93.238,  111.432, 81.117,  97.865,  106.651, 86.616,  103.613,
        112.929, 104.537, 83.098,  92.718,  112.323, 102.983, 99.901,  104.412, 107.21,  92.915,
        97.096,  101.429, 94.56,   98.665,  112.979, 90.322,  119.267, 118.793, 82.866,  98.59};
    Image image(rows.size(), 700);
    for (std::size_t r = 0; r < rows.size(); ++r) std::fill_n(image.row(r), image.columns(), rows[r]);
    return image;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeometryStops,
    ::testing::Values(
        StopCase{"tilt_columns_at_edge", [] { compute_tilt(kTrace, 2, 550, 20, 20); },
                 "ERROR: tilt measurement: columns 2 to 550 must lie 3 columns or more inside the image "
                 "(columns 0 to 699)."},
        StopCase{"tilt_right_column_at_edge", [] { compute_tilt(kTrace, 150, 698, 20, 20); },
                 "ERROR: tilt measurement: columns 150 to 698 must lie 3 columns or more inside the image "
                 "(columns 0 to 699)."},
        StopCase{"tilt_band_outside", [] { compute_tilt2(kTrace, 150, 550, 20, 20, 100, 130); },
                 "ERROR: tilt measurement: rows 100 to 130 lie outside the image (rows 0 to 119)."},
        StopCase{
            "tilt_trace_at_last_row",
            [] { compute_tilt(trace_image(60, 700, [](double) { return 59.0; }), 150, 550, 0, 20); },
            "ERROR: tilt measurement: the trace at row 59 leaves fewer than 3 rows (59 to 59) for the fit."},
        StopCase{
            "tilt_fit_diverges", [] { compute_tilt(noise_rows(), 150, 550, 20, 20); },
            "ERROR: tilt measurement: the Gaussian fit of the trace profile at column 150 did not converge."},
        StopCase{"slant_line_near_edge", [] { compute_slant(line_image(100, 200, 20, 0, 0), 20, 30, 70); },
                 "ERROR: slant measurement: the line at column 20 lies within 30 columns of the image edge "
                 "(columns 0 to 199)."},
        StopCase{
            "slant_rows_near_edge", [] { compute_slant(line_image(100, 200, 100, 0, 0), 100, 5, 70); },
            "ERROR: slant measurement: rows 5 and 70 need 6 rows of the image on each side (rows 0 to 99)."},
        StopCase{"slant_equal_rows", [] { compute_slant(line_image(100, 200, 100, 0, 0), 100, 40, 40); },
                 "ERROR: slant measurement: the two rows are equal (40)."},
        StopCase{
            "line_window_outside",
            [] {
                std::vector<double> columns{3.0};
                adjust_line_posx(kTrace, columns, 10, 0, 30);
            },
            "ERROR: line position refinement: columns -2 to 8 lie outside the image (columns 0 to 699)."},
        StopCase{"smile_equal_rows", [] { compute_smile(10, 0, 0, 0, 10, 200); },
                 "ERROR: smile measurement: the three points must lie on different rows."},
        StopCase{"smile_collinear", [] { compute_smile(0, 0, 5, 100, 10, 200); },
                 "ERROR: smile measurement: the three points lie on one straight line."},
        StopCase{
            "bin_trace_near_edge",
            [] { img_bin_auto(trace_image(200, 900, [](double) { return 30.3; }), 10, 130, false); },
            "ERROR: automatic bin_size measurement: the trace at row 30 lies within 50 rows of the image "
            "edge (rows 0 to 199)."},
        StopCase{"bin_image_too_narrow",
                 [] { img_bin_auto(trace_image(120, 405, [](double) { return 61.3; }), 10, 130, false); },
                 "ERROR: automatic bin_size measurement: columns 2 to 402 must lie 3 columns or more inside "
                 "the image (columns 0 to 404)."},
        StopCase{"bin_no_row_above_threshold",
                 [] {
                     // Trace only near the measured columns: the block's central columns stay empty.
                     Image image = trace_image(
                         300, 900, [](double) { return 150.0; }, 1000.0, 3.0, 0.0);
                     for (std::size_t r = 0; r < image.rows(); ++r)
                         for (std::size_t c = 395; c < 505; ++c) image(r, c) = 0.0;
                     img_bin_auto(image, 10, 130, true);
                 },
                 "ERROR: automatic bin_size measurement: no row of the trace lies above the threshold."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
