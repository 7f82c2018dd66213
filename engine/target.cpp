#include "engine/target.h"

#include "engine/parameters.h"
#include "engine/run_context.h"
#include "toolkit/console.h"

namespace korvane {

CalibrationMode TargetContext::mode() const { return context.calibration_mode; }

bool TargetContext::check() const { return parameters.check_mode == 1; }

void TargetContext::require_zones() const {
    if (state.sky_zones.size() != 4)
        korvane_util::stop(
            1, {"CONFIGURATION ERROR: sky parameter is mandatory here.", "(four offsets [y1, y2, y3, y4])"});
}

std::string TargetContext::file(const std::string& name) const {
    return context.working_path + name + context.extension;
}

}  // namespace korvane
