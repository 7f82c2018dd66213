/*
 * Finds the peaks of a sampled signal and filters them. local_maxima lists candidate peaks in
 * increasing index order, treating a flat top as one peak. find_peaks then drops peaks below the
 * height, thins them with keep_distant, and keeps those whose peak_prominence is at least the
 * minimum. Each step keeps the increasing order, and keep_distant's neighbour scans rely on it.
 */
#include "toolkit/numeric/peaks.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace korvane_util {

namespace {

std::vector<std::size_t> local_maxima(std::span<const double> x) {
    std::vector<std::size_t> maxima;
    if (x.size() < 3) return maxima;
    const std::size_t last = x.size() - 1;
    for (std::size_t i = 1; i < last; ++i) {
        // Only a rise into sample i can start a peak; a NaN neighbour fails the comparison and
        // starts none.
        if (!(x[i - 1] < x[i])) continue;
        std::size_t ahead = i + 1;
        while (ahead < last && x[ahead] == x[i]) ++ahead;
        // The flat run stops at the first different sample or at the last sample, so a run that
        // reaches the end is a peak only if the last sample is lower. For 0,2,2,1 the run is 1..2
        // and ahead is 3, giving a peak at (1+3-1)/2 = 1.
        if (x[ahead] < x[i]) {
            maxima.push_back((i + ahead - 1) / 2);
            // Resumes past x[ahead]: it is lower than the sample before it, so it cannot start a
            // rise.
            i = ahead;
        }
    }
    return maxima;
}

std::vector<std::size_t> keep_distant(std::span<const double> x, const std::vector<std::size_t>& peaks,
                                      double distance) {
    if (!(distance >= 1.0)) throw std::invalid_argument("find_peaks: distance must be at least 1");
    // A distance of 2.5 gives 3, so peaks 2 apart conflict and peaks 3 apart do not.
    const auto spacing = static_cast<std::size_t>(std::ceil(distance));
    std::vector<std::size_t> order(peaks.size());
    std::iota(order.begin(), order.end(), 0);
    // Highest first; a later peak before an earlier one of the same height.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return x[peaks[a]] < x[peaks[b]]; });
    std::vector<bool> keep(peaks.size(), true);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const std::size_t k = *it;
        if (!keep[k]) continue;
        // peaks is increasing, so each scan stops at the first peak that is at least spacing away.
        for (std::size_t j = k; j-- > 0 && peaks[k] - peaks[j] < spacing;) keep[j] = false;
        for (std::size_t j = k + 1; j < peaks.size() && peaks[j] - peaks[k] < spacing; ++j) keep[j] = false;
    }
    std::vector<std::size_t> kept;
    for (std::size_t k = 0; k < peaks.size(); ++k)
        if (keep[k]) kept.push_back(peaks[k]);
    return kept;
}

}  // namespace

double peak_prominence(std::span<const double> x, std::size_t peak) {
    const double top = x[peak];
    double left_min = top;
    // Starting at peak + 1 makes the post-decrement visit the peak first. A side with nothing
    // lower keeps top, which makes the prominence 0. For 1,3,0,5 and peak 1, the left minimum is 1
    // and the right is 0 (the 5 stops the scan), so the prominence is 3-1 = 2.
    for (std::size_t i = peak + 1; i-- > 0 && x[i] <= top;) left_min = std::min(left_min, x[i]);
    double right_min = top;
    for (std::size_t i = peak; i < x.size() && x[i] <= top; ++i) right_min = std::min(right_min, x[i]);
    return top - std::max(left_min, right_min);
}

Peaks find_peaks(std::span<const double> signal, const PeakCriteria& criteria) {
    std::vector<std::size_t> peaks = local_maxima(signal);
    if (criteria.height)
        std::erase_if(peaks, [&](std::size_t p) { return !(signal[p] >= *criteria.height); });
    if (criteria.distance) peaks = keep_distant(signal, peaks, *criteria.distance);
    Peaks result;
    for (std::size_t p : peaks) {
        const double prominence = peak_prominence(signal, p);
        if (criteria.prominence && !(prominence >= *criteria.prominence)) continue;
        result.positions.push_back(p);
        result.prominences.push_back(prominence);
    }
    return result;
}

}  // namespace korvane_util
