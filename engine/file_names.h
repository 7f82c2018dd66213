// Names that the configuration and the observation file give to files: bare names of files of
// the working directory (or of the master or calibration directory), never paths.
#pragma once

#include <string_view>

namespace korvane {

// True when the name holds a directory separator ('/' or '\'), so that joined to its directory
// it would name a file somewhere else.
bool has_directory_part(std::string_view name);

}  // namespace korvane
