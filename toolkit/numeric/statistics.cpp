#include "toolkit/numeric/statistics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace korvane_util {

namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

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

// Doubles as integers in the same order (-0 and +0 taking one place), for bisection over them.
std::int64_t order_key(double value) {
    const auto bits = std::bit_cast<std::int64_t>(value);
    return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
}

double from_order_key(std::int64_t key) {
    return std::bit_cast<double>(key < 0 ? std::numeric_limits<std::int64_t>::min() - key : key);
}

// The smallest value of bin `bin` or above (0 < bin < bins, lowest < highest). bin_of never
// decreases as the value grows, so a value lies in that bin or above exactly when it is at least
// this one: a comparison then stands for a division per value.
double bin_start(std::size_t bin, const PixelStatistics& statistics) {
    std::int64_t below = order_key(statistics.lowest);  // in bin 0
    std::int64_t at = order_key(statistics.highest);    // in the last bin
    auto distance = [&] { return static_cast<std::uint64_t>(at) - static_cast<std::uint64_t>(below); };
    while (distance() > 1) {
        const auto middle = static_cast<std::int64_t>(static_cast<std::uint64_t>(below) + distance() / 2);
        (bin_of(from_order_key(middle), statistics) >= bin ? at : below) = middle;
    }
    return from_order_key(at);
}

// Where each bin starts (bin_start), with -infinity before the first and +infinity after the
// last, so that the bin of a finite value is found from an estimate by comparisons alone.
std::vector<double> bin_starts(const PixelStatistics& statistics) {
    const std::size_t bins = statistics.counts.size();
    std::vector<double> starts(bins + 1);
    starts.front() = -std::numeric_limits<double>::infinity();
    starts.back() = std::numeric_limits<double>::infinity();
    for (std::size_t bin = 1; bin < bins; ++bin) starts[bin] = bin_start(bin, statistics);
    return starts;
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
    if (values.empty()) return kNotANumber;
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
    if (values.empty()) return kNotANumber;
    std::vector<double> copy(values.begin(), values.end());
    return interpolated_rank(copy, 0, rank_position(q, copy.size()));
}

PixelStatistics pixel_statistics(std::span<const double> values, std::size_t bins) {
    PixelStatistics statistics;
    const double* data = values.data();
    const auto n = static_cast<std::ptrdiff_t>(values.size());
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    std::size_t finite = 0;
    // Free of branches, so that the loop runs on vectors: a value that is not finite leaves both
    // bounds as they are.
#pragma omp parallel for simd schedule(static) reduction(min : lowest) reduction(max : highest) \
    reduction(+ : finite)
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const double v = data[i];
        const bool counted = std::isfinite(v);
        lowest = counted && v < lowest ? v : lowest;
        highest = counted && v > highest ? v : highest;
        finite += counted ? 1 : 0;
    }
    statistics.counts.assign(bins, 0);
    statistics.finite = finite;
    if (finite == 0) return statistics;
    statistics.lowest = lowest;
    statistics.highest = highest;
    if (highest == lowest) {
        statistics.counts[0] = finite;
        return statistics;
    }
    const std::vector<double> starts = bin_starts(statistics);
    const double per_unit = static_cast<double>(bins) / (highest - lowest);
    const double last = static_cast<double>(bins - 1);
#pragma omp parallel
    {
        std::vector<std::size_t> counts(bins, 0);  // this thread's share, added up at the end
#pragma omp for schedule(static) nowait
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            const double v = data[i];
            if (!std::isfinite(v)) continue;
            // The estimate is off by rounding only; the starts put it right.
            double estimate = (v - lowest) * per_unit;
            estimate = estimate > 0.0 ? std::min(estimate, last) : 0.0;
            auto bin = static_cast<std::size_t>(estimate);
            while (v < starts[bin]) --bin;
            while (v >= starts[bin + 1]) ++bin;
            ++counts[bin];
        }
#pragma omp critical(korvane_pixel_statistics)
        for (std::size_t b = 0; b < bins; ++b) statistics.counts[b] += counts[b];
    }
    return statistics;
}

double percentile(std::span<const double> values, const PixelStatistics& statistics, double q) {
    if (statistics.finite == 0) return kNotANumber;
    const double position = rank_position(q, statistics.finite);
    const auto rank = static_cast<std::size_t>(std::floor(position));
    std::size_t below = 0, bin = 0;
    while (below + statistics.counts[bin] <= rank) below += statistics.counts[bin++];
    const double start = bin == 0 ? statistics.lowest : bin_start(bin, statistics);
    const double highest = statistics.highest;
    std::vector<double> upper;
    upper.reserve(statistics.finite - below);
    const double* data = values.data();
    const auto n = static_cast<std::ptrdiff_t>(values.size());
    // Each thread gathers its share apart; the order in which the shares join does not change
    // which value has which rank.
#pragma omp parallel
    {
        std::vector<double> share;
#pragma omp for schedule(static) nowait
        for (std::ptrdiff_t i = 0; i < n; ++i)
            if (data[i] >= start && data[i] <= highest) share.push_back(data[i]);
#pragma omp critical(korvane_percentile_share)
        upper.insert(upper.end(), share.begin(), share.end());
    }
    return interpolated_rank(upper, below, position);
}

std::size_t first_largest(std::span<const double> values) {
    return static_cast<std::size_t>(std::max_element(values.begin(), values.end()) - values.begin());
}

double pairwise_sum(std::span<const double> values) {
    constexpr std::size_t kBlock = 128;
    const std::size_t n = values.size();
    if (n < 8) {
        double sum = 0.0;
        for (double v : values) sum += v;
        return sum;
    }
    if (n <= kBlock) {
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
    if (values.empty()) return kNotANumber;
    return pairwise_sum(values) / static_cast<double>(values.size());
}

double standard_deviation(std::span<const double> values) {
    if (values.empty()) return kNotANumber;
    const double m = mean(values);
    std::vector<double> squares(values.size());
    std::transform(values.begin(), values.end(), squares.begin(),
                   [m](double v) { return (v - m) * (v - m); });
    return std::sqrt(mean(squares));
}

}  // namespace korvane_util
