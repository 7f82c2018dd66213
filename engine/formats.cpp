#include "engine/formats.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace korvane {

std::string fixed(double value, int decimals) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    if (n > 0 && n < static_cast<int>(sizeof buffer)) return buffer;
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%.*f", decimals, value);
    big.pop_back();
    return big;
}

std::string shortest(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // Shortest round-trip digits in exponent form, laid out as Python's repr: positional when
    // the decimal exponent lies in [-4, 16), else exponent form with at least two digits.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    const std::size_t e = text.find('e');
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
            out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
        } else if (point >= static_cast<int>(digits.size())) {
            out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
        } else {
            out += digits.substr(0, static_cast<std::size_t>(point)) + "." +
                   digits.substr(static_cast<std::size_t>(point));
        }
        return out;
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + exp;
}

std::string natural(std::int64_t value) { return std::to_string(value); }

std::string natural(double value) { return shortest(value); }

std::string exponent4(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4e", value);
    return buffer;
}

std::string bracketed(std::span<const double> values, const std::string& separator) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? separator : "") + shortest(values[i]);
    return out + "]";
}

}  // namespace korvane

namespace korvane {

std::string coefficient_line(std::span<const double> coefficients) {
    std::string text = "calib_coef: [";
    const std::size_t n = coefficients.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i) text += ", ";
        text += i + 2 >= n ? fixed(coefficients[i], 4) : exponent4(coefficients[i]);
    }
    return text + "]";
}

std::string residuals_line(std::span<const double> residuals) {
    return "O-C: " + bracketed(residuals, " ");
}

std::string rms_line(double rms) {
    return "Root Mean Square Error = " + shortest(std::round(rms * 1e4) / 1e4) + " A";
}

}  // namespace korvane
