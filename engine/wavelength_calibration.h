// Wavelength calibration of a processing run (modes 0 to 6): line measurement, dispersion
// polynomial, dispersion and resolving power, and resampling of every raw profile onto one grid.
#pragma once

#include "engine/target.h"

namespace korvane {

struct RunContext;
struct RunParameters;

CalibratedTarget calibrate_target(const RunContext& context, const RunParameters& parameters,
                                  const BatchState& state, const PreparedTarget& target,
                                  const ReducedTarget& reduced);

}  // namespace korvane
