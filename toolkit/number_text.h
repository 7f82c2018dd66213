// Numbers as the program's messages write them.
#pragma once

#include <string>

namespace korvane_util {

// Shortest digits that read back as the same double: 6543.907, 2, 0.25.
std::string shortest_text(double value);
// A real as Python prints it: the shortest digits, positional from 1e-4 up to 1e16 with ".0"
// on whole numbers (2.0, 0.25, 300.0), exponent form with two digits or more outside (1e-05).
std::string float_text(double value);
// Fixed notation with `decimals` digits after the point.
std::string fixed_text(double value, int decimals);

}  // namespace korvane_util
