// Resolution of the configuration keys calib_mode and line_type into the internal calibration
// mode that steers a run: processing modes 0 to 6, calibration-only modes -1, -2, -4 to -7.
#pragma once

#include "engine/calibration_mode.h"
#include "engine/config_value.h"

namespace korvane {

// Reads calib_mode and line_type from the configuration map (keys already lower-cased) and
// returns the internal mode. Stops (status 1) with the table's message when line_type is missing
// or not one of the values its calib_mode accepts, when calib_mode is above 1, or when calib_mode
// is not a number. Values below -7 are returned unchanged; without calib_mode, or with a value that
// no row accepts (a fraction), the mode is CalibrationMode::none, which the later mode check rejects
// unless the run ends before.
CalibrationMode resolve_calibration_mode(const ConfigValue& configuration);

}  // namespace korvane
