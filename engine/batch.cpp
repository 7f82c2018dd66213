/*
 * Runs a whole processing batch under a lock on the working directory. After removing leftover
 * temporaries and printing the banner, each accepted observation entry is prepared and reduced,
 * then calibrated and finished. A calibration-only mode instead hands the first target to
 * run_calibration_mode and ends the run. One BatchState carries the bin height and sky zones
 * through every step.
 */
#include "engine/batch.h"

#include "engine/calibration_only_runs.h"
#include "engine/finishing.h"
#include "engine/observation_file.h"
#include "engine/output_files.h"
#include "engine/parameters.h"
#include "engine/reduction_2d.h"
#include "engine/run_context.h"
#include "engine/run_lock.h"
#include "engine/target_preparation.h"
#include "engine/version.h"
#include "engine/wavelength_calibration.h"
#include "toolkit/console.h"

namespace korvane {

using korvane_util::print_line;

namespace {

void print_banner(const RunContext& context) {
    const std::string line(49, '-');
    print_line(line);
    print_line(kCurrentVersion);
    print_line("Path = " + context.working_path);
    print_line(line);
}

}  // namespace

std::vector<std::string> run_batch(RunContext& context, const RunParameters& parameters) {
    // The lock lives until the function returns, so it covers every target.
    const WorkingDirectoryLock lock(context.working_path);
    remove_leftover_temporaries(context.working_path);
    print_banner(context);
    const std::vector<ConfigValue::Entry> entries = load_observation_file(context, parameters);
    BatchState state;
    // bin_size is converted to int, dropping any fraction.
    state.bin_height = static_cast<int>(parameters.bin_size);
    state.sky_zones = parameters.sky;
    for (const auto& [key, value] : entries) {
        const std::optional<ObservationEntry> entry =
            read_observation_entry(key, value, context.calibration_mode);
        // An entry that read_observation_entry rejects is skipped, and the loop goes on with the
        // next one.
        if (!entry) continue;
        PreparedTarget target = prepare_target(context, parameters, state, *entry);
        ReducedTarget reduced = reduce_target(context, parameters, state, target);
        if (traits(context.calibration_mode).ends_at_first_target) {
            run_calibration_mode(context, parameters, state, target, reduced);
            // Entries after the first accepted one are never read in these modes.
            return context.racine_list;
        }
        const CalibratedTarget calibrated = calibrate_target(context, parameters, state, target, reduced);
        finish_target(context, parameters, state, target, reduced, calibrated);
    }
    return context.racine_list;
}

}  // namespace korvane
