/*
 * Flags file names that hold a directory separator.
 */
#include "engine/file_names.h"

namespace korvane {

bool has_directory_part(std::string_view name) { return name.find_first_of("/\\") != std::string_view::npos; }

}  // namespace korvane
