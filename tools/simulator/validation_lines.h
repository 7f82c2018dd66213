// Narrow absorption lines of known wavelength added to a target so that the wavelength scale of
// its final profile can be checked where an observer looks, on lines no calibration was given.
#pragma once

#include <vector>

#include "tools/simulator/instrument.h"
#include "tools/simulator/scene_light.h"

namespace korvane_sim {

// Rest wavelengths of `count` lines spread over the middle 80 % of the detector, clear of the
// target's own lines and of the sky lines, their sub-pixel phases spread evenly over a column.
// Throws std::invalid_argument when the detector has no room for that many.
std::vector<double> validation_line_wavelengths(const Instrument& instrument, const SourceModel& target,
                                                int count);

// Adds the lines (rest wavelengths) to the target's absorption lines.
void add_validation_lines(SourceModel& target, const std::vector<double>& rest_wavelengths);

}  // namespace korvane_sim
