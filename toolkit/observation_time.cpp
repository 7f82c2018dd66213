/*
 * Turns FITS date text into ERFA two-part Julian dates. parse_fits_date reads the full or
 * date-only form and converts it with eraDtf2d, utc_from_fits_date stops the program when that
 * fails, and tt_from_utc converts UTC to TAI and then to TT.
 */
#include "toolkit/observation_time.h"

#include <erfa.h>

#include <cstdio>
#include <string>

#include "toolkit/console.h"

namespace korvane_util {

std::optional<JulianDate> parse_fits_date(std::string_view date) {
    const std::string text(date);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, consumed = 0;
    double second = 0.0;
    // %n does not count as a conversion, so a full match returns 6 and records the characters
    // read.
    const bool full = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%lf%n", &year, &month, &day, &hour,
                                  &minute, &second, &consumed) == 6;
    // A partial first match may have written the time fields, so they are reset to midnight before
    // the date-only reading.
    if (!full) {
        hour = minute = 0;
        second = 0.0;
        if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &consumed) != 3)
            return std::nullopt;
    }
    // Text left over after the match, such as a trailing zone letter, rejects the whole date.
    if (static_cast<std::size_t>(consumed) != text.size()) return std::nullopt;
    JulianDate utc;
    // Only a negative status, an error, rejects the date; positive warning statuses pass.
    if (eraDtf2d("UTC", year, month, day, hour, minute, second, &utc.jd1, &utc.jd2) < 0) return std::nullopt;
    return utc;
}

JulianDate utc_from_fits_date(std::string_view date) {
    const std::optional<JulianDate> utc = parse_fits_date(date);
    if (!utc) stop(1, "ERROR: Invalid FITS date: " + std::string(date));
    return *utc;
}

JulianDate tt_from_utc(const JulianDate& utc) {
    JulianDate tai, tt;
    eraUtctai(utc.jd1, utc.jd2, &tai.jd1, &tai.jd2);
    eraTaitt(tai.jd1, tai.jd2, &tt.jd1, &tt.jd2);
    return tt;
}

}  // namespace korvane_util
