// Start times of the frames of a night, as FITS DATE-OBS texts with milliseconds (UTC).
#pragma once

#include <string>

namespace korvane_sim {

class FrameClock {
public:
    // `start`: "YYYY-MM-DDTHH:MM:SS" (UTC).
    explicit FrameClock(const std::string& start);
    // DATE-OBS of the next frame; the clock then moves on by the exposure and a read-out time.
    std::string next(double exposure);

private:
    long long day_ = 0;     // days since 1970-01-01
    double seconds_ = 0.0;  // within the night, from midnight of day_
};

}  // namespace korvane_sim
