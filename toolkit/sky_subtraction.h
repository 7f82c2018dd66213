// Sky background removal around the trace of every image of a stack.
//
// Trace rows are one per image and may be real; every row bound is formed by truncation toward
// zero. Sky zones are the four non-negative offsets [y1, y2, y3, y4] from the trace row p: the
// lower band lies from p - y1 to p - y2, the upper one from p + y3 to p + y4.
#pragma once

#include <span>

#include "toolkit/image.h"

namespace korvane_util {

// Median sky: for every column, sky = (median of rows a..b-1 + median of rows c..d-1) / 2 with
// a = int(p - int(y1)), b = int(p - int(y2)), c = int(p + int(y3)), d = int(p + int(y4)),
// subtracted from the whole column. Changes `stack` in place (an integer stack keeps the values
// truncated toward zero) and returns it. A band that is empty or leaves the image stops with
// "ERROR: ..." (status 1) before anything is changed.
ImageStack& subsky_quick(ImageStack& stack, std::span<const double> rows, std::span<const double> zones);
FloatStack& subsky_quick(FloatStack& stack, std::span<const double> rows, std::span<const double> zones);

// Legendre sky of `order`: for every column, the least-squares Legendre series (in the
// normalised row u = (y - H/2) / (H/2)) through rows a..b and c..d (both ends included, each
// bound clamped to 0..H-1, a row in both bands counted twice), subtracted from the whole column.
// One pseudo-inverse per image serves all its columns. Returns a new float stack; the input is
// not changed.
FloatStack subsky_vectorized(const ImageStack& stack, std::span<const double> rows,
                             std::span<const double> zones, int order);
FloatStack subsky_vectorized(const FloatStack& stack, std::span<const double> rows,
                             std::span<const double> zones, int order);

}  // namespace korvane_util
