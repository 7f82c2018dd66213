// Display levels of an image: the grey ramp runs from the low level (black) to the high level
// (white). The automatic levels are the lowest pixel, raised to 0 when negative, and the 99th
// percentile of the pixels (linear interpolation between the two nearest ranks, position
// 0.99 (N - 1) in the sorted values). Pixels that are not finite take no part.
#pragma once

#include <span>

#include "toolkit/numeric/statistics.h"

struct DisplayLevels {
    double low = 0.0;
    double high = 1.0;
};

// The automatic levels of pixels whose statistics (pixel_statistics) are given.
DisplayLevels auto_levels(std::span<const double> pixels, const korvane_util::PixelStatistics& statistics);
