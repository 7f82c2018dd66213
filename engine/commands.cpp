#include "engine/commands.h"

namespace korvane {

// No function command is known yet: every configuration goes on to its processing parameters.
void run_function_commands(RunContext&) {}

}  // namespace korvane
