/*
 * Fits a degree-1 polynomial through four end samples with polyfit, then subtracts its polyval at
 * each x[j] from y[j]. x must be as long as y.
 */
#include "toolkit/numeric/edge_baseline.h"

#include <vector>

#include "toolkit/numeric/fitting.h"

namespace korvane_util {

void remove_edge_baseline(std::span<const double> x, std::span<double> y) {
    const std::size_t n = y.size();
    const double ends_x[] = {x[0], x[1], x[n - 2], x[n - 1]};
    const double ends_y[] = {y[0], y[1], y[n - 2], y[n - 1]};
    const std::vector<double> baseline = polyfit(ends_x, ends_y, 1);
    for (std::size_t j = 0; j < n; ++j) y[j] -= polyval(baseline, x[j]);
}

}  // namespace korvane_util
