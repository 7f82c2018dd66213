// Names and dates of a target's output files, all derived from the catalogue name and the FITS
// DATE-OBS text ("YYYY-MM-DDThh:mm:ss[.fff]", UTC).
#pragma once

#include <string>

namespace korvane {

// "_" + name without blanks, lower case, + "_" + YYYYMMDD + "_" + digits of the day fraction
// rounded to 3 decimals (trailing zeros dropped, a fraction rounding to 1 gives 0), every "*"
// removed: Vega at 2024-08-01T21:53:17 gives _vega_20240801_912.
// Catalogue name in lower case without its blanks, as the output names carry it.
std::string compact_name(const std::string& catalogue_name);

std::string output_base_name(const std::string& catalogue_name, const std::string& date_obs);

// "@" + name without blanks, case kept, + "-": the individual files are this + image number.
std::string sequence_name(const std::string& catalogue_name);

// Second name of an individual file: "_@" + name without blanks, lower case, + "_" + YYYYMMDD +
// "_" + digits of the day fraction rounded to 5 decimals, padded with zeros to five digits when
// the fraction text is shorter (0.912 gives 91200, 0.1234 gives 12340, 0.5 gives 500).
std::string sequence_second_name(const std::string& catalogue_name, const std::string& date_obs);

// The value rounded to `decimals` as Python's round() does, on its exact binary value.
double rounded_decimal(double value, int decimals);

// Julian date of DATE-OBS (UTC) rounded to 5 decimals, in its shortest decimal form.
std::string julian_date_text(const std::string& date_obs);

}  // namespace korvane
