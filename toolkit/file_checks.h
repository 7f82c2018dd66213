// Existence and content checks of input files and the tab clean-up of YAML files.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "toolkit/image.h"

namespace korvane_util {

// Stops with "ERROR: File {name} not found." when no file or directory of that name exists.
void file_exist(const std::string& name);

// The function commands refuse a file holding NaN or infinite values instead of spreading them
// into their output: these stop with "ERROR: File {file} holds a NaN or infinite value at pixel
// ...", the first such pixel given 1-based as FITS numbers it (x = column, y = row).
void check_finite(std::span<const double> profile, const std::string& file);
void check_finite(const Image& image, const std::string& file);

// Whether a name of the observation file is "none" in any case: the file it stands for is unused.
bool is_none(std::string_view name);

// Whether a file or directory of that name exists; prints nothing.
bool file_exist_flag(const std::string& name);

// Replaces every tab of a YAML file by one blank. The cleaned text goes to "tempo_config.yaml" in
// `directory`, which is then renamed over `file`, so `file` is either the original or the whole
// cleaned text. Returns 0 when done (a file without tabs is left untouched); 1 when the file is
// missing (its name is printed) or cannot be rewritten (a line says why; the file is unchanged).
int clean_yaml(const std::string& directory, const std::string& file);

}  // namespace korvane_util
