// Horizontal shifts with linear interpolation and zero fill, and the shifted flat.
#include "toolkit/flat_shift.h"

#include <gtest/gtest.h>

namespace {

using korvane_util::Image;

Image two_rows() {
    Image image(2, 4);
    image.values() = {1.0, 2.0, 4.0, 8.0, 10.0, 20.0, 30.0, 40.0};
    return image;
}

TEST(FlatShift, RowsShiftByLinearInterpolationWithZeroOutside) {
    Image image = two_rows();
    korvane_util::horizontal_shift_one(image, 0.5);
    EXPECT_EQ(image.values(), (std::vector<double>{0.0, 1.5, 3.0, 6.0, 0.0, 15.0, 25.0, 35.0}));
    image = two_rows();
    korvane_util::horizontal_shift_one(image, -2.0);
    EXPECT_EQ(image.values(), (std::vector<double>{4.0, 8.0, 0.0, 0.0, 30.0, 40.0, 0.0, 0.0}));
}

TEST(FlatShift, WithoutSmoothingTheFlatIsShiftedExactly) {
    Image flat = two_rows();
    flat(0, 1) = 0.0;  // a zero smooth part: detail 1
    Image expected = flat;
    korvane_util::horizontal_shift_one(expected, 1.0);
    EXPECT_EQ(korvane_util::compute_shifted_flat_memory(flat, 1.0, 0.0).values(), expected.values());
}

TEST(FlatShift, SmoothingKeepsThePixelDetailInPlace) {
    Image flat(5, 40, 100.0);
    flat(2, 20) = 150.0;  // a dusty pixel stays at its column, the smooth level moves
    const Image shifted = korvane_util::compute_shifted_flat_memory(flat, 3.0, 1.0);
    EXPECT_GT(shifted(2, 20), 130.0);  // 150 over a smooth part of about 108, times about 100
    EXPECT_GT(shifted(2, 23), 105.0);  // the smooth bump moved by 3 columns
    EXPECT_NEAR(shifted(2, 10), 100.0, 1e-9);
    EXPECT_EQ(shifted(2, 0), 0.0);
}

}  // namespace
