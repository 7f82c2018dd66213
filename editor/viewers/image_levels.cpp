/*
 * Picks automatic levels from statistics computed beforehand; with no finite pixel, the default
 * levels 0 to 1 are returned.
 */
#include "editor/viewers/image_levels.h"

#include <algorithm>

namespace {
constexpr double kHighLevelPercentile = 99.0;
}

DisplayLevels auto_levels(std::span<const double> pixels, const korvane_util::PixelStatistics& statistics) {
    if (statistics.finite == 0) return {};
    return {std::max(statistics.lowest, 0.0),
            korvane_util::percentile(pixels, statistics, kHighLevelPercentile)};
}
