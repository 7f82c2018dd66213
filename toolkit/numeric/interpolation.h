// Interpolation of sampled data: linear (numpy.interp with 0 outside) and B-splines of order 0
// to 3 with the usual prefilter (scipy.ndimage's spline_filter, shift and rotate with a constant
// 0 outside).
#pragma once

#include <span>
#include <vector>

#include "toolkit/image.h"

namespace korvane_util {

// Linear interpolation of (x, y), x increasing, at every x_new; 0 outside [x.front(), x.back()].
std::vector<double> interp_linear(std::span<const double> x_new, std::span<const double> x,
                                  std::span<const double> y);

// data shifted by `shift` samples (out[i] = data(i - shift)) with a spline of `order` 0..3,
// 0 outside, as scipy.ndimage.shift(mode="constant", cval=0, prefilter=True).
std::vector<double> spline_shift(std::span<const double> data, double shift, int order);

// Image rotated by `angle_degrees` with a cubic spline (prefiltered), output enlarged to hold the
// whole rotated image, 0 outside, as scipy.ndimage.rotate(order=3, reshape=True, cval=0).
Image rotate_image(const Image& image, double angle_degrees);

}  // namespace korvane_util
