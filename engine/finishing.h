// Finishing of a processing run's target: stacking, the corrections in their fixed order, the
// output header and every output file; appends the target's profile (or response) path to
// context.racine_list.
#pragma once

#include "engine/target.h"

namespace korvane {

struct RunContext;
struct RunParameters;

void finish_target(RunContext& context, const RunParameters& parameters, BatchState& state,
                   const PreparedTarget& target, const ReducedTarget& reduced,
                   const CalibratedTarget& calibrated);

}  // namespace korvane
