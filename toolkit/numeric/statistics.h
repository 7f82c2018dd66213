// Order statistics and moments over plain arrays of doubles.
#pragma once

#include <span>
#include <vector>

namespace korvane_util {

// Median; for an even count the mean of the two middle values. Empty input gives NaN.
double median(std::span<const double> values);
// Same, reordering `values` in place instead of copying (for hot loops with a reused buffer).
double median_inplace(std::span<double> values);

// Percentile q (0..100) with linear interpolation between closest ranks (numpy's default).
double percentile(std::span<const double> values, double q);

// Sum in numpy's pairwise order (blocks of 8 partial sums, halves above 128 values), so that
// sums, means and normalised kernels agree with numpy to the last bit.
double pairwise_sum(std::span<const double> values);

double mean(std::span<const double> values);
// Population standard deviation (divisor N, as numpy.std).
double standard_deviation(std::span<const double> values);

}  // namespace korvane_util
