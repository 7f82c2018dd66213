// Peak detection in a sampled signal, as scipy.signal.find_peaks with the height, distance and
// prominence criteria.
//
// A peak is a sample (or a flat run of equal samples) higher than both neighbours; a flat top
// counts once, at its middle sample (the left one of two middles); the first and last samples are
// never peaks. The criteria are applied in this order: minimum height; minimum distance (peaks
// taken from the highest down, every lower peak closer than `distance` samples to a kept one is
// dropped; between equal heights the later peak goes first); minimum topographic prominence.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace korvane_util {

struct PeakCriteria {
    std::optional<double> height{};      // minimum value at the peak
    std::optional<double> distance{};    // minimum distance in samples (>= 1), rounded up
    std::optional<double> prominence{};  // minimum prominence
};

struct Peaks {
    std::vector<std::size_t> positions;  // increasing sample indices
    std::vector<double> prominences;     // one per position
};

// Peak prominence: its height above the higher of the two lowest samples reached on each side
// before a higher sample or the signal's end.
double peak_prominence(std::span<const double> signal, std::size_t peak);

Peaks find_peaks(std::span<const double> signal, const PeakCriteria& criteria = {});

}  // namespace korvane_util
