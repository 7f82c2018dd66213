/*
 * Measures a camera's gain and read-out noise from two offset and two flat-field exposures over
 * one rectangular zone. compute_noise checks the image counts, then calls measure_pair once for
 * the offsets and once for the flats. For each pair, measure_pair loads both images through
 * zone_values, which checks the zone against each image and gathers its values row by row, and
 * returns the pair's mean sum and the deviation of its difference. Gain comes from the difference
 * of mean sums over the difference of variances, and read-out noise from the gain and the offset
 * deviation.
 */
#include "toolkit/detector_noise.h"

#include <cmath>
#include <vector>

#include "toolkit/console.h"
#include "toolkit/fits_files.h"
#include "toolkit/numeric/statistics.h"

namespace korvane_util {

namespace {

// Half-open rectangle: columns x1 .. x2 - 1, rows y1 .. y2 - 1.
struct Zone {
    int x1, y1, x2, y2;
};

// The zone's values of image base + extension, as 32-bit floats.
std::vector<double> zone_values(const std::string& base, const std::string& extension, const Zone& zone) {
    const auto [image, header] = load_fits_image(base, extension);
    const auto rows = static_cast<int>(image.rows()), columns = static_cast<int>(image.columns());
    // The bounds are exclusive, so x2 equal to the column count passes; a zone with no row or no
    // column stops.
    if (zone.x1 < 0 || zone.y1 < 0 || zone.x2 > columns || zone.y2 > rows || zone.x1 >= zone.x2 ||
        zone.y1 >= zone.y2)
        stop(1, "ERROR: the noise area [" + std::to_string(zone.x1) + ", " + std::to_string(zone.y1) + ", " +
                    std::to_string(zone.x2) + ", " + std::to_string(zone.y2) + "] is not inside the image " +
                    base + extension + ".");
    std::vector<double> values;
    // Row-major order gives both images of a pair the same value order, so element i of one
    // matches element i of the other; each value is narrowed to float and widened back.
    for (int r = zone.y1; r < zone.y2; ++r)
        for (int c = zone.x1; c < zone.x2; ++c)
            values.push_back(
                static_cast<float>(image(static_cast<std::size_t>(r), static_cast<std::size_t>(c))));
    return values;
}

struct Pair {
    double mean_sum;   // sum of the two zone means
    double deviation;  // population standard deviation of the difference
};

Pair measure_pair(const std::string& path, const std::string& name, const std::string& extension,
                  const Zone& zone) {
    // Only images name1 and name2 are read; the suffix is appended before the extension is added.
    const std::vector<double> a = zone_values(path + name + "1", extension, zone);
    const std::vector<double> b = zone_values(path + name + "2", extension, zone);
    std::vector<double> difference(a.size());
    // Both images share the zone, so the two vectors are the same length; each difference is
    // rounded to float as the values were.
    for (std::size_t i = 0; i < a.size(); ++i) difference[i] = static_cast<float>(a[i] - b[i]);
    return {mean(a) + mean(b), standard_deviation(difference)};
}

}  // namespace

DetectorNoise compute_noise(const std::string& path, const std::string& offset_name,
                            std::int64_t offset_number, const std::string& flat_name,
                            std::int64_t flat_number, int x1, int y1, int x2, int y2,
                            const std::string& fits_ext) {
    if (offset_number < 2)
        stop(1, "ERROR: minimum offset images number is 2 for compute the detector noise.");
    if (flat_number < 2)
        stop(1, "ERROR: minimum flat-field images number is 2 for compute the detector noise.");
    const Zone zone{x1, y1, x2, y2};
    const Pair offsets = measure_pair(path, offset_name, fits_ext, zone);
    const Pair flats = measure_pair(path, flat_name, fits_ext, zone);
    // A difference of two frames carries twice one frame's variance, and the mean sum is twice one
    // frame's level, so the factors of two cancel in the gain.
    const double variance = flats.deviation * flats.deviation - offsets.deviation * offsets.deviation;
    // Only an exact zero is caught, which would divide by zero.
    if (variance == 0.0)
        stop(1, "ERROR: the flat-field and offset noises are equal: the gain cannot be computed.");
    // Example: flat means 10000 and 10000, offset means 500 and 500, flat deviation 200, offset
    // deviation 10: gain = 19000 / (40000 - 100) = 0.476.
    const double gain = (flats.mean_sum - offsets.mean_sum) / variance;
    // Dividing by sqrt 2 turns the deviation of a difference into one frame's noise: with the
    // example above, 0.476 x 10 / 1.414 = 3.37 electrons.
    return {gain, gain * offsets.deviation / std::sqrt(2.0)};
}

}  // namespace korvane_util
