/*
 * Reads YAML configuration files into ConfigValue trees and reports failures through print_text.
 * parse_file is the single reader: it returns either a value or the error text of the file system
 * or the parser. conf_file_to_dict and extract_modes each turn that result into printed messages,
 * and both treat a document that parses to null as unreadable. extract_modes reads each .yaml file
 * of a directory and takes its mode through find_key, which searches a map or list at any depth.
 */
#include "editor/editors/conf_files.h"

#include <QDir>
#include <QFile>
#include <QObject>

#include "editor/common/print_text.h"
#include "editor/common/yaml_file.h"
#include "engine/configuration.h"

namespace {

// Callers test error before they dereference value, so a failure must carry a non-empty error
// text.
struct Parsed {
    std::optional<korvane::ConfigValue> value;
    QString error;  // the parser's or the file system's text, empty when the file parsed
};

Parsed parse_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {std::nullopt, file.errorString()};
    try {
        return {parse_yaml11(decode_utf8_or_latin1(file.readAll())), {}};
    } catch (const korvane::YamlError& error) {
        return {std::nullopt, QString::fromStdString(error.what())};
    }
}

void print_yaml_error(const QString& name, const QString& error) {
    print_text(QObject::tr("Erreur YAML ") + name + ": " + error);
}

void print_unreadable(const QString& name) { print_text(QObject::tr("Encodage illisible : ") + name); }

int mode_of(const korvane::ConfigValue& document) {
    const korvane::ConfigValue* mode = find_key(document, "calib_mode");
    // A missing key or a non-numeric calib_mode gives kFunctionsMode. The first calib_mode found
    // at any depth is used, not only a top-level one.
    if (mode == nullptr || !mode->is_number()) return kFunctionsMode;
    return static_cast<int>(mode->as_number());
}

}  // namespace

std::optional<korvane::ConfigValue> conf_file_to_dict(const QString& path) {
    Parsed parsed = parse_file(path);
    if (!parsed.error.isEmpty()) {
        print_yaml_error(path, parsed.error);
        return std::nullopt;
    }
    if (parsed.value->is_null()) {
        print_unreadable(path);
        return std::nullopt;
    }
    return parsed.value;
}

QList<QPair<QString, int>> extract_modes(const QString& directory) {
    QList<QPair<QString, int>> modes;
    const QDir dir(directory);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Unsorted)) {
        if (!name.endsWith(".yaml")) continue;
        const Parsed parsed = parse_file(dir.filePath(name));
        if (!parsed.error.isEmpty()) print_yaml_error(name, parsed.error);
        // A file that fails to parse prints both the YAML message and the unreadable message
        // before it is skipped; a null document prints only the second.
        if (!parsed.error.isEmpty() || parsed.value->is_null()) {
            print_unreadable(name);
            continue;
        }
        modes.append({name, mode_of(*parsed.value)});
    }
    return modes;
}

const korvane::ConfigValue* find_key(const korvane::ConfigValue& value, std::string_view key) {
    if (value.is_map()) {
        // A map's own key wins over any nested one: for {a: {calib_mode: 1}, calib_mode: 2} the
        // result is the value 2.
        if (const korvane::ConfigValue* found = value.find(key)) return found;
        for (const auto& entry : value.entries())
            if (const korvane::ConfigValue* found = find_key(entry.second, key)) return found;
    } else if (value.is_list()) {
        for (const korvane::ConfigValue& item : value.items())
            if (const korvane::ConfigValue* found = find_key(item, key)) return found;
    }
    return nullptr;
}
