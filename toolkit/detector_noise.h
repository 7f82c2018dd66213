// Camera gain and read-out noise from two offset (bias) and two flat-field exposures.
#pragma once

#include <cstdint>
#include <string>

namespace korvane_util {

struct DetectorNoise {
    double gain = 0.0;            // electrons per ADU
    double read_out_noise = 0.0;  // electrons
};

// Reads offset_name1, offset_name2, flat_name1 and flat_name2 of `path` (values taken as 32-bit
// floats) and measures over rows y1 .. y2 - 1, columns x1 .. x2 - 1 (0-based):
// gain = (F1 + F2 - B1 - B2) / (sigmaF^2 - sigmaB^2), read-out noise = gain x sigmaB / sqrt 2, where
// F and B are the zone means and sigma the population deviation of the difference of each pair.
// Stops when fewer than 2 images of a kind are given, when the zone is not inside an image, and
// when the flat and offset noises are equal.
DetectorNoise compute_noise(const std::string& path, const std::string& offset_name,
                            std::int64_t offset_number, const std::string& flat_name,
                            std::int64_t flat_number, int x1, int y1, int x2, int y2,
                            const std::string& fits_ext);

}  // namespace korvane_util
