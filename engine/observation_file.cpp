/*
 * Reads the observation file into its top-level entries and turns one entry's positional list into
 * an ObservationEntry. load_observation_file handles the whole file; read_observation_entry then
 * checks each entry separately. It takes the calibration mode because the lamp count is required
 * only when the mode uses a lamp. Each failed check stops with status 1, and most messages name
 * the entry's key.
 */
#include "engine/observation_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "engine/configuration.h"
#include "engine/file_names.h"
#include "engine/formats.h"
#include "engine/parameters.h"
#include "engine/run_context.h"
#include "toolkit/console.h"
#include "toolkit/file_checks.h"

namespace korvane {

using korvane_util::is_none;
using korvane_util::print_line;
using korvane_util::stop;

std::vector<ConfigValue::Entry> load_observation_file(const RunContext& context,
                                                      const RunParameters& parameters) {
    const std::string name = context.working_path + parameters.batch_name + ".yaml";
    print_line("Observation file: " + name);
    korvane_util::clean_yaml(context.working_path, name);
    korvane_util::file_exist(name);
    std::string text;
    {
        std::ifstream in(name, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ConfigValue document;
    try {
        document = parse_yaml(text);
    } catch (const YamlError& error) {
        stop(1, {"Error while parsing " + parameters.batch_name + ".yaml file:", error.what()});
    }
    // An empty document parses to null and yields an empty list rather than an error.
    if (document.is_null()) return {};
    if (!document.is_map())
        stop(1, "BATCH FILE ERROR: " + name + " must hold one entry per target (key: list of parameters).");
    return document.entries();
}

namespace {

// Names carry no type check: a name written as a number is taken as its text.
std::string name_at(const ConfigValue& value) {
    switch (value.kind()) {
        case ConfigValue::Kind::Text:
            return value.as_text();
        case ConfigValue::Kind::Integer:
            return natural(value.as_integer());
        case ConfigValue::Kind::Real:
            return natural(value.as_number());
        case ConfigValue::Kind::Boolean:
            return value.as_boolean() ? "true" : "false";
        default:
            return "";
    }
}

// Only an integer passes; a real such as 2.0 stops with a message built from `what` and the key.
// No sign is checked here.
std::int64_t count_at(const ConfigValue& value, const std::string& key, const std::string& what) {
    if (!value.is_integer())
        stop(1, "BATCH FILE ERROR: " + what + " of " + key + " object is not an integer.");
    return value.as_integer();
}

// Every name of an entry is joined to the working (or master) directory, and the catalogue name
// goes into the output file names: none may lead to another directory.
void check_bare_names(const ObservationEntry& entry) {
    const std::pair<const char*, const std::string*> names[] = {
        {"catalogue name", &entry.catalogue_name},
        {"object name", &entry.image_base},
        {"calibration name", &entry.lamp_base},
        {"flat-field name", &entry.flat_name},
        {"dark name", &entry.dark_name},
        {"offset name", &entry.offset_name},
        {"transmission profile name", &entry.transmission_name}};
    // This runs right after the names are read and before any count, so a bad name stops the entry
    // even when its counts are also wrong.
    for (const auto& [what, name] : names)
        if (has_directory_part(*name))
            stop(1, {"BATCH FILE ERROR: " + std::string(what) + " " + *name + " of " + entry.key +
                         " object has a directory part.",
                     "(names are files of the working directory, or of master_path for names beginning with "
                     "__)"});
}

}  // namespace

std::optional<ObservationEntry> read_observation_entry(const std::string& key, const ConfigValue& value,
                                                       CalibrationMode calibration_mode) {
    // Positions 0 to 11 are required and position 12, the flat shift, is optional. Any other
    // length, or a value that is not a list, stops.
    if (!value.is_list() || (value.items().size() != 12 && value.items().size() != 13))
        stop(1, "ERROR: Incorrect number of parameters for " + key + " object.");
    const std::vector<ConfigValue>& items = value.items();
    if (!items[0].is_text()) stop(1, "BATCH FILE ERROR: catalogue name parameter is not a string.");
    if (!items[1].is_text()) stop(1, "BATCH FILE ERROR: object name parameter is not a string.");
    if (!items[2].is_integer()) stop(1, "BATCH FILE ERROR: object number parameter is not an integer.");
    // Only positions 0 to 2 are checked before this test, so a skipped entry may hold anything
    // from position 3 on.
    if (items[2].as_integer() == 0) return std::nullopt;

    ObservationEntry entry;
    entry.key = key;
    entry.catalogue_name = items[0].as_text();
    entry.image_base = items[1].as_text();
    entry.image_count = items[2].as_integer();
    if (entry.image_count < 0) stop(1, "BATCH FILE ERROR: object number parameter is negative.");
    entry.lamp_base = name_at(items[3]);
    entry.flat_name = name_at(items[5]);
    entry.dark_name = name_at(items[7]);
    entry.offset_name = name_at(items[9]);
    entry.transmission_name = name_at(items[11]);
    check_bare_names(entry);
    const bool lamp_mode = traits(calibration_mode).uses_lamp;
    // In lamp modes position 4 must be an integer. In other modes an integer there is still read,
    // and any other value leaves lamp_count untouched by this code.
    if (lamp_mode || items[4].is_integer())
        entry.lamp_count = count_at(items[4], key, "number of spectral calibration images");
    // A "none" name means the count position is never read: flats then count 0, darks and offsets
    // -1. For example, dark "None" with text at position 8 passes.
    entry.flat_count = is_none(entry.flat_name) ? 0 : count_at(items[6], key, "number of flat-field images");
    entry.dark_count = is_none(entry.dark_name) ? -1 : count_at(items[8], key, "number of dark images");
    entry.offset_count =
        is_none(entry.offset_name) ? -1 : count_at(items[10], key, "number of offset images");
    // Dark and offset counts are kept as read; only flat_count must be 0 or more.
    if (entry.flat_count < 0)
        stop(1,
             "BATCH FILE ERROR: number of flat-field images of " + key + " object is negative (0 or more).");
    if (items.size() == 13) {
        if (!items[12].is_number())
            stop(1, "BATCH FILE ERROR: flat shift of " + key + " object is not a number.");
        entry.flat_shift = items[12].as_number();
    }
    // This is checked after every other position, so a lamp count of 0 stops only once the rest of
    // the entry has passed.
    if (lamp_mode && entry.lamp_count < 1)
        stop(1, "BATCH FILE ERROR: number of spectral calibration images is incorrect (>0).");
    return entry;
}

}  // namespace korvane
