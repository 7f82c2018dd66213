// Display levels of an image: the grey ramp runs from the low level (black) to the high level
// (white). The automatic levels are the lowest pixel, raised to 0 when negative, and the 99th
// percentile of the pixels (linear interpolation between the two nearest ranks, position
// 0.99 (N - 1) in the sorted values). Pixels that are not finite take no part.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

class ImageView;

struct DisplayLevels {
    double low = 0.0;
    double high = 1.0;
};

// What the levels panel and the automatic levels need of the pixels, from one pass over them.
struct PixelStatistics {
    double lowest = 0.0;
    double highest = 0.0;
    std::size_t finite = 0;           // finite pixels counted
    std::vector<std::size_t> counts;  // histogram of the finite pixels, equal bins lowest..highest
};

PixelStatistics pixel_statistics(std::span<const double> pixels, std::size_t bins = 4096);

// Percentile q (0..100) of the finite pixels by selection: the histogram of `statistics` says
// which bin holds the rank, and only the pixels from that bin upwards are partly ordered.
double pixel_percentile(std::span<const double> pixels, const PixelStatistics& statistics, double q);

DisplayLevels auto_levels(std::span<const double> pixels, const PixelStatistics& statistics);

// The automatic levels of the view's current image, given to its image and its levels panel.
// A view without an image is left as it is.
void set_auto_levels(ImageView& image_view);
