// Configuration files read as data: the parsed YAML of one file, the calibration mode of each
// file of a directory (for the list filters), and the search of a key at any depth.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>
#include <string_view>

#include "engine/config_value.h"

// Mode given to a file without any calib_mode key (a file of function commands).
inline constexpr int kFunctionsMode = -99;

// The parsed map of a file (UTF-8, or Latin-1 when the bytes are not UTF-8), or nothing after
// printing "Erreur YAML <path>: <error>" or "Encodage illisible : <path>".
std::optional<korvane::ConfigValue> conf_file_to_dict(const QString& path);

// Each .yaml file of the directory in directory order, with the value of its first calib_mode
// (kFunctionsMode without one). Files that do not parse are left out after their messages, which
// name the file without its directory.
QList<QPair<QString, int>> extract_modes(const QString& directory);

// The value of key in a map, else the first found in its values in order, depth first; in a list
// the first found in its elements. nullptr when absent. Keys compare exactly.
const korvane::ConfigValue* find_key(const korvane::ConfigValue& value, std::string_view key);
