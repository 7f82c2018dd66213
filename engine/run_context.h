// What the opening steps of a run establish before the processing parameters are read.
#pragma once

#include <string>
#include <vector>

#include "engine/calibration_mode.h"
#include "engine/config_value.h"

namespace korvane {

struct RunContext {
    std::string configuration_file;       // full path of the YAML configuration, extension included
    std::string program_directory;        // directory of the running program, ends with '/'
    std::string configuration_directory;  // program_directory + "_configuration/"
    std::string calib_directory;          // program_directory + "_calib/"
    std::string configuration_text;       // the configuration file as written (its untouched copy)
    ConfigValue configuration;            // parsed map, top-level keys lower-cased (later key wins)
    CalibrationMode calibration_mode = CalibrationMode::none;
    std::string working_path;  // ends with '/'; empty in mode -4
    std::string master_path;   // ends with '/', or empty
    bool has_master_path = false;
    std::string extension = ".fits";       // ".fits" or ".fit"
    bool function_sequence = false;        // `_begin` present
    std::vector<std::string> racine_list;  // full paths of the output profiles
};

}  // namespace korvane
