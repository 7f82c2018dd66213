// Reading of the engine's YAML documents (the configuration file here, the observation file in
// the batch) into ConfigValue trees.
//
// Documents are YAML 1.2: a plain scalar is typed by the core schema (integer, real, true/false,
// null, else text), a quoted scalar is text, so `yes`, `no` and `none` stay texts. A key that
// occurs twice in one map is a syntax error, as the YAML rules say (the parser itself lets it
// through, so it is checked here).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/config_value.h"
#include "engine/run_context.h"

namespace korvane {

// A document that is not valid YAML. what() is the parser's description, with its line and
// column: "Line 3, column 1: duplicate key calib_mode".
class YamlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How plain scalars are typed. The engine reads its documents by the YAML 1.2 core schema; the
// editor reads the same files by the YAML 1.1 rules, under which yes, no, on and off are booleans,
// 010 is octal 8, a real needs a decimal point and an exponent needs its sign (1e5 is a text).
enum class ScalarRules { core, yaml11 };

// Parses the first document of `text`; map keys are kept as written. Throws YamlError.
ConfigValue parse_yaml(const std::string& text, ScalarRules rules = ScalarRules::core);

// The typed value of one plain scalar.
ConfigValue plain_scalar(std::string_view text, ScalarRules rules = ScalarRules::core);

// Loads the run's configuration: checks that context.configuration_file exists, reads it into
// context.configuration_text (the untouched copy), parses it and stores the top-level map with
// its keys lower-cased (the later of two keys equal but for case wins) in context.configuration.
// Stops (status 1) on a missing file, a syntax error, an empty document, a top level that is not
// a map, or a top-level key that is not a text.
void load_configuration(RunContext& context);

}  // namespace korvane
