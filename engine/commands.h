// One-shot function commands of a configuration file (keys beginning with an underscore, such
// as _img_add or _pro_norm), run after the opening steps and before the processing parameters.
#pragma once

#include "engine/run_context.h"

namespace korvane {

// Runs the function command the configuration holds, if any; a one-shot command ends the run
// with its stop. Returns normally when there is no command to run.
void run_function_commands(RunContext& context);

}  // namespace korvane
