// The batch of a processing run: the banner, the observation file and the per-target loop.
#pragma once

#include <string>
#include <vector>

namespace korvane {

struct RunContext;
struct RunParameters;

// Processes every entry of the observation file in file order and returns racine_list (also
// kept in context.racine_list). The calibration-only modes end the run at their first target.
std::vector<std::string> run_batch(RunContext& context, const RunParameters& parameters);

}  // namespace korvane
