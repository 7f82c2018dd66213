// Median and Legendre sky: the rows each one uses, integer truncation, exact removal of a
// parabolic background, clamping at the image edge and the refusal of bands outside the image.
#include "toolkit/sky_subtraction.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <random>
#include <string>

#include "tests/support/capture.h"

namespace {

using korvane_util::FloatStack;
using korvane_util::ImageStack;

const std::vector<double> zones{20, 10, 10, 20};

// Every pixel of row r holds r (plus `column_step` x column), so a median names its rows.
template <class T>
korvane_util::Stack<T> row_index_stack(std::size_t rows, std::size_t columns, std::size_t count,
                                       double column_step = 0.0) {
    korvane_util::Stack<T> stack(rows, columns, count);
    for (std::size_t k = 0; k < count; ++k)
        for (std::size_t y = 0; y < rows; ++y)
            for (std::size_t x = 0; x < columns; ++x)
                stack(y, x, k) =
                    static_cast<T>(static_cast<double>(y) + column_step * static_cast<double>(x));
    return stack;
}

TEST(SubskyQuick, UsesRowsEightyToEightyNineAndHundredTenToHundredNineteen) {
    // Medians 84.5 and 114.5: sky 99.5 in every column.
    FloatStack stack = row_index_stack<double>(200, 4, 1);
    const std::vector<double> rows{100.0};
    korvane_util::subsky_quick(stack, rows, zones);
    for (std::size_t y : {0u, 100u, 199u})
        for (std::size_t x = 0; x < 4; ++x) EXPECT_DOUBLE_EQ(stack(y, x, 0), static_cast<double>(y) - 99.5);
}

TEST(SubskyQuick, IntegerStackTruncatesTowardZeroPerImageAndColumn) {
    ImageStack stack = row_index_stack<std::int64_t>(200, 3, 2, 1000.0);
    const std::vector<double> rows{100.0, 101.6};  // second image: bands 81..90 and 111..120, sky 100.5
    korvane_util::subsky_quick(stack, rows, zones);
    EXPECT_EQ(stack(0, 0, 0), -99);  // 0 - 99.5
    EXPECT_EQ(stack(100, 2, 0), 0);  // 2100 - 2099.5
    EXPECT_EQ(stack(150, 1, 0), 50);
    EXPECT_EQ(stack(0, 0, 1), -100);  // 0 - 100.5
    EXPECT_EQ(stack(102, 1, 1), 1);
}

TEST(SubskyQuick, RefusesBandsOutsideTheImageWithoutChangingIt) {
    FloatStack stack = row_index_stack<double>(120, 2, 1);
    const FloatStack before = stack;
    korvane_test::expect_error_stop(
        [&] { korvane_util::subsky_quick(stack, std::vector<double>{10.0}, zones); });
    korvane_test::expect_error_stop(
        [&] { korvane_util::subsky_quick(stack, std::vector<double>{110.0}, zones); });
    EXPECT_EQ(stack.values(), before.values());
    korvane_test::expect_error_stop([&] {
        korvane_util::subsky_quick(stack, std::vector<double>{60.0, 60.0}, zones);
    });
    korvane_test::expect_error_stop([&] {
        korvane_util::subsky_quick(stack, std::vector<double>{60.0}, std::vector<double>{20, 10});
    });
}

// Background a + b y + c y^2 in every column (different per column) plus a trace confined to
// rows 95..105, on an integer stack: an order-2 Legendre fit removes the background exactly.
TEST(SubskyVectorized, RemovesAParabolicBackgroundExactlyAndKeepsTheTrace) {
    const std::size_t height = 200, width = 5;
    const auto trace = [](std::size_t y) {
        return y >= 95 && y <= 105 ? 500.0 - 4.0 * std::abs(100.0 - y) : 0.0;
    };
    ImageStack stack(height, width, 1);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const std::int64_t u = static_cast<std::int64_t>(y);
            stack(y, x, 0) = 3000 + 10 * static_cast<std::int64_t>(x) - 4 * u + 3 * u * u +
                             static_cast<std::int64_t>(trace(y));
        }
    stack.header(0).set("OBJECT", std::string("sky"));
    const FloatStack result = korvane_util::subsky_vectorized(stack, std::vector<double>{100.0}, zones, 2);
    ASSERT_EQ(result.rows(), height);
    EXPECT_EQ(result.header(0).get_text("OBJECT"), "sky");
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) EXPECT_NEAR(result(y, x, 0), trace(y), 1e-6) << y << "," << x;
    EXPECT_EQ(stack(100, 0, 0), 3000 - 400 + 30000 + 500);  // input untouched
}

TEST(SubskyVectorized, ClampsZonesPastTheFirstRow) {
    // Trace at row 5: the lower band -15..-5 becomes row 0 alone; rows 0 and 15..30 are fitted.
    FloatStack stack(40, 2, 1);
    for (std::size_t y = 0; y < 40; ++y)
        for (std::size_t x = 0; x < 2; ++x) stack(y, x, 0) = 7.0 + 0.5 * y;
    const FloatStack result = korvane_util::subsky_vectorized(stack, std::vector<double>{5.0}, zones, 2);
    for (std::size_t y = 0; y < 40; ++y) EXPECT_NEAR(result(y, 1, 0), 0.0, 1e-9) << y;
}

TEST(SubskyVectorized, SameResultWhateverTheThreadCount) {
    std::mt19937 generator(3);
    std::normal_distribution<double> noise(500.0, 40.0);
    FloatStack stack(150, 64, 2);
    for (double& v : stack.values()) v = noise(generator);
    const std::vector<double> rows{70.0, 72.4};
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const FloatStack one = korvane_util::subsky_vectorized(stack, rows, zones, 2);
    FloatStack quick_one = stack;
    korvane_util::subsky_quick(quick_one, rows, zones);
    omp_set_num_threads(4);
    const FloatStack four = korvane_util::subsky_vectorized(stack, rows, zones, 2);
    FloatStack quick_four = stack;
    korvane_util::subsky_quick(quick_four, rows, zones);
    omp_set_num_threads(threads);
    EXPECT_EQ(one.values(), four.values());
    EXPECT_EQ(quick_one.values(), quick_four.values());
}

}  // namespace
