// The observation file: one entry per target, each a list of 12 or 13 positional values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/calibration_mode.h"
#include "engine/config_value.h"
#include "engine/target.h"

namespace korvane {

struct RunContext;
struct RunParameters;

// Prints the observation file's name, cleans its tabs, checks that it exists and parses it.
// Returns its entries in file order. Stops (status 1) on a parse error or a top level that is not
// a map.
std::vector<ConfigValue::Entry> load_observation_file(const RunContext& context,
                                                      const RunParameters& parameters);

// Checks one entry just before it is processed; nullopt when its image count is 0 (the entry is
// skipped without any further check). Stops (status 1) on the first invalid position.
std::optional<ObservationEntry> read_observation_entry(const std::string& key, const ConfigValue& value,
                                                       CalibrationMode calibration_mode);

// "none" in any case.

}  // namespace korvane
