// One observation night: what was observed, through which instrument and camera, which frames
// were taken, and the configurations that reduce it. `write_night` renders every frame and writes
// the night into a directory with its truth beside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/simulator/detector.h"
#include "tools/simulator/instrument.h"
#include "tools/simulator/scene_light.h"

namespace korvane_sim {

enum class LampMode { external, lateral };

struct Site {
    std::string name = "Hill Station";
    double longitude = 5.7134;  // degrees east
    double latitude = 43.9317;
    double altitude = 650.0;  // metres
};

// A configuration file of `_configuration/`: keys in order with their YAML values as written.
// The writer puts `working_path` first.
struct Configuration {
    std::string name;
    std::string comment;
    std::vector<std::pair<std::string, std::string>> keys;
};

struct NightPlan {
    std::string scenario;
    std::uint64_t seed = 1;
    // Draws the frames' noise (photons, read-out, cosmic rays) when set; otherwise `seed` does.
    // Two nights that differ only in it differ only in their noise.
    std::optional<std::uint64_t> frame_noise_seed;
    std::uint64_t noise_seed() const { return frame_noise_seed.value_or(seed); }
    Instrument instrument;
    Detector detector;
    Response response;
    Site site;

    // target
    std::string object;  // catalogue name
    SourceModel target;
    bool extended = false;      // fills the slit (rates per row) instead of a seeing profile
    double target_level = 5e4;  // median electrons per column per exposure (per row when extended)
    bool has_coordinates = true;
    double ra = 0.0, dec = 0.0;  // degrees
    double aod = 0.1;            // aerosol optical depth at 0.55 um
    std::string telluric;  // molecular transmission profile (water vapour) applied to the target, or empty
    // Angstroms by which the target's light (star and atmosphere) falls redder on the detector than
    // the lamps and the night's dispersion law say, as a flexure between exposures would make it.
    double wavelength_error = 0.0;
    double drift = 0.6;  // rms of the trace row drift between images, rows

    // sky, per pixel and per exposure
    double sky_level = 150.0;       // continuum electrons per column
    double sky_line_level = 300.0;  // electrons per row of a line of intensity 1 (0: no lines)

    // lamps and flats, per exposure
    LampMode lamp_mode = LampMode::external;
    double lamp_level = 1e5;                             // electrons per row of the brightest neon line
    double lateral_inner = 60.0, lateral_outer = 110.0;  // rows from the trace row
    double flat_level = 3e4;                             // median electrons per pixel
    double flat_temperature = 3100.0;

    // frames
    int targets = 3, lamps = 2, offsets = 5, darks = 5, flats = 5;
    bool masters = false;    // single master offset, dark and flat instead of series
    int master_frames = 20;  // frames averaged into each single master (its NCOMBINE)
    double target_exposure = 300.0, lamp_exposure = 10.0, flat_exposure = 5.0;
    std::string exposure_key = "EXPTIME";             // or "EXPOSURE"
    std::string night_start = "2024-08-01T20:45:00";  // UTC

    // Rest wavelengths of the target's validation lines (also among its absorption lines).
    std::vector<double> validation_lines;

    std::string reference;  // name of the reference spectrum written to _calib/, empty for none
    std::vector<Configuration> configurations;
};

// Writes the night into `directory` (created when missing): frames, object.yaml,
// _configuration/*.yaml, _calib/ reference, truth.json and the truth profiles. Prints nothing;
// returns the names of the files written, relative to the directory.
std::vector<std::string> write_night(const NightPlan& plan, const std::string& directory);

}  // namespace korvane_sim
