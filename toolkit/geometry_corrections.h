// Geometric corrections of slit-spectrum images, in place: tilt of the trace, slant and smile of
// the lines; and the vertical re-centring of the images of a stack.
//
// Every correction moves each column (tilt) or each row (slant, smile) by a computed amount and
// reads it back by linear interpolation, 0 outside the image. The amounts are proportional to the
// angles in radians (not to their tangents). Planes and stacks of std::int64_t store every new
// value truncated toward zero; planes and stacks of double keep it. The stack forms print an
// empty line when they finish.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "toolkit/image.h"

namespace korvane_util {

// Tilt of angle θ (degrees): with r = -θ in radians, column i moves by d = (i - width/2) r: the
// new value at row y is the column's value at row y + d.
template <class T>
Plane<T>& correct_tilt_one(Plane<T>& image, double angle_degrees);
template <class T>
Stack<T>& correct_tilt(Stack<T>& stack, double angle_degrees);
// The shifts d of the columns of a plane `columns` wide under a tilt of angle θ.
std::vector<double> tilt_shifts(std::size_t columns, double angle_degrees);
// Columns [first, first + count) of row y of a plane as correct_tilt_one with the shifts of
// tilt_shifts would leave them (stored as T stores them), written to out as doubles; the plane is
// not changed.
template <class T>
void tilted_row(const T* plane, std::size_t rows, std::size_t columns, std::span<const double> shifts,
                std::size_t y, std::size_t first, std::size_t count, double* out);

// Slant of angle θ (degrees) about row posy: with r = -θ in radians, row j moves by
// d = (j - posy) r: the new value at column x is the row's value at x + d.
template <class T>
Plane<T>& correct_slant_one(Plane<T>& image, double angle_degrees, double posy);
template <class T>
Stack<T>& correct_slant(Stack<T>& stack, double angle_degrees, double posy);
// The shifts d of the rows of a plane `rows` high under a slant of angle θ about row posy.
std::vector<double> slant_shifts(std::size_t rows, double angle_degrees, double posy);

// Smile of radius R about row y0: with t = j - y0, row j moves by
// d = t^2/(2R) + t^4/(8R^3) + 5 t^6/(16R^5): the new value at column x is the row's value at x + d.
template <class T>
Plane<T>& correct_smile_one(Plane<T>& image, double y0, double radius);
template <class T>
Stack<T>& correct_smile(Stack<T>& stack, double y0, double radius);
// The shifts d of the rows of a plane `rows` high under a smile of radius R about row y0.
std::vector<double> smile_shifts(std::size_t rows, double y0, double radius);

// New stack whose image n is image n moved down by shifts[n] rows: value at (y, x) = the image's
// spline interpolation at (y - shifts[n], x), 0 outside. mode "nearest", "linear", "quadratic" or
// "cubic" selects the spline order 0 to 3 (any other text: linear). An integer stack gets the
// values rounded to the nearest integer, halves away from zero. Headers are copied.
template <class T>
Stack<T> vertical_shift(const Stack<T>& stack, std::span<const double> shifts,
                        std::string_view mode = "linear");

// Sum of the images of vertical_shift(stack, shifts, mode), as doubles, added in index order;
// made without the shifted stack.
template <class T>
Image vertical_shift_sum(const Stack<T>& stack, std::span<const double> shifts,
                         std::string_view mode = "linear");

}  // namespace korvane_util
