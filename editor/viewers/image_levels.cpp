#include "editor/viewers/image_levels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/viewers/image_view.h"

namespace {

std::size_t bin_of(double value, const PixelStatistics& statistics) {
    const std::size_t bins = statistics.counts.size();
    const double span = statistics.highest - statistics.lowest;
    if (span <= 0.0) return 0;
    const auto bin = static_cast<std::size_t>((value - statistics.lowest) / span * static_cast<double>(bins));
    return std::min(bin, bins - 1);
}

}  // namespace

PixelStatistics pixel_statistics(std::span<const double> pixels, std::size_t bins) {
    PixelStatistics statistics;
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    for (double v : pixels) {
        if (!std::isfinite(v)) continue;
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        ++statistics.finite;
    }
    statistics.counts.assign(bins, 0);
    if (statistics.finite == 0) return statistics;
    statistics.lowest = lowest;
    statistics.highest = highest;
    for (double v : pixels)
        if (std::isfinite(v)) ++statistics.counts[bin_of(v, statistics)];
    return statistics;
}

double pixel_percentile(std::span<const double> pixels, const PixelStatistics& statistics, double q) {
    if (statistics.finite == 0) return std::numeric_limits<double>::quiet_NaN();
    const double position = std::clamp(q / 100.0, 0.0, 1.0) * static_cast<double>(statistics.finite - 1);
    const auto rank = static_cast<std::size_t>(std::floor(position));
    std::size_t below = 0, bin = 0;
    while (below + statistics.counts[bin] <= rank) below += statistics.counts[bin++];

    std::vector<double> upper;
    upper.reserve(statistics.finite - below);
    for (double v : pixels)
        if (std::isfinite(v) && bin_of(v, statistics) >= bin) upper.push_back(v);
    const auto nth = upper.begin() + static_cast<std::ptrdiff_t>(rank - below);
    std::nth_element(upper.begin(), nth, upper.end());
    const double lower_value = *nth;
    const double upper_value = nth + 1 == upper.end() ? lower_value : *std::min_element(nth + 1, upper.end());
    return lower_value + (upper_value - lower_value) * (position - static_cast<double>(rank));
}

DisplayLevels auto_levels(std::span<const double> pixels, const PixelStatistics& statistics) {
    if (statistics.finite == 0) return {};
    return {std::max(statistics.lowest, 0.0), pixel_percentile(pixels, statistics, 99.0)};
}

void set_auto_levels(ImageView& image_view) {
    const korvane_util::Image* image = image_view.image();
    if (image == nullptr) return;
    image_view.set_levels(auto_levels(image->values(), image_view.statistics()));
}
