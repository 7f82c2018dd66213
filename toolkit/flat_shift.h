// Horizontal shifts of images, and the flat field shifted along the dispersion axis with its
// pixel-scale detail kept in place.
#pragma once

#include "toolkit/image.h"

namespace korvane_util {

// Every row shifted by `shift` columns, in place: the new value at column x is the row's linear
// interpolation at x - shift, and 0 where x - shift lies outside 0 .. width - 1. Returns image.
Image& horizontal_shift_one(Image& image, double shift);

// The flat with its smooth part (the flat smoothed by a Gaussian of `sigma` pixels; sigma <= 0:
// the flat itself) shifted by `shift` columns and its detail (flat / smooth part) left in place:
// shifted smooth part x detail. Where the smooth part is 0 the detail counts as 1, so with
// sigma 0 the result is exactly the flat shifted by `shift` columns.
Image compute_shifted_flat_memory(const Image& flat, double shift, double sigma);

}  // namespace korvane_util
