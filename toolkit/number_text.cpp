/*
 * Formats doubles for messages in three ways: shortest round-trip digits through std::to_chars,
 * the same digits laid out as Python's repr, and printf fixed notation. float_text reads the
 * digits and exponent from to_chars's scientific output and then rebuilds either a positional or
 * an exponent form.
 */
#include "toolkit/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace korvane_util {

std::string shortest_text(double value) {
    char text[32];
    // std::to_chars without a format gives the shortest round-trip text, and 32 characters hold
    // any double.
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string float_text(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // Shortest round-trip digits in exponent form, laid out as Python's repr: positional when
    // the decimal exponent lies in [-4, 16), else exponent form with at least two digits.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    const std::size_t e = text.find('e');
    // atoi reads the signed exponent after 'e'.
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string mantissa = text.substr(0, e);
    const bool negative = mantissa[0] == '-';
    if (negative) mantissa.erase(0, 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    std::string out = negative ? "-" : "";
    if (exponent >= -4 && exponent < 16) {
        const int point = exponent + 1;  // digits before the decimal point
        if (point <= 0) {
            // Example: 0.00025 has digits "25" and exponent -4, so point = -3 and the result is
            // "0." + "000" + "25".
            out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
        } else if (point >= static_cast<int>(digits.size())) {
            // Example: 300 has digits "3" and point 3, giving "300" + ".0".
            out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
        } else {
            // Example: 6543.907 has digits "6543907" and point 4, giving "6543.907".
            out += digits.substr(0, static_cast<std::size_t>(point)) + "." +
                   digits.substr(static_cast<std::size_t>(point));
        }
        return out;
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char exp[16];
    // Example: 1e-05 has one digit, so no point is added and "e-05" is appended.
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + exp;
}

std::string fixed_text(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace korvane_util
