// The editor's YAML files (configuration, observation and ini files), read and written alike.
//
// The editor reads them by the YAML 1.1 scalar rules (yes, no, on and off are booleans), into the
// same ordered value tree the engine uses, and writes them in block style in the map's own key
// order: one "key: value" line per key, one "- value" line per list element (a list under a key
// starts at the key's own indentation), texts quoted only where a plain scalar would not read
// back as the same text.
#pragma once

#include <QByteArray>
#include <QString>

#include "engine/config_value.h"

// A file's bytes as text: UTF-8 when they are valid UTF-8, else Latin-1.
QString decode_utf8_or_latin1(const QByteArray& bytes);

// The first document of text, by the YAML 1.1 rules. Throws korvane::YamlError.
korvane::ConfigValue parse_yaml11(const QString& text);

// The block-style YAML of a value, UTF-8 encoded, each line ended by a line feed.
QByteArray block_yaml(const korvane::ConfigValue& value);
