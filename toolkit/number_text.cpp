#include "toolkit/number_text.h"

#include <charconv>
#include <cstdio>

namespace korvane_util {

std::string shortest_text(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string float_text(double value) {
    std::string text = shortest_text(value);
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

std::string fixed_text(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace korvane_util
