// Pieces of the 2D reduction that whole nights pass through without pinning them: the object
// sum's recentring (its direction, and the rounding of shifted integer images) and the zone
// check image's marks.
#include "engine/reduction_2d.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "toolkit/image.h"

namespace korvane {
namespace {

using korvane_util::Image;

// Two images of 6 rows x 2 columns whose value is 3 x row; where their traces lie is given apart.
template <class T>
korvane_util::Stack<T> ramp_pair() {
    korvane_util::Stack<T> stack(6, 2, 2);
    for (std::size_t k = 0; k < 2; ++k)
        for (std::size_t y = 0; y < 6; ++y)
            for (std::size_t x = 0; x < 2; ++x) stack(y, x, k) = static_cast<T>(3 * y);
    return stack;
}

TEST(ObjectSum, RecentringMovesEveryImageOntoTheFirstImagesRow) {
    // Traces on rows 2 and 4: the second image moves two rows up, row y taking its row y + 2.
    const std::vector<double> rows = {2.0, 4.0};
    const Image sum = object_sum(ramp_pair<double>(), rows, true);
    for (std::size_t y = 0; y < 4; ++y) EXPECT_DOUBLE_EQ(sum(y, 1), 3.0 * y + 3.0 * (y + 2)) << y;
    const Image plain = object_sum(ramp_pair<double>(), rows, false);
    for (std::size_t y = 0; y < 6; ++y) EXPECT_DOUBLE_EQ(plain(y, 0), 6.0 * y) << y;
}

TEST(ObjectSum, HalfRowShiftIsInterpolatedAndRoundedInIntegerImages) {
    // The second trace half a row lower: row y takes its values half a row further, 3 y + 1.5,
    // kept as they are in a float stack and rounded away from zero in an integer stack.
    const std::vector<double> rows = {2.0, 2.5};
    const Image floats = object_sum(ramp_pair<double>(), rows, true);
    const Image integers = object_sum(ramp_pair<std::int64_t>(), rows, true);
    for (std::size_t y = 0; y < 5; ++y) {
        EXPECT_DOUBLE_EQ(floats(y, 0), 6.0 * y + 1.5) << y;
        EXPECT_DOUBLE_EQ(integers(y, 0), 6.0 * y + 2.0) << y;
    }
}

// A 12-row image of 1s, trace row 6.6 (rows are taken whole, toward zero).
TEST(ZoneCheckImage, SkyRowsThenBinRowsOverTheSum) {
    const Image sum(12, 3, 1.0);
    // Sky rows 6.6 - 5 = 1.6, 6.6 - 2 = 4.6, 6.6 + 3 = 9.6 and 6.6 + 8 = 14.6 (outside the
    // image); the bin rows 6.6 -/+ 2 = 4.6 and 8.6 come last, over the sky row 4.
    const Image marked = zone_check_image(sum, 6.6, {5.0, 2.0, 3.0, 8.0}, 4);
    std::vector<double> column;
    for (std::size_t y = 0; y < marked.rows(); ++y) column.push_back(marked(y, 2));
    EXPECT_EQ(column, (std::vector<double>{1, 16383, 1, 1, 65535, 1, 1, 1, 65535, 16383, 1, 1}));
    EXPECT_EQ(sum(1, 2), 1.0);  // the sum itself is left as it was
}

TEST(ZoneCheckImage, AutomaticZonesMarkOnlyTheBin) {
    const Image marked = zone_check_image(Image(12, 1, 1.0), 6.0, {0.0}, 5);
    std::vector<double> column;
    for (std::size_t y = 0; y < marked.rows(); ++y) column.push_back(marked(y, 0));
    EXPECT_EQ(column, (std::vector<double>{1, 1, 1, 65535, 1, 1, 1, 1, 65535, 1, 1, 1}));
}

}  // namespace
}  // namespace korvane
