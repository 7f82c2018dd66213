// Rounding a real to a number of decimals the way Python's round does it.
#pragma once

namespace korvane_util {

// The double nearest to value rounded to `decimals` decimals: the exact decimal expansion of the
// double is rounded, ties to even. So 1.25 (held exactly) gives 1.2, and 0.55, held as a double
// just above 0.55, gives 0.6 where scaling by ten would meet a tie. Infinities and NaN stay.
double rounded_decimals(double value, int decimals);

}  // namespace korvane_util
