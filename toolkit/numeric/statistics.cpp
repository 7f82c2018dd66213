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
    std::vector<double> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    const double index = std::clamp(q / 100.0, 0.0, 1.0) * static_cast<double>(sorted.size() - 1);
    const auto lower = static_cast<std::size_t>(std::floor(index));
    const std::size_t upper = std::min(lower + 1, sorted.size() - 1);
    return lerp(sorted[lower], sorted[upper], index - static_cast<double>(lower));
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
