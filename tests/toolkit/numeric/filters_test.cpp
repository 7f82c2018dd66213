// The median filter's fast paths (sorted columns for 3 x 3, float networks for exact values)
// against a plain window sort, on values with many ties, values that floats cannot hold exactly,
// and planes where only some rows can be held as floats.
#include "toolkit/numeric/filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using korvane_util::Image;
using korvane_util::mirror_index;
using korvane_util::PlaneRegion;

// The element of rank size^2 / 2 of each window of the region, the region's edges mirrored.
Image window_sort_median(const Image& image, const PlaneRegion& region, int size) {
    Image out = image;
    const std::ptrdiff_t height = region.row_end - region.row_begin;
    const std::ptrdiff_t width = region.column_end - region.column_begin;
    std::vector<double> window;
    for (std::ptrdiff_t r = 0; r < height; ++r)
        for (std::ptrdiff_t c = 0; c < width; ++c) {
            window.clear();
            for (int dr = 0; dr < size; ++dr)
                for (int dc = 0; dc < size; ++dc)
                    window.push_back(image(region.row_begin + mirror_index(r + dr - size / 2, height),
                                           region.column_begin + mirror_index(c + dc - size / 2, width)));
            std::nth_element(window.begin(), window.begin() + window.size() / 2, window.end());
            out(region.row_begin + r, region.column_begin + c) = window[window.size() / 2];
        }
    return out;
}

enum class Values { FewLevels, NotFloats, SomeRowsNotFloats };

Image random_image(Values kind, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> level(0, 4);
    std::uniform_real_distribution<double> real(-50.0, 50.0);
    Image image(23, 37);
    for (std::size_t r = 0; r < image.rows(); ++r)
        for (std::size_t c = 0; c < image.columns(); ++c) {
            const bool exact = kind == Values::FewLevels || (kind == Values::SomeRowsNotFloats && r % 5 != 2);
            image(r, c) = exact ? level(generator) * 1000.0 : real(generator) + 1e-9;
        }
    return image;
}

TEST(MedianFilter, FastPathsGiveTheWindowSortMedian) {
    const std::vector<PlaneRegion> regions = {{0, 23, 0, 37}, {4, 15, 3, 30}, {10, 12, 0, 37}};
    for (Values kind : {Values::FewLevels, Values::NotFloats, Values::SomeRowsNotFloats})
        for (int size : {3, 4, 5})
            for (const PlaneRegion& region : regions) {
                const Image original = random_image(kind, 5 + size);
                Image filtered = original;
                korvane_util::median_filter(filtered, region, size);
                EXPECT_EQ(filtered.values(), window_sort_median(original, region, size).values())
                    << "values " << static_cast<int>(kind) << " size " << size << " rows " << region.row_begin
                    << ".." << region.row_end;
            }
}

}  // namespace
