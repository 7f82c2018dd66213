/*
 * Turns a catalogue name and a FITS DATE-OBS text into output file names and a Julian date text.
 * calendar_day first validates the date through utc_from_fits_date, then slices out the calendar
 * digits and converts hh:mm:ss into a fraction of the day. fraction_digits rounds that fraction
 * with rounded_decimal and keeps only the digits after the point. output_base_name and
 * sequence_second_name then join those digits to the blank-free, lower-cased name.
 */
#include "engine/output_names.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/formats.h"
#include "toolkit/console.h"
#include "toolkit/observation_time.h"

namespace korvane {

namespace {

struct CalendarDay {
    std::string yyyymmdd;
    double day_fraction = 0.0;  // whole seconds only
};

// Stops the run when the slice is shorter than asked or holds any non-digit, so atoi only ever
// sees plain digits.
int field(const std::string& date, std::size_t position, std::size_t length) {
    const std::string text = date.substr(position, length);
    if (text.size() != length ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        korvane_util::stop(1, "ERROR: Invalid FITS date: " + date);
    return std::atoi(text.c_str());
}

// The calendar day and the day fraction of a DATE-OBS text; a date alone is midnight.
CalendarDay calendar_day(const std::string& date) {
    korvane_util::utc_from_fits_date(date);  // stops on a text that is not a FITS date
    CalendarDay day;
    // "2024-08-01T21:53:17" gives "2024" + "08" + "01" = "20240801".
    day.yyyymmdd = date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2);
    if (date.size() > 10) {
        const int hours = field(date, 11, 2), minutes = field(date, 14, 2), seconds = field(date, 17, 2);
        // Anything after the seconds is ignored. 21:53:17 gives (21 + 53/60 + 17/3600) / 24 ≈
        // 0.912002.
        day.day_fraction = (hours + minutes / 60.0 + seconds / 3600.0) / 24.0;
    }
    return day;
}

// Digits after the point of the shortest decimal text of a fraction in [0, 1] rounded to
// `decimals`: 0.912 gives 912, 0.5 gives 5, 1.0 gives 0.
std::string fraction_digits(double fraction, int decimals) {
    const double value = rounded_decimal(fraction, decimals);
    // 0.9996 at 3 decimals rounds to 1.000, whose text would start "1." rather than "0.", so "0"
    // is returned instead.
    if (value >= 1.0) return "0";
    // substr(2) drops the leading "0.". The loop keeps at least one digit, so 0.0 gives "0".
    std::string digits = fixed(value, decimals).substr(2);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return digits;
}

std::string without_blanks(const std::string& name) {
    std::string out;
    for (char c : name)
        if (c != ' ') out += c;
    return out;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

std::string compact_name(const std::string& catalogue_name) { return lower(without_blanks(catalogue_name)); }

std::string output_base_name(const std::string& catalogue_name, const std::string& date_obs) {
    const CalendarDay day = calendar_day(date_obs);
    std::string name =
        "_" + compact_name(catalogue_name) + "_" + day.yyyymmdd + "_" + fraction_digits(day.day_fraction, 3);
    name.erase(std::remove(name.begin(), name.end(), '*'), name.end());
    return name;
}

std::string sequence_name(const std::string& catalogue_name) {
    return "@" + without_blanks(catalogue_name) + "-";
}

std::string sequence_second_name(const std::string& catalogue_name, const std::string& date_obs) {
    const CalendarDay day = calendar_day(date_obs);
    std::string digits = fraction_digits(day.day_fraction, 5);
    // A fraction that keeps all five decimals, such as 0.91234, has a text length of 7 and is left
    // unpadded.
    const std::size_t text_length = digits.size() + 2;  // "0." + digits
    if (text_length < 6)
        digits += "00";
    else if (text_length == 6)
        digits += "0";
    return "_@" + lower(without_blanks(catalogue_name)) + "_" + day.yyyymmdd + "_" + digits;
}

double rounded_decimal(double value, int decimals) {
    // Printing with fixed and parsing back with strtod yields the double nearest the printed
    // decimal.
    return std::strtod(fixed(value, decimals).c_str(), nullptr);
}

std::string julian_date_text(const std::string& date_obs) {
    const korvane_util::JulianDate date = korvane_util::utc_from_fits_date(date_obs);
    // The two Julian date parts are summed before rounding, so the result has a single
    // five-decimal value.
    return shortest(rounded_decimal(date.jd1 + date.jd2, 5));
}

}  // namespace korvane
