/*
 * Holds the ini map as an ordered vector of key/value entries, which starts as the eleven
 * defaults. load replaces it with the file's entries followed by the defaults the file lacks; save
 * writes it through write_file_atomically. Every lookup is a linear scan by key. set overwrites an
 * entry in place or appends it, so the existing order is kept and new keys go at the end. text and
 * flag read scalars with fallbacks, and set_text and set_flag store text and boolean values.
 */
#include "editor/shell/ini_file.h"

#include <QFile>
#include <QObject>
#include <utility>

#include "editor/common/print_text.h"
#include "editor/common/user_files.h"
#include "editor/common/yaml_file.h"
#include "engine/configuration.h"

using korvane::ConfigValue;

namespace {

std::vector<ConfigValue::Entry> default_entries() {
    return {
        {"config_file", ConfigValue::text("")},       {"obs_file", ConfigValue::text("")},
        {"reponse_dir", ConfigValue::text("")},       {"postfix_img", ConfigValue::text("-")},
        {"postfix_cal", ConfigValue::text("_neon-")}, {"prefix_cal", ConfigValue::text("")},
        {"keep_space", ConfigValue::boolean(false)},  {"autosave_obs", ConfigValue::boolean(true)},
        {"parvex_dir", ConfigValue::text("")},        {"lang", ConfigValue::text("Fr")},
        {"file_sep", ConfigValue::text("")},
    };
}

}  // namespace

const QStringList& IniFile::default_keys() {
    // Built once on first call and kept for the life of the program; the order is the order of
    // default_entries.
    static const QStringList keys = [] {
        QStringList names;
        for (const auto& entry : default_entries()) names << QString::fromStdString(entry.first);
        return names;
    }();
    return keys;
}

IniFile::IniFile(QString path) : path_(std::move(path)), entries_(default_entries()) {}

bool IniFile::load() {
    QFile file(path_);
    try {
        if (!file.open(QIODevice::ReadOnly)) throw korvane::YamlError(file.errorString().toStdString());
        const ConfigValue read = parse_yaml11(decode_utf8_or_latin1(file.readAll()));
        if (!read.is_map()) throw korvane::YamlError("not a map");
        std::vector<ConfigValue::Entry> entries = read.entries();
        // Each default is looked for by a linear scan of the file's keys. Missing defaults are
        // appended in default order. Keys the file has beyond the defaults are kept as read.
        for (auto& entry : default_entries()) {
            bool present = false;
            for (const auto& [key, value] : entries) present = present || key == entry.first;
            if (!present) entries.push_back(std::move(entry));
        }
        entries_ = std::move(entries);
        return true;
    } catch (const std::exception&) {
        entries_ = default_entries();
        print_text(QObject::tr("Création du fichier korvane_ini.yaml: ") + path_);
        return false;
    }
}

bool IniFile::save() const {
    // An empty string from write_file_atomically means success; any other string means the write
    // failed.
    if (write_file_atomically(path_, yaml_bytes(ConfigValue::map(entries_))).isEmpty()) return true;
    print_text(QObject::tr("Erreur à la sauvegarde de korvane_ini.yaml : ") + path_);
    return false;
}

QStringList IniFile::keys() const {
    QStringList names;
    for (const auto& entry : entries_) names << QString::fromStdString(entry.first);
    return names;
}

const ConfigValue* IniFile::find(const QString& key) const {
    for (const auto& entry : entries_) {
        if (entry.first == key.toStdString()) return &entry.second;
    }
    return nullptr;
}

ConfigValue* IniFile::find(const QString& key) {
    // The non-const lookup reuses the const one. The entry belongs to this non-const object, so
    // casting away the const does not change an object defined const.
    return const_cast<ConfigValue*>(std::as_const(*this).find(key));
}

QString IniFile::text(const QString& key) const {
    const ConfigValue* value = find(key);
    // An absent key and a null value both give "".
    if (value == nullptr || value->is_null()) return {};
    if (value->is_text()) return QString::fromStdString(value->as_text());
    // A list or map has no scalar text and gives "".
    if (value->is_list() || value->is_map()) return {};
    // A number or other non-text scalar goes through the YAML writer, and trimmed drops the
    // whitespace it adds around the value.
    return QString::fromUtf8(yaml_bytes(*value)).trimmed();
}

bool IniFile::flag(const QString& key, bool fallback) const {
    const ConfigValue* value = find(key);
    // Only a value for which is_integer holds is read, with zero as false and any other number as
    // true. Every other value gives fallback.
    if (value == nullptr || !value->is_integer()) return fallback;
    return value->as_integer() != 0;
}

void IniFile::set(const QString& key, ConfigValue value) {
    if (ConfigValue* existing = find(key)) {
        *existing = std::move(value);
    } else {
        // A new key is appended, so it is written after all the keys that were read.
        entries_.emplace_back(key.toStdString(), std::move(value));
    }
}

void IniFile::set_text(const QString& key, const QString& value) {
    set(key, ConfigValue::text(value.toStdString()));
}

void IniFile::set_flag(const QString& key, bool value) { set(key, ConfigValue::boolean(value)); }
