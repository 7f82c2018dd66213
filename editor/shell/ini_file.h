// The editor's ini file korvane_ini.yaml beside the program: the last configuration and
// observation files, the naming rules of image files, the external viewer's directory, the
// language. A YAML map read by the YAML 1.1 rules and written in block style; the map written
// keeps the key order of the file read, the default keys it lacked added at its end, and any
// other key carried unchanged.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "engine/config_value.h"

class IniFile {
public:
    // The eleven default keys in the order in which a new file is written.
    static const QStringList& default_keys();

    explicit IniFile(QString path);

    // Reads the file; when it cannot be read as a YAML map the defaults stay and
    // "Création du fichier korvane_ini.yaml: " with the path is printed (the file is written at
    // exit). Returns whether the file was read.
    bool load();
    // Writes the map through a temporary file renamed over the ini file, so that a failed write
    // leaves the old file whole; on failure prints "Erreur à la sauvegarde de korvane_ini.yaml : "
    // with the path. Returns whether it was written.
    bool save() const;

    const QString& path() const { return path_; }
    QStringList keys() const;

    // A scalar as text: a text as it is, a number or boolean as YAML writes it, null or an absent
    // key as "".
    QString text(const QString& key) const;
    // A boolean key; a text or absent key gives fallback.
    bool flag(const QString& key, bool fallback) const;
    void set_text(const QString& key, const QString& value);
    void set_flag(const QString& key, bool value);

private:
    korvane::ConfigValue* find(const QString& key);
    const korvane::ConfigValue* find(const QString& key) const;
    void set(const QString& key, korvane::ConfigValue value);

    QString path_;
    std::vector<korvane::ConfigValue::Entry> entries_;
};
