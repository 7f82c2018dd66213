/*
 * Builds comparator networks that put chosen ranks of n values at their sorted positions, then
 * runs them over many small arrays at once. odd_even_merge_sort lists a full sorting network in
 * execution order. The constructor prunes it to the comparators the requested ranks depend on, and
 * apply runs the kept comparators in order over width values of two lanes. lane_medians reads only
 * the lanes that median_network puts in place, so it must follow apply with a network built for
 * the same n.
 */
#include "toolkit/numeric/selection_network.h"

#include <algorithm>

namespace korvane_util {

namespace {

// Batcher's odd-even merge sort over n elements; comparators reaching beyond n are dropped,
// which keeps the network valid (those positions would hold +infinity and never move).
std::vector<std::pair<std::uint32_t, std::uint32_t>> odd_even_merge_sort(std::size_t n) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> comparators;
    for (std::size_t p = 1; p < n; p <<= 1)
        for (std::size_t k = p; k >= 1; k >>= 1)
            for (std::size_t j = k % p; j + k < n; j += 2 * k)
                for (std::size_t i = 0; i < k && i + j + k < n; ++i)
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p))
                        comparators.emplace_back(static_cast<std::uint32_t>(i + j),
                                                 static_cast<std::uint32_t>(i + j + k));
    return comparators;
}

}  // namespace

SelectionNetwork::SelectionNetwork(std::size_t n, std::span<const std::size_t> ranks) {
    const auto all = odd_even_merge_sort(n);
    std::vector<bool> needed(n, false);
    for (std::size_t rank : ranks) needed[rank] = true;
    std::vector<bool> kept(all.size(), false);
    // Walks backwards: a comparator matters when it writes a position whose final value is needed.
    // Once kept, its partner position feeds that value, so the partner becomes needed for all
    // earlier comparators. Every rank must be below n, since it indexes needed directly.
    for (std::size_t c = all.size(); c-- > 0;) {
        const auto [low, high] = all[c];
        if (needed[low] || needed[high]) kept[c] = needed[low] = needed[high] = true;
    }
    // The kept comparators stay in their original order, because the network's result depends on
    // the order in which they run.
    for (std::size_t c = 0; c < all.size(); ++c)
        if (kept[c]) comparators_.push_back(all[c]);
}

namespace {

using Comparators = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

template <class T>
[[gnu::always_inline]] inline void apply_comparators(const Comparators& comparators, T* lanes,
                                                     std::size_t stride, std::size_t width) {
    for (const auto& [low, high] : comparators) {
        T* a = lanes + low * stride;
        T* b = lanes + high * stride;
        for (std::size_t x = 0; x < width; ++x) {
            const T small = std::min(a[x], b[x]);
            const T large = std::max(a[x], b[x]);
            a[x] = small;
            b[x] = large;
        }
    }
}

// Built as well for processors with wider vector units and chosen when the program starts; min
// and max give the same values whatever the width.
[[gnu::target_clones("avx2", "default")]] void apply_doubles(const Comparators& comparators, double* lanes,
                                                             std::size_t stride, std::size_t width) {
    apply_comparators(comparators, lanes, stride, width);
}

[[gnu::target_clones("avx2", "default")]] void apply_floats(const Comparators& comparators, float* lanes,
                                                            std::size_t stride, std::size_t width) {
    apply_comparators(comparators, lanes, stride, width);
}

}  // namespace

void SelectionNetwork::apply(double* lanes, std::size_t stride, std::size_t width) const {
    apply_doubles(comparators_, lanes, stride, width);
}

void SelectionNetwork::apply(float* lanes, std::size_t stride, std::size_t width) const {
    apply_floats(comparators_, lanes, stride, width);
}

SelectionNetwork median_network(std::size_t n) {
    const std::size_t half = n / 2;
    // Odd n needs only the middle rank, for example rank 2 of 5. Even n needs both middles, for
    // example ranks 1 and 2 of 4.
    if (n % 2 == 1) return SelectionNetwork(n, std::vector<std::size_t>{half});
    return SelectionNetwork(n, std::vector<std::size_t>{half - 1, half});
}

void lane_medians(const double* lanes, std::size_t stride, std::size_t n, std::size_t width, double* out) {
    // Lane n / 2 is the median for odd n and the upper middle for even n. For n = 4 the result is
    // the mean of lanes 1 and 2.
    const double* upper = lanes + (n / 2) * stride;
    if (n % 2 == 1) {
        std::copy_n(upper, width, out);
        return;
    }
    const double* lower = upper - stride;
    for (std::size_t x = 0; x < width; ++x) out[x] = (lower[x] + upper[x]) / 2.0;
}

}  // namespace korvane_util
