// Resolution of the configuration keys calib_mode and line_type into the internal calibration
// mode that steers a run: processing modes 0 to 6, calibration-only modes -1, -2, -4 to -7.
#pragma once

#include "engine/config_value.h"

namespace korvane {

// The mode given to a run without calib_mode, or with a calib_mode that no row of the table
// accepts (a fraction): the later mode check rejects it unless the run ends before.
inline constexpr int kNoCalibrationMode = 100;

// Reads calib_mode and line_type from the configuration map (keys already lower-cased) and
// returns the internal mode. Stops (status 1) with the table's message when line_type is missing
// or not one of the values its calib_mode accepts, when calib_mode is above 1, or when calib_mode
// is not a number. Values below -7 are returned unchanged.
int resolve_calibration_mode(const ConfigValue& configuration);

}  // namespace korvane
