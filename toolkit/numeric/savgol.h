// Savitzky-Golay smoothing: each sample is replaced by the value of the least-squares polynomial
// fitted to the window around it. The ends are handled as scipy.signal.savgol_filter's "interp"
// mode does: the polynomial fitted to the first (last) window gives the first (last)
// window_length / 2 samples.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace korvane_util {

// Smoothed copy of `values`. An odd window is centred on its sample; an even window of 2h samples
// covers samples i - h + 1 to i + h and is evaluated at its middle, between samples i and i + 1
// (scipy's convention). Throws std::invalid_argument unless polyorder < window_length <= size.
std::vector<double> savgol_filter(std::span<const double> values, std::size_t window_length,
                                  int polyorder = 3);

}  // namespace korvane_util
