// Raw profiles: band sums and optimal extraction around the trace, lamp profiles from the sky
// bands or the trace band.
//
// Trace rows are one per image and may be real; row bounds are formed by truncation toward zero.
// Results are 64-bit floats; the band sums of an integer stack are whole numbers, exact.
// Orientation: images x columns for extract_spec and the optimal methods, columns x images for
// get_calib_lateral and get_calib_peak.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "toolkit/image.h"

namespace korvane_util {

// Column sums of rows y1 to y2 - 1 (an empty band, y1 >= y2, gives zeros).
template <class T>
std::vector<double> extract_spec_one(const Plane<T>& image, int y1, int y2);

// For each image, the column sums of rows int(p - int(w/2)) to int(p + int(w/2)) - 1.
// Result: images x columns.
template <class T>
Image extract_spec(const Stack<T>& stack, std::span<const double> rows, double bin_size);

// Simplified Horne extraction on D = pixel / 16 x gain, band of rows p - h to p + h (clipped to
// the image), spatial profile from the mean over 2m + 1 columns, variance
// read_noise^2 + max(D, 0). Result: images x columns, in the units of D.
template <class T>
Image extract_spec_opt_horne(const Stack<T>& stack, std::span<const double> rows, int half_height = 5,
                             double gain = 1.0, double read_noise = 10.0, int half_window = 5);

// The same, then one rejection pass: rows with |D - P S0| >= k sqrt(V) are left out of a second
// estimate made with the model variance read_noise^2 + max(P S0, 0).
template <class T>
Image extract_spec_opt_iter_cosmic(const Stack<T>& stack, std::span<const double> rows, int half_height = 5,
                                   double gain = 1.0, double read_noise = 10.0, int half_window = 5,
                                   double k = 5.0);

// For each image, column by column, (median of rows y1..y2-1 + median of rows y3..y4-1) / 2
// (absolute rows). Result: columns x images.
template <class T>
Image get_calib_lateral(const Stack<T>& stack, int y1, int y2, int y3, int y4);

// For each image, the band sums of extract_spec. Result: columns x images.
template <class T>
Image get_calib_peak(const Stack<T>& stack, std::span<const double> rows, double bin_size);

// Shared with the median sky: writes, for every column of image k, the mean of the medians of
// rows a..b-1 and c..d-1. Both bands must be non-empty and inside the image (check_band_rows).
template <class T>
void side_band_median(const Stack<T>& stack, std::size_t k, int a, int b, int c, int d,
                      std::span<double> out);

// Stops with "ERROR: ..." (status 1) unless rows first..end-1 of image number `image` (from 1)
// lie inside an image of `height` rows; an empty band (first >= end) passes only when
// `allow_empty`.
void check_band_rows(long first, long end, std::size_t height, std::size_t image, bool allow_empty);

// Stops with "ERROR: ..." (status 1) unless there is one trace row per image.
void check_trace_rows(std::span<const double> rows, std::size_t count);

}  // namespace korvane_util
