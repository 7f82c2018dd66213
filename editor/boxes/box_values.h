// Values between the fields of the boxes and the YAML groups of the guided panels: lists shown
// joined, fields read back as whole numbers or reals (decimal point only; a decimal comma is an
// error here even where a field's validator accepts it while typing).
#pragma once

#include <yaml-cpp/yaml.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The scalar as written, or the items of a sequence as written joined by separator; empty for
// an absent node.
QString join_values(const YAML::Node& node, const QString& separator);
QString scalar_text(const YAML::Node& node);

// The non-empty comma-separated items of a text, trimmed.
QStringList split_values(const QString& text);

// Every comma-separated piece as a whole number, or empty when one is not.
std::optional<QList<int>> whole_numbers(const QString& text);
std::optional<int> whole_number(const QString& text);
std::optional<double> real_number(const QString& text);

// A real as a YAML scalar of its shortest digits (6562.81, not 6562.8100000000004).
YAML::Node real_node(double value);

// "Auto" or empty removes key from the group; a real is stored; anything else prints message
// and leaves the key.
void store_auto_number(YAML::Node& group, const char* key, const QString& text, const QString& message);
