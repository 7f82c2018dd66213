// Filters the engine applies to whole image stacks (median, optimal median, Gaussian) and the
// Gaussian smoothing of profiles. The stack functions work in place on every image, in parallel
// over the images, store their results truncated toward zero, and return the stack.
#pragma once

#include <span>
#include <vector>

#include "toolkit/image.h"

namespace korvane_util {

// Median filtering of each image around its trace row (row, from `rows`, one per image) with
// sky = SkyZones [y1, y2, y3, y4]. size > 0: rows int(row - y1) .. int(row + y4) - 1 filtered
// size x size as a band of their own. size < 0, s = -size: the sky bands int(row - y1) ..
// int(row - y2) - 1 and int(row + y3) .. int(row + y4) - 1 filtered s x s, then the optimal
// median of size s over the centre rows int(row - y2) .. int(row + y3) - 1. size 0: nothing.
// Band rows outside the image are left out.
ImageStack& call_img_median_filtering(ImageStack& stack, int size, std::span<const int> rows,
                                      std::span<const double> sky);

// Rows y1 .. y2 - 1 of every image filtered |size| x |size| (the sign selects nothing here).
ImageStack& call_img_median_filtering2(ImageStack& stack, int size, int y1, int y2);

// Every whole image filtered |size| x |size|.
ImageStack& call_img_median_filtering3(ImageStack& stack, int size);

// Every image smoothed by the Gaussian of `sigma` pixels along columns then rows, truncated
// after each pass; sigma <= 0 does nothing.
ImageStack& img_gaussian_filtering(ImageStack& stack, double sigma);

// New profile smoothed by the Gaussian of `sigma` samples (mirrored ends) when sigma > 0, else
// an unchanged copy.
std::vector<double> profile_gaussian_filtering(std::span<const double> profile, double sigma);
// The same smoothing, always applied; sigma 0 leaves the profile unchanged.
std::vector<double> profile_filtering(std::span<const double> profile, double sigma);

}  // namespace korvane_util
