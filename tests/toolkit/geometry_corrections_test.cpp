// Tilt, slant and smile corrections and the vertical re-centring of stacks.
#include "toolkit/geometry_corrections.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "tests/support/capture.h"
#include "toolkit/trace_geometry.h"

namespace {

using namespace korvane_util;

// value(row, column) on a rows x columns plane.
template <class T = double>
Plane<T> plane(std::size_t rows, std::size_t columns, const std::function<double(double, double)>& value) {
    // T lets the same builder make double images and integer stack planes. Values are cast, so
    // fractions truncate toward zero in integer planes.
    Plane<T> p(rows, columns);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c) p(r, c) = static_cast<T>(value(r, c));
    return p;
}

// Copies one integer plane into each of count images of a new stack.
ImageStack stack_of(const Plane<std::int64_t>& image, std::size_t count) {
    ImageStack stack(image.rows(), image.columns(), count);
    for (std::size_t k = 0; k < count; ++k)
        std::copy(image.values().begin(), image.values().end(), stack.image(k));
    return stack;
}

// The stack version prints a single newline even when the angle is zero and the pixels stay the
// same.
TEST(CorrectTilt, ZeroAngleKeepsTheStackAndPrintsOneEmptyLine) {
    const auto image = plane<std::int64_t>(30, 41, [](double r, double c) { return r * 37 - c * 11; });
    ImageStack stack = stack_of(image, 2);
    const ImageStack before = stack;
    EXPECT_EQ(korvane_test::capture([&] { correct_tilt(stack, 0.0); }).output, "\n");
    EXPECT_EQ(stack.values(), before.values());
}

TEST(CorrectTilt, ColumnsMoveInProportionToTheAngleInRadians) {
    // Row ramp: the value at (y, i) is y, so the result shows the row read: y + (i - 20) r.
    auto image = plane(30, 40, [](double r, double) { return r; });
    correct_tilt_one(image, 2.0);
    // The row read shifts by the angle in radians times the distance from column 20, with no
    // tangent: -2 degrees gives about -0.0349 rows per column.
    const double r = -2.0 * M_PI / 180.0;
    EXPECT_NEAR(image(10, 0), 10.0 + (0 - 20.0) * r, 1e-12);  // 10.698..., not 10.698 with tan
    EXPECT_NEAR(image(10, 39), 10.0 + (39 - 20.0) * r, 1e-12);
    for (std::size_t y = 0; y < 30; ++y) EXPECT_EQ(image(y, 20), static_cast<double>(y));  // middle column
    // Column 0 of row 29 would read row 29.698, past the last row, so it becomes 0.
    EXPECT_EQ(image(29, 0), 0.0);  // read beyond the last row
}

// The line climbs 3 rows over 400 columns, a tilt near -0.43 degrees. One thread and several must
// give identical pixels, and measuring again after correction must give about zero.
TEST(CorrectTilt, MeasuredTiltIsRemovedAndThreadCountDoesNotMatter) {
    auto image = plane(120, 700, [](double r, double c) {
        const double u = r - (50.3 + 3.0 * (c - 150.0) / 400.0);
        return 20.0 + 1000.0 * std::exp(-u * u / 18.0);
    });
    const double tilt = compute_tilt(image, 150, 550, 20, 20).angle;
    EXPECT_NEAR(tilt, -std::atan(3.0 / 400.0) * 180.0 / M_PI, 0.003);
    Image one_thread = image;
    // Saved so the global thread count is restored for later tests.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    correct_tilt_one(one_thread, tilt);
    omp_set_num_threads(std::max(threads, 2));
    correct_tilt_one(image, tilt);
    omp_set_num_threads(threads);
    EXPECT_EQ(image.values(), one_thread.values());
    EXPECT_NEAR(compute_tilt(image, 150, 550, 20, 20).angle, 0.0, 0.003);
}

