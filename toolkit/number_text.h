// Numbers as the program's messages write them.
#pragma once

#include <string>

namespace korvane_util {

// Shortest digits that read back as the same double: 6543.907, 2, 0.25.
std::string shortest_text(double value);
// The same with ".0" on whole numbers, as a real prints: 2.0, 0.25.
std::string float_text(double value);
// Fixed notation with `decimals` digits after the point.
std::string fixed_text(double value, int decimals);

}  // namespace korvane_util
