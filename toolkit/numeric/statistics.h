// Order statistics and moments over plain arrays of doubles.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace korvane_util {

// Median; for an even count the mean of the two middle values. Empty input gives NaN.
double median(std::span<const double> values);
// Same, reordering `values` in place instead of copying (for hot loops with a reused buffer).
double median_inplace(std::span<double> values);

// Percentile q (0..100) with linear interpolation between closest ranks (numpy's default).
double percentile(std::span<const double> values, double q);

// What a histogram of the finite values tells about them, from one pass: NaN and infinities take
// no part. The bins are equal and cover lowest..highest (all in bin 0 when every value is equal).
struct PixelStatistics {
    double lowest = 0.0;
    double highest = 0.0;
    std::size_t finite = 0;           // finite values counted
    std::vector<std::size_t> counts;  // values per bin
};

PixelStatistics pixel_statistics(std::span<const double> values, std::size_t bins = 4096);

// Percentile q of the finite values, as percentile() gives it for them, by selection: the
// histogram of `statistics` (made from the same values) says which bin holds the rank, and only
// the values from that bin upwards are copied and partly ordered, so that a high percentile of a
// large image costs one pass and a small copy. NaN when no value is finite.
double percentile(std::span<const double> values, const PixelStatistics& statistics, double q);

// Index of the first largest value (numpy's argmax); 0 for an empty span.
std::size_t first_largest(std::span<const double> values);

// Sum in numpy's pairwise order (blocks of 8 partial sums, halves above 128 values), so that
// sums, means and normalised kernels agree with numpy to the last bit.
double pairwise_sum(std::span<const double> values);

double mean(std::span<const double> values);
// Population standard deviation (divisor N, as numpy.std).
double standard_deviation(std::span<const double> values);

}  // namespace korvane_util