TEST(CorrectSlant, RowsMoveAboutPosyAndIntegersTruncateTowardZero) {
    auto ramp = plane(30, 100, [](double, double c) { return c; });
    correct_slant_one(ramp, 1.0, 10.0);
    // Row 20 is 10 rows past posy 10 and reads 10 times 1 degree in radians to the left; row 0
    // reads the same amount to the right, and row 10 does not move.
    EXPECT_NEAR(ramp(20, 50), 50.0 - 10.0 * M_PI / 180.0, 1e-12);
    EXPECT_NEAR(ramp(0, 50), 50.0 + 10.0 * M_PI / 180.0, 1e-12);
    EXPECT_EQ(ramp(10, 50), 50.0);

    // Row 20 read half a column to the right: means of neighbours, truncated toward zero.
    auto integers = plane<std::int64_t>(21, 4, [](double, double c) {
        // Column 2 becomes 25 after the integer cast, and row 20 sets it to 26 below.
        return c == 0 ? -10 : c == 1 ? -15 : 25.8;
    });
    integers(20, 2) = 26;
    // Chosen so row 20, ten rows past posy, reads 0.5 column to the right.
    const double angle = -0.5 / 10.0 * 180.0 / M_PI;
    ImageStack stack = stack_of(integers, 1);
    EXPECT_EQ(korvane_test::capture([&] { correct_slant(stack, angle, 10.0); }).output, "\n");
    EXPECT_EQ(stack(20, 0, 0), -12);  // -12.5
    EXPECT_EQ(stack(20, 1, 0), 5);    // (-15 + 26) / 2 = 5.5
    EXPECT_EQ(stack(20, 3, 0), 0);    // beyond the last column
}

TEST(CorrectSmile, SymmetricAboutY0WithFiveSixteenthsInTheThirdTerm) {
    auto ramp = plane(41, 100, [](double, double c) { return c; });
    const auto original = ramp;
    // Row 20 is y0, so it keeps its values, and rows the same distance above and below are shifted
    // alike.
    correct_smile_one(ramp, 20.0, 20.0);
    for (std::size_t c = 0; c < 100; ++c) EXPECT_EQ(ramp(20, c), original(20, c));
    // t = 10, R = 20: 2.5 + 0.15625 + 0.09765625.
    EXPECT_NEAR(ramp(30, 50), 52.75390625, 1e-12);
    EXPECT_NEAR(ramp(10, 50), 52.75390625, 1e-12);
    for (std::size_t t = 1; t <= 20; ++t)
        for (std::size_t c = 0; c < 100; c += 7) EXPECT_EQ(ramp(20 + t, c), ramp(20 - t, c));

    // Two copies of a column ramp in integers, to check the stack version and the sign of the
    // radius.
    ImageStack stack = stack_of(plane<std::int64_t>(41, 100, [](double, double c) { return c; }), 2);
    EXPECT_EQ(korvane_test::capture([&] { correct_smile(stack, 20.0, -20.0); }).output, "\n");
    EXPECT_EQ(stack(30, 50, 1), 47);  // 50 - 2.41 with a negative radius, truncated
}

TEST(VerticalShift, HalfRowsRoundAwayFromZeroAndTheModeSelectsTheOrder) {
    // Column 0 holds 3r plus one from row 2 on, and column 1 holds its negative, so halves can be
    // seen rounding away from zero on both signs.
    auto image =
        plane<std::int64_t>(6, 2, [](double r, double c) { return (c == 0 ? 1 : -1) * (r * 3 + (r > 1)); });
    // Column 0 holds 0, 3, 7, 10, 13, 16.
    ImageStack stack = stack_of(image, 2);
    stack.header(1).set("OBJECT", std::string("second"));
    // Image 0 moves by 1.5 rows, and image 1 stays, keeping its pixels and its header.
    const std::vector<double> shifts{1.5, 0.0};
    const ImageStack shifted = vertical_shift(stack, shifts);
    EXPECT_EQ(shifted(0, 0, 0), 0);
    EXPECT_EQ(shifted(1, 0, 0), 0);  // reads row -0.5
    EXPECT_EQ(shifted(3, 0, 0), 5);  // (3 + 7) / 2
    EXPECT_EQ(shifted(4, 0, 0), 9);  // 8.5
    EXPECT_EQ(shifted(4, 1, 0), -9);
    EXPECT_EQ(shifted(5, 0, 0), 12);  // 11.5
    for (std::size_t i = 0; i < image.size(); ++i) EXPECT_EQ(shifted.image(1)[i], stack.image(1)[i]);
    EXPECT_EQ(shifted.header(1).get_text("OBJECT"), "second");

    EXPECT_EQ(vertical_shift(stack, shifts, "nearest")(4, 0, 0), 10);  // row 2.5 is read as row 3 (order 0)
    EXPECT_EQ(vertical_shift(stack, shifts, "bicubic")(4, 0, 0), 9);   // unknown mode: linear

    // A float stack keeps the fraction: row 4 reads row 2.5, halfway between 4 and 9, so it gets
    // 6.5.
    FloatStack floats(6, 1, 1);
    for (std::size_t r = 0; r < 6; ++r) floats(r, 0, 0) = static_cast<double>(r * r);
    EXPECT_DOUBLE_EQ(vertical_shift(floats, std::vector<double>{1.5})(4, 0, 0), 6.5);
}

}  // namespace
