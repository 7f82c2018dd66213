// Observation instants: the FITS DATE-OBS text (UTC) as the two-part Julian dates that ERFA takes.
#pragma once

#include <optional>
#include <string_view>

namespace korvane_util {

// A two-part Julian date (jd1 + jd2) on one time scale.
struct JulianDate {
    double jd1 = 0.0;
    double jd2 = 0.0;
};

// "YYYY-MM-DDThh:mm:ss[.fff]" or "YYYY-MM-DD" (midnight), in UTC, as a UTC quasi Julian date.
// A text that is not such a date stops with "ERROR: Invalid FITS date: {text}".
JulianDate utc_from_fits_date(std::string_view date);

// The same reading without a stop: empty for a text that is not such a date.
std::optional<JulianDate> parse_fits_date(std::string_view date);

// The same instant on the TT scale (through TAI, leap seconds included).
JulianDate tt_from_utc(const JulianDate& utc);

}  // namespace korvane_util
