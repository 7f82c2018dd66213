// Per-target values handed from one stage of a processing run to the next: the observation
// entry, the preprocessed stack with its trace measurements, the reduced (straightened and
// extracted) target, and the wavelength-calibrated profiles.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/calibration_mode.h"
#include "toolkit/fits_header.h"
#include "toolkit/image.h"

namespace korvane {

struct RunContext;
struct RunParameters;

// One entry of the observation file, positions 0 to 12.
struct ObservationEntry {
    std::string key;                // the entry's label in the observation file
    std::string catalogue_name;     // 0
    std::string image_base;         // 1: images image_base + 1 .. image_base + image_count
    std::int64_t image_count = 0;   // 2
    std::string lamp_base;          // 3
    std::int64_t lamp_count = 0;    // 4
    std::string flat_name;          // 5, "none" (any case) when unused
    std::int64_t flat_count = 0;    // 6: 0 = single master file
    std::string dark_name;          // 7
    std::int64_t dark_count = 0;    // 8: 0 = master, negative = no dark
    std::string offset_name;        // 9
    std::int64_t offset_count = 0;  // 10: 0 = master, negative = no offset
    std::string transmission_name;  // 11, "none" when unused
    double flat_shift = 0.0;        // 12, pixels
};

// Values that survive from one target to the next within a batch.
struct BatchState {
    int bin_height = -1;            // automatic bin_size is fixed by the first target
    std::vector<double> sky_zones;  // [y1, y2, y3, y4]; one element = still automatic
    int ratio_counter = 0;
    std::string first_base_name, second_base_name;  // OutputBaseName of the first two targets
    std::int64_t first_count = 0, second_count = 0;
};

// The target after preprocessing and the first trace measurements.
struct PreparedTarget {
    ObservationEntry entry;
    korvane_util::ImageStack stack;  // rows x columns x N, one header per image
    double dark_coefficient = 0.0;   // of the first image; 0.0 without dark
    std::int64_t hot_pixel_count = 0;
    double total_exposure = 0.0;  // seconds
    std::string exposure_text;    // "3 x 300.0 s"
    int posy0 = 0;                // trace row
    bool posy_computed = false;
    double tilt_angle = 0.0;  // degrees
    bool tilt_computed = false;
    std::optional<double> elevation;  // degrees, when an atmospheric correction is asked for
    bool offset_used = false, dark_used = false, flat_used = false;
};

// What every stage of one target reads, with the accessors the stages share. A stage that changes
// the target's stack or the run's results holds its own reference to them beside this context.
struct TargetContext {
    const RunContext& context;
    const RunParameters& parameters;
    const BatchState& state;
    const PreparedTarget& target;

    CalibrationMode mode() const;
    const ModeTraits& does() const { return traits(mode()); }
    bool check() const;                           // check_mode 1
    int bin() const { return state.bin_height; }  // rows
    int posy0() const { return target.posy0; }    // trace row
    // Stops when the four sky-zone offsets that a step needs were not given.
    void require_zones() const;
    std::string file(const std::string& name) const;  // PATH + name + extension
    const korvane_util::FitsHeader& first_header() const { return target.stack.header(0); }
};

// Rows of the trace search asked by a negative posy around row `centre` (its magnitude): half the
// bin height and one row more on each side, each bound truncated to a whole number.
struct RowBand {
    double first, last;
};
RowBand trace_search_band(std::int64_t centre, int bin_height);

// The target after the 2D reduction sequence.
struct ReducedTarget {
    korvane_util::Image raw_profiles;      // images x columns
    korvane_util::Image object_sum;        // recentred sum, written as _2D
    korvane_util::Image calibration_sum;   // sum modes only, else empty
    korvane_util::Image lateral_profiles;  // modes 3 to 6: images x columns, else empty
    std::vector<int> rows;                 // trace row per image
    std::vector<double> line_positions;    // refined slant/calibration line positions (0-based)
    double slant_angle = 0.0;              // degrees
    bool slant_computed = false;
    // With error_spectrum 1, the variance of each raw profile (images x columns, ADU^2 in the raw
    // profiles' units): what is new in each image, and what the masters add to every image alike.
    korvane_util::Image raw_variance, raw_master_variance;
};

// How one image's raw profile was put on the calibrated grid: read through its polynomial, then
// shifted by `shift` angstroms.
struct Resampling {
    std::vector<double> polynomial;  // highest degree first
    double shift = 0.0;
};

// The target after wavelength calibration: one profile per image on a common grid.
struct CalibratedTarget {
    korvane_util::Image profiles;           // images x grid points
    std::vector<double> grid;               // wavelengths, angstroms
    std::vector<double> polynomial;         // highest degree first
    double fwhm = 0.0;                      // pixels
    double dispersion = 0.0;                // angstroms per pixel
    std::optional<double> resolving_power;  // not set in modes 1 and 6
    double wave_mean = 0.0;                 // wavelength of the resolving power, angstroms
    std::optional<double> mean_shift;       // angstroms, modes 2, 4, 5, 6
    std::vector<double> residuals;          // O-C, modes 0 and 3
    double rms = 0.0;
    std::vector<Resampling> resampling;  // one per image
};

}  // namespace korvane
