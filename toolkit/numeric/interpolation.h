// Interpolation of sampled data: linear (numpy.interp with 0 outside), bilinear sampling of an
// image region, and B-splines of order 0 to 3 with the usual prefilter (scipy.ndimage's
// spline_filter, shift and rotate with a constant 0 outside).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "toolkit/image.h"

namespace korvane_util {

// Linear interpolation of (x, y), x increasing, at every x_new; 0 outside [x.front(), x.back()].
std::vector<double> interp_linear(std::span<const double> x_new, std::span<const double> x,
                                  std::span<const double> y);

// Samples at 0, 1, ..., n - 1 (`stride` apart in memory) read at `position` by linear
// interpolation, with numpy.interp's arithmetic; 0 outside [0, n - 1].
template <class T>
inline double interp_linear_at(const T* samples, std::size_t n, std::size_t stride, double position) {
    if (n == 0 || !(position >= 0.0) || position > static_cast<double>(n - 1)) return 0.0;
    // Through a signed integer, which the position here is never below 0 for: the conversions of
    // unsigned ones cost tests of their own in every call.
    const auto whole = static_cast<std::int64_t>(position);
    const auto j = static_cast<std::size_t>(whole);
    const double a = static_cast<double>(samples[j * stride]);
    if (j + 1 >= n) return a;
    return (static_cast<double>(samples[(j + 1) * stride]) - a) * (position - static_cast<double>(whole)) + a;
}

// data shifted by `shift` samples (out[i] = data(i - shift)) with a spline of `order` 0..3,
// 0 outside, as scipy.ndimage.shift(mode="constant", cval=0, prefilter=True).
std::vector<double> spline_shift(std::span<const double> data, double shift, int order);
// The same along the row axis of an image: out(r, c) = image(r - shift, c).
Image spline_shift_rows(const Image& image, double shift, int order);
// Row r of spline_shift_rows for the orders that need no prefilter (0 and 1), read straight from
// `rows` x `columns` samples at `plane`; writes `columns` values to out.
template <class T>
void spline_shift_row(const T* plane, std::size_t rows, std::size_t columns, double shift, int order,
                      std::size_t r, double* out);

// A rectangle on an image: x along the columns, y along the rows, (x, y) its corner of smallest
// column and row (the lower-left corner as the editor shows an image), width and height in pixels.
struct ImageRegion {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// The image under a region, sampled on the region's own grid: trunc(height) rows by trunc(width)
// columns at (row y + j, column x + i), i and j from 0, interpolated bilinearly between the pixels,
// pixels outside the image counting as 0 (scipy.ndimage.map_coordinates, order 1, mode
// "grid-constant"). The first row of the result is the region's last row (largest y), the last row
// its first, as the region looks on screen.
Image sample_region(const Image& image, const ImageRegion& region);

// Image rotated by `angle_degrees` with a cubic spline (prefiltered), output enlarged to hold the
// whole rotated image, 0 outside, as scipy.ndimage.rotate(order=3, reshape=True, cval=0).
Image rotate_image(const Image& image, double angle_degrees);

}  // namespace korvane_util
