// Number formats of the engine's console lines and log files.
//
// The engine's messages carry numbers in a few fixed forms: a fixed count of decimals
// ("{:0.3f}"), the shortest decimal text that reads back as the same double, and the natural
// form of a value read from a file or a configuration (an integer without decimals, a real with
// at least one decimal: 300 and 300.0 stay apart).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// value with exactly `decimals` digits after the point, rounded half to even on the binary
// value (printf's "%.Nf").
std::string fixed(double value, int decimals);

// Shortest text that reads back as `value`, always with a decimal point or an exponent:
// 300.0, 0.1, 6562.8, 1e-05, 1e+16 (Python's repr of a float).
std::string shortest(double value);

// Natural forms: an integer as written, a real as shortest().
std::string natural(std::int64_t value);
std::string natural(double value);

// "{:.4e}": 4 decimals in exponent form with at least two exponent digits (-4.8228e-10).
std::string exponent4(double value);

// Column positions as users count them, from 1 (each value + 1).
std::vector<double> plus_one(std::span<const double> positions);

// "[" + values in shortest() form joined by `separator` + "]".
std::string bracketed(std::span<const double> values, const std::string& separator = ", ");

}  // namespace korvane

namespace korvane {

// "calib_coef: [...]": the last two coefficients with 4 decimals, the others as exponent4.
std::string coefficient_line(std::span<const double> coefficients);

// "O-C: [r1 r2 ...]" with the residuals as given (already rounded to 3 decimals).
std::string residuals_line(std::span<const double> residuals);

// "Root Mean Square Error = {rms rounded to 4 decimals, shortest form} A".
std::string rms_line(double rms);

}  // namespace korvane
