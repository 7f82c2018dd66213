// The stack filters' choice of rows and filter from the kernel size, trace rows and sky zones,
// and results that do not depend on the number of threads.
#include "toolkit/stack_filters.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <random>

#include "toolkit/numeric/filters.h"

namespace {

using korvane_util::ImageStack;

// The tests index trace_rows by image number, so count must match its three entries.
constexpr std::size_t rows = 30, columns = 16, count = 3;

ImageStack noisy_stack() {
    // A fixed seed gives every run and every thread count the same values, each from 0 to 1000.
    std::mt19937 generator(17);
    std::uniform_int_distribution<int> value(0, 1000);
    ImageStack stack(rows, columns, count);
    for (auto& v : stack.values()) v = value(generator);
    return stack;
}

// Copies image k as a flat vector of plane_size values, so whole images compare with one
// EXPECT_EQ.
std::vector<std::int64_t> plane(const ImageStack& stack, std::size_t k) {
    return {stack.image(k), stack.image(k) + stack.plane_size()};
}

// Image k of `stack` with `filter` applied to a plane copy.
template <class Filter>
std::vector<std::int64_t> filtered_plane(const ImageStack& stack, std::size_t k, Filter filter) {
    // The filter runs on a copy, so the same original can serve several expected results.
    std::vector<std::int64_t> values = plane(stack, k);
    filter(values.data());
    return values;
}

// Each image k has its own trace row.
const std::vector<int> trace_rows = {12, 15, 14};
// The expected bands below use the offsets 9, 3, 4 and 10.5, the same numbers as these four
// entries.
const std::vector<double> sky = {9.0, 3.0, 4.0, 10.5};

TEST(StackFilters, PositiveSizeFiltersTheBandAroundEachTraceRow) {
    const ImageStack original = noisy_stack();
    ImageStack stack = original;
    korvane_util::call_img_median_filtering(stack, 3, trace_rows, sky);
    for (std::size_t k = 0; k < count; ++k) {
        // The band for a positive size runs from 9 rows below the trace row to 10.5 rows above it,
        // truncated. For image 0, row 12 gives rows 3 to 22, since 22.5 truncates to 22.
        const std::ptrdiff_t begin = trace_rows[k] - 9,
                             end = static_cast<std::ptrdiff_t>(trace_rows[k] + 10.5);
        EXPECT_EQ(
            plane(stack, k),
            filtered_plane(original, k,
                           [&](std::int64_t* p) {
                               korvane_util::median_filter(p, rows, columns, {begin, end, 0, columns}, 3);
                           }))
            << k;
    }
}

TEST(StackFilters, NegativeSizeFiltersSkyBandsThenOptimalMedianOnTheCentre) {
    const ImageStack original = noisy_stack();
    ImageStack stack = original;
    // A negative size is expected to filter with size 3 as well, but in two sky bands plus a
    // centre zone.
    korvane_util::call_img_median_filtering(stack, -3, trace_rows, sky);
    for (std::size_t k = 0; k < count; ++k) {
        const std::ptrdiff_t row = trace_rows[k];
        EXPECT_EQ(plane(stack, k),
                  filtered_plane(
                      original, k,
                      [&](std::int64_t* p) {
                          // For image 0 (row 12), the bands are rows 3 to 9 and 16 to 22. The
                          // optimal median then covers rows 9 to 16, between them.
                          korvane_util::median_filter(p, rows, columns, {row - 9, row - 3, 0, columns}, 3);
                          korvane_util::median_filter(p, rows, columns, {row + 4, row + 10, 0, columns}, 3);
                          // This runs after both sky bands, so it reads their filtered rows; the
                          // expected order must stay the same.
                          korvane_util::opt_median_filtering(p, rows, columns, 3, row - 3, row + 4);
                      }))
            << k;
    }
}

TEST(StackFilters, CalibrationBandIgnoresTheSignAndWholeImagesUseEveryRow) {
    const ImageStack original = noisy_stack();
    ImageStack negative = original, positive = original, whole = original;
    // The same band, 4 to 20, is expected from sizes -3 and 3, so only the magnitude counts.
    korvane_util::call_img_median_filtering2(negative, -3, 4, 20);
    korvane_util::call_img_median_filtering2(positive, 3, 4, 20);
    EXPECT_EQ(negative.values(), positive.values());
    EXPECT_EQ(plane(negative, 1), filtered_plane(original, 1, [](std::int64_t* p) {
                  korvane_util::median_filter(p, rows, columns, {4, 20, 0, columns}, 3);
              }));
    // With size -5 every row is filtered, from 0 to rows.
    korvane_util::call_img_median_filtering3(whole, -5);
    EXPECT_EQ(plane(whole, 2), filtered_plane(original, 2, [](std::int64_t* p) {
                  korvane_util::median_filter(p, rows, columns, {0, rows, 0, columns}, 5);
              }));
    ImageStack untouched = original;
    // Size 0 with no trace rows or sky zones, and sigma 0, must leave every value as it was.
    korvane_util::call_img_median_filtering(untouched, 0, {}, {});
    korvane_util::img_gaussian_filtering(untouched, 0.0);
    EXPECT_EQ(untouched.values(), original.values());
}

TEST(StackFilters, ResultsDoNotDependOnTheThreadCount) {
    const ImageStack original = noisy_stack();
    std::vector<std::vector<std::int64_t>> results;
    for (int threads : {1, 2, 3}) {
        // This sets the thread count for the parallel regions that follow. Each pass starts from a
        // fresh copy, so only the thread count differs between passes.
        omp_set_num_threads(threads);
        ImageStack stack = original;
        korvane_util::call_img_median_filtering(stack, -3, trace_rows, sky);
        korvane_util::img_gaussian_filtering(stack, 1.5);
        results.push_back(stack.values());
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

TEST(StackFilters, BandsBeyondTheImageAreClipped) {
    const ImageStack original = noisy_stack();
    ImageStack stack = original;
    // Rows near both edges, so the bands must be clipped at both ends.
    const std::vector<int> edge_rows = {2, 27, 15};
    korvane_util::call_img_median_filtering(stack, -3, edge_rows, sky);
    EXPECT_EQ(plane(stack, 0), filtered_plane(original, 0, [](std::int64_t* p) {
                  // For row 2, the lower sky band 2-9 to 2-3 clips to rows 0 to 0 and filters
                  // nothing.
                  korvane_util::median_filter(p, rows, columns, {0, 0, 0, columns}, 3);
                  korvane_util::median_filter(p, rows, columns, {6, 12, 0, columns}, 3);
                  // The centre zone 2-3 to 2+4 clips to rows 0 to 6.
                  korvane_util::opt_median_filtering(p, rows, columns, 3, 0, 6);
              }));
}

}  // namespace
