// The command-line front of the engine: `korvane [--version | NAME]`.
#pragma once

#include <string>
#include <vector>

namespace korvane {

// arguments: the program's arguments after its name; only the first one matters. "--version"
// (any case) prints the version; NAME runs current_directory/_configuration/NAME.yaml; no
// argument runs _configuration/default.yaml there. Returns the process exit status: 0 after a
// normal run, else the status of the run's stop.
int run_command_line(const std::vector<std::string>& arguments, const std::string& current_directory);

}  // namespace korvane
