#include "toolkit/decimal_rounding.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace korvane_util {

double rounded_decimals(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    // to_chars and from_chars are exact and ignore the process's locale.
    char text[400];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (written.ec != std::errc()) return value;
    double rounded = value;
    std::from_chars(text, written.ptr, rounded);
    return rounded;
}

}  // namespace korvane_util
