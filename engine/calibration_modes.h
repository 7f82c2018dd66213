// The calibration-only modes: they measure the instrument, print the result and end the run.
#pragma once

namespace korvane {

struct RunContext;
struct RunParameters;

// Mode -4 (Points_to_poly): fits the dispersion polynomial of degree parameters.polynomial_degree
// to the configured (line_pos, wavelength) pairs without reading any image, prints it and stops
// the run with status 0. Called while the parameters are read, before the file checks and the
// cross-checks.
void run_points_to_poly(const RunContext& context, const RunParameters& parameters);

}  // namespace korvane
