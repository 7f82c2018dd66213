// The smoothing and geometric corrections of a target stack made in one sweep down each image.
//
// img_gaussian_filtering, correct_tilt, correct_slant and correct_smile run one after the other
// each read and write every image whole; here each row passes through all of them while the rows
// around it are still in the caches, and the stack is read and written once. The result is the
// one the four calls give, value for value, each step truncating toward zero as it does alone.
#pragma once

#include "toolkit/image.h"

namespace korvane_util {

// The steps to make, in this order; a step left at 0 is not made.
struct Straightening {
    double sigma = 0.0;         // Gaussian smoothing (img_gaussian_filtering), pixels
    double tilt = 0.0;          // tilt correction (correct_tilt), degrees
    double slant = 0.0;         // slant correction (correct_slant), degrees ...
    double slant_row = 0.0;     // ... about this row
    double smile_radius = 0.0;  // smile correction (correct_smile) of this radius ...
    double smile_row = 0.0;     // ... about this row
};

// Makes the steps on every image of the stack, in place; prints nothing.
ImageStack& straighten(ImageStack& stack, const Straightening& steps);

}  // namespace korvane_util
