// The engine's entry: one run from a configuration file to the list of output profiles.
#pragma once

#include <string>
#include <vector>

#include "engine/run_context.h"

namespace korvane {

// Runs the batch described by configuration_file (full path, extension included) and returns
// racine_list, the full paths of the output profiles. Every message goes to standard output; a
// configuration or data error, a one-shot command and the calibration-only modes that end after
// printing end the run with korvane_util::Stop (status 0 or 1), after "End." has been printed.
// The program's _configuration and _calib directories are looked for beside the running
// executable (/proc/self/exe).
std::vector<std::string> main(const std::string& configuration_file);

// The same run with the program directory given (tests, or a caller that knows where the program
// data are); program_directory need not end with a separator.
std::vector<std::string> main(const std::string& configuration_file, const std::string& program_directory);

// Opens a run: locates the program directories, cleans the configuration file of tabs, loads it,
// resolves the calibration mode, handles the version key, reads and checks the working and master
// paths and the FITS extension, notes a _begin sequence and answers _version. Returns the run's
// context or stops.
RunContext open_run(const std::string& configuration_file, const std::string& program_directory);

// Directory of the running executable, ending with '/'; the current directory when it cannot
// be read.
std::string executable_directory();

}  // namespace korvane
