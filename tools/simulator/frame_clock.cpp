/*
 * Gives each frame of a night its DATE-OBS text. The constructor turns the start text into a day
 * count and seconds since that midnight. Each call to next formats the current time and then
 * advances it by the exposure plus a fixed read-out time, so the order of the calls fixes the
 * times.
 */
#include "tools/simulator/frame_clock.h"

#include <cmath>
#include <cstdio>

namespace korvane_sim {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
long long days_from_civil(long long y, unsigned m, unsigned d) {
    // Counts the year from March, so the leap day falls at its end and month lengths follow a
    // fixed pattern.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civil_from_days(long long z, long long& y, unsigned& m, unsigned& d) {
    // Inverse of days_from_civil: the same March-based year and 400-year eras, mapped back to a
    // calendar date.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
}

// Read-out and download time of a frame, seconds.
constexpr double read_out = 3.217;

}  // namespace

FrameClock::FrameClock(const std::string& start) {
    int y = 2024, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    // Fields that sscanf cannot match keep their defaults, so a text that ends after the date
    // starts at midnight.
    std::sscanf(start.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    day_ = days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
    seconds_ = h * 3600.0 + mi * 60.0 + s;
}

std::string FrameClock::next(double exposure) {
    // Rounds once to whole milliseconds and carries whole days into the date. seconds_ itself is
    // never wrapped. Example: seconds_ = 86399.9996 gives 86400000 ms, which is the next day at
    // 00:00:00.000.
    const long long milliseconds = std::llround(seconds_ * 1000.0);
    const long long day = day_ + milliseconds / 86400000;
    const long long in_day = milliseconds % 86400000;
    long long y = 0;
    unsigned m = 0, d = 0;
    civil_from_days(day, y, m, d);
    char text[80];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lld", y, m, d,
                  in_day / 3600000, in_day / 60000 % 60, in_day / 1000 % 60, in_day % 1000);
    // Example: a 300 s exposure moves the next start 303.217 s later.
    seconds_ += exposure + read_out;
    return text;
}

}  // namespace korvane_sim
