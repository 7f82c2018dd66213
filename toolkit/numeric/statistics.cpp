#include "toolkit/numeric/statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane_util {

namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// numpy's linear interpolation between two ranks: from the upper bound for t >= 0.5, which keeps
// the result inside [a, b] and matches numpy bit for bit.
double lerp(double a, double b, double t) {
    const double difference = b - a;
    return t >= 0.5 ? b - difference * (1.0 - t) : a + difference * t;
}

double rank_position(double q, std::size_t count) {
    return std::clamp(q / 100.0, 0.0, 1.0) * static_cast<double>(count - 1);
}

std::size_t bin_of(double value, const PixelStatistics& statistics) {
    const std::size_t bins = statistics.counts.size();
    const double span = statistics.highest - statistics.lowest;
    if (span <= 0.0) return 0;
    const auto bin = static_cast<std::size_t>((value - statistics.lowest) / span * static_cast<double>(bins));
    return std::min(bin, bins - 1);
}

// The value of rank `position` (fractional) among `values`, of which the first `offset` ranks
// are not present: selection of the lower rank, then the smallest value above it.
double interpolated_rank(std::vector<double>& values, std::size_t offset, double position) {
    const auto rank = static_cast<std::size_t>(std::floor(position));
    const auto nth = values.begin() + static_cast<std::ptrdiff_t>(rank - offset);
    std::nth_element(values.begin(), nth, values.end());
    const double lower = *nth;
    const double upper = nth + 1 == values.end() ? lower : *std::min_element(nth + 1, values.end());
    return lerp(lower, upper, position - static_cast<double>(rank));
}

}  // namespace

double median_inplace(std::span<double> values) {
    if (values.empty()) return not_a_number;
    const std::size_t half = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + half, values.end());
    const double upper = values[half];
    if (values.size() % 2 == 1) return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + half);
    return (lower + upper) / 2.0;
}

double median(std::span<const double> values) {
    std::vector<double> copy(values.begin(), values.end());
    return median_inplace(copy);
}

double percentile(std::span<const double> values, double q) {
    if (values.empty()) return not_a_number;
    std::vector<double> copy(values.begin(), values.end());
    return interpolated_rank(copy, 0, rank_position(q, copy.size()));
}

PixelStatistics pixel_statistics(std::span<const double> values, std::size_t bins) {
    PixelStatistics statistics;
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    for (double v : values) {
        if (!std::isfinite(v)) continue;
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        ++statistics.finite;
    }
    statistics.counts.assign(bins, 0);
    if (statistics.finite == 0) return statistics;
    statistics.lowest = lowest;
    statistics.highest = highest;
    for (double v : values)
        if (std::isfinite(v)) ++statistics.counts[bin_of(v, statistics)];
    return statistics;
}

double percentile(std::span<const double> values, const PixelStatistics& statistics, double q) {
    if (statistics.finite == 0) return not_a_number;
    const double position = rank_position(q, statistics.finite);
    const auto rank = static_cast<std::size_t>(std::floor(position));
    std::size_t below = 0, bin = 0;
    while (below + statistics.counts[bin] <= rank) below += statistics.counts[bin++];
    std::vector<double> upper;
    upper.reserve(statistics.finite - below);
    for (double v : values)
        if (std::isfinite(v) && bin_of(v, statistics) >= bin) upper.push_back(v);
    return interpolated_rank(upper, below, position);
}

std::size_t first_largest(std::span<const double> values) {
    return static_cast<std::size_t>(std::max_element(values.begin(), values.end()) - values.begin());
}

double pairwise_sum(std::span<const double> values) {
    constexpr std::size_t block = 128;
    const std::size_t n = values.size();
    if (n < 8) {
        double sum = 0.0;
        for (double v : values) sum += v;
        return sum;
    }
    if (n <= block) {
        double partial[8];
        std::copy_n(values.begin(), 8, partial);
        std::size_t i = 8;
        for (; i < n - n % 8; i += 8)
            for (std::size_t j = 0; j < 8; ++j) partial[j] += values[i + j];
        double sum = ((partial[0] + partial[1]) + (partial[2] + partial[3])) +
                     ((partial[4] + partial[5]) + (partial[6] + partial[7]));
        for (; i < n; ++i) sum += values[i];
        return sum;
    }
    std::size_t half = n / 2;
    half -= half % 8;
    return pairwise_sum(values.first(half)) + pairwise_sum(values.subspan(half));
}

double mean(std::span<const double> values) {
    if (values.empty()) return not_a_number;
    return pairwise_sum(values) / static_cast<double>(values.size());
}

double standard_deviation(std::span<const double> values) {
    if (values.empty()) return not_a_number;
    const double m = mean(values);
    std::vector<double> squares(values.size());
    std::transform(values.begin(), values.end(), squares.begin(),
                   [m](double v) { return (v - m) * (v - m); });
    return std::sqrt(mean(squares));
}

}  // namespace korvane_util
