/*
 * Turns numbers into the text forms used in the engine's messages, mostly by passing them to the
 * toolkit's number text. It then builds the calibration log lines from those forms, each a fixed
 * label joined to bracketed, fixed, exponent4 or shortest output.
 */
#include "engine/formats.h"

#include <cmath>
#include <cstdio>

#include "toolkit/number_text.h"

namespace korvane {

std::string fixed(double value, int decimals) { return korvane_util::fixed_text(value, decimals); }

std::string shortest(double value) { return korvane_util::float_text(value); }

std::string natural(std::int64_t value) { return std::to_string(value); }

std::string natural(double value) { return shortest(value); }

std::string exponent4(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4e", value);
    return buffer;
}

std::vector<double> plus_one(std::span<const double> positions) {
    std::vector<double> shown(positions.begin(), positions.end());
    for (double& x : shown) x += 1.0;
    return shown;
}

std::string bracketed(std::span<const double> values, const std::string& separator) {
    std::string out = "[";
    // The separator goes before every value but the first, so an empty span gives "[]" and a
    // single value gets no separator.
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
        // With n = 4 coefficients, i = 0 and 1 use exponent4 and i = 2 and 3 (i + 2 >= 4) get 4
        // fixed decimals. With n = 1 the only coefficient is fixed.
        text += i + 2 >= n ? fixed(coefficients[i], 4) : exponent4(coefficients[i]);
    }
    return text + "]";
}

std::string residuals_line(std::span<const double> residuals) { return "O-C: " + bracketed(residuals, " "); }

std::string rms_line(double rms) {
    // Rounding before shortest keeps an rms of 0.123456 as "0.1235" instead of printing every
    // digit.
    return "Root Mean Square Error = " + shortest(std::round(rms * 1e4) / 1e4) + " A";
}

}  // namespace korvane
