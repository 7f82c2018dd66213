// The editor's YAML files (configuration, observation and ini files) as Qt sees them: bytes
// decoded, text parsed by the YAML 1.1 scalar rules (yes, no, on and off are booleans) into the
// engine's value tree, and the tree written by the engine's one writer (engine/yaml_writer.h).
#pragma once

#include <QByteArray>
#include <QString>

#include "engine/config_value.h"

// A file's bytes as text: UTF-8 when they are valid UTF-8, else Latin-1.
QString decode_utf8_or_latin1(const QByteArray& bytes);

// The first document of text, by the YAML 1.1 rules. Throws korvane::YamlError.
korvane::ConfigValue parse_yaml11(const QString& text);

// The bytes of a file holding the value (korvane::block_yaml).
QByteArray yaml_bytes(const korvane::ConfigValue& value);
