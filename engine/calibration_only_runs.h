// The calibration-only modes: they measure the instrument, print the result and end the run.
#pragma once

namespace korvane {

struct RunContext;
struct RunParameters;
struct BatchState;
struct PreparedTarget;
struct ReducedTarget;

// Mode -4 (Points_to_poly): fits the dispersion polynomial of degree parameters.polynomial_degree
// to the configured (line_pos, wavelength) pairs without reading any image, prints it and stops
// the run with status 0. Called while the parameters are read, before the file checks and the
// cross-checks.
void run_points_to_poly(const RunContext& context, const RunParameters& parameters);

// Modes -1, -2, -5, -6 and -7 on the first target, once the 2D sequence has left it after the
// geometric corrections (target.stack holds the corrected images). Ends the run with a stop,
// except mode -7, which sets context.racine_list to its results list and returns.
void run_calibration_mode(RunContext& context, const RunParameters& parameters, const BatchState& state,
                          PreparedTarget& target, ReducedTarget& reduced);

}  // namespace korvane
