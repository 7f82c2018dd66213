/*
 * Implements the trace search band and the TargetContext accessors, which only read the run
 * context, parameters, batch state and target that the context refers to.
 */
#include "engine/target.h"

#include <cmath>

#include "engine/parameters.h"
#include "engine/run_context.h"
#include "toolkit/console.h"

namespace korvane {

// With centre 500 and bin height 15: half is 7.5, so the band runs from trunc(491.5) = 491 to
// trunc(508.5) = 508.
RowBand trace_search_band(std::int64_t centre, int bin_height) {
    const double half = static_cast<double>(bin_height) / 2.0;
    const double row = static_cast<double>(centre);
    return {std::trunc(row - half - 1.0), std::trunc(row + half + 1.0)};
}

CalibrationMode TargetContext::mode() const { return context.calibration_mode; }

bool TargetContext::check() const { return parameters.check_mode == 1; }

void TargetContext::require_zones() const {
    // Automatic sky zones hold a single element until settled, so this also stops when they were
    // never settled.
    if (state.sky_zones.size() != 4)
        korvane_util::stop(
            1, {"CONFIGURATION ERROR: sky parameter is mandatory here.", "(four offsets [y1, y2, y3, y4])"});
}

std::string TargetContext::file(const std::string& name) const {
    return context.working_path + name + context.extension;
}

}  // namespace korvane
