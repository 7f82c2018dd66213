// How each fuzzed kind of input is read: the engine's own loaders and checks, called as a run
// calls them, without the pipeline behind them. Shared by the fuzz programs and by the test that
// replays the inputs they found. A stop (korvane_util::Stop) is how a bad input ends; any other
// exception, a crash or a sanitizer report is a fault.
#pragma once

#include <string>

#include "engine/entry.h"
#include "engine/observation_file.h"
#include "engine/parameters.h"
#include "engine/run_context.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"

namespace korvane_fuzz {

// A FITS image, as every exposure and master is loaded. `base` is the file name without ".fits".
inline void read_image(const std::string& base) { korvane_util::load_fits_image(base, ".fits"); }

// A FITS profile with both readings of its wavelength axis.
inline void read_profile(const std::string& file) {
    const auto [values, header] = korvane_util::load_spec_fits(file);
    korvane_util::wavelength_axis(header, values.size());
    korvane_util::get_wavelength(header);
}

// A configuration file through the opening steps of a run (parsing, calibration mode, paths) and
// the reading and cross-checks of the processing parameters; no function command, no batch.
// program_directory must hold a `_configuration` directory.
inline void read_configuration(const std::string& file, const std::string& program_directory) {
    const korvane::RunContext context = korvane::open_run(file, program_directory);
    korvane::read_run_parameters(context);
}

// The observation file working_path + "object.yaml" as the batch reads it, each entry checked for
// the internal calibration mode in turn until the first stop.
inline void read_observation(const std::string& working_path, korvane::CalibrationMode calibration_mode) {
    korvane::RunContext context;
    context.working_path = working_path;
    const korvane::RunParameters parameters;
    for (const auto& [key, value] : korvane::load_observation_file(context, parameters))
        korvane::read_observation_entry(key, value, calibration_mode);
}

}  // namespace korvane_fuzz
