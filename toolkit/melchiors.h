// Conversion of a MELCHIORS library spectrum into a profile of the working directory (one-shot
// command: path ends with the separator, names carry no extension).
#pragma once

#include <string>

namespace korvane_util {

// A spectrum of the MELCHIORS library (primary header with EXTEND, OBJECT, BJD, BVCOR; a table
// with "wave", "flux_irc", "flux_tac") resampled at 0.05 A into a profile with a header built
// from nothing; flux_irc (telluric-corrected) when `telluric` is non-zero, else flux_tac.
void convert_spec_MELCHIORS(const std::string& path, const std::string& in, const std::string& out,
                            int telluric, const std::string& extension);

}  // namespace korvane_util
