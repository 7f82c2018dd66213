/*
 * Gives run_points_to_poly a body that returns at once, reading neither argument.
 */
#include "engine/calibration_modes.h"

namespace korvane {

void run_points_to_poly(const RunContext&, const RunParameters&) {}

}  // namespace korvane
