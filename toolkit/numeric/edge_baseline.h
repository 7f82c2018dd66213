// The continuum under a line measured in a window: the least-squares straight line through the
// window's first two and last two samples.
#pragma once

#include <span>

namespace korvane_util {

// Subtracts that line from y (changed in place); x holds the samples' positions. Needs four
// samples.
void remove_edge_baseline(std::span<const double> x, std::span<double> y);

}  // namespace korvane_util
