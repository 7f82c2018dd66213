// Comparator networks that order many small arrays at once. The arrays are stored as lanes: lane
// j holds element j of every array, so one comparator is a min/max over two contiguous runs and
// a whole window set is ordered by branch-free loops the compiler vectorises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace korvane_util {

class SelectionNetwork {
public:
    // Network over n elements after which the elements of the given ranks (0-based, ascending
    // order) stand at their sorted positions: Batcher's odd-even merge sort, keeping only the
    // comparators that those positions depend on.
    SelectionNetwork(std::size_t n, std::span<const std::size_t> ranks);

    // Applies the network to n lanes of `width` values, lane j starting at lanes + j * stride.
    void apply(double* lanes, std::size_t stride, std::size_t width) const;
    // The same on floats, twice as many values per vector instruction.
    void apply(float* lanes, std::size_t stride, std::size_t width) const;

private:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> comparators_;
};

// Network placing the median ranks of n elements: n / 2, and n / 2 - 1 as well for even n.
SelectionNetwork median_network(std::size_t n);

// Medians of n lanes ordered by median_network(n): lane n / 2 for odd n, the mean of lanes
// n / 2 - 1 and n / 2 for even n. Writes `width` values to out.
void lane_medians(const double* lanes, std::size_t stride, std::size_t n, std::size_t width, double* out);

}  // namespace korvane_util
