// The one writer of the YAML files Korvane writes (observation files, the editor's ini file and
// the configuration files of the guided panels).
//
// Block style in the map's own key order: one "key: value" line per key, one "- value" line per
// list element (a list under a key starts at the key's own indentation, anything under a list
// element is indented by two blanks), texts quoted only where a plain scalar would not read back,
// by the YAML 1.1 rules the editor reads these files with, as the same text. Empty lists and maps
// are written [] and {}; reals always carry a decimal point (1.0e-05, 2.0).
#pragma once

#include <string>

#include "engine/config_value.h"

namespace korvane {

// The block-style YAML of a value, UTF-8, each line ended by a line feed.
std::string block_yaml(const ConfigValue& value);

}  // namespace korvane
