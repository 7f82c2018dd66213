// Values between the fields of the boxes and the YAML groups of the guided panels: lists shown
// joined, fields read back as whole numbers or reals (decimal point only; a decimal comma is an
// error here even where a field's validator accepts it while typing).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "engine/config_value.h"

// The scalar's text, or the items of a list joined by separator; empty for an absent value.
QString join_values(const korvane::ConfigValue* value, const QString& separator);
QString scalar_text(const korvane::ConfigValue* value);

// Whole numbers as a list value.
korvane::ConfigValue whole_list(const QList<int>& values);

// The non-empty comma-separated items of a text, trimmed.
QStringList split_values(const QString& text);

// Every comma-separated piece as a whole number, or empty when one is not.
std::optional<QList<int>> whole_numbers(const QString& text);
// The whole numbers of the non-empty comma-separated items; empty when there is no item or one
// is not a whole number.
std::optional<QList<int>> whole_number_items(const QString& text);
// A real with a decimal point; a comma is no group separator here (2,500 is not 2500).
std::optional<double> real_number(const QString& text);

// "Auto" or empty removes key from the group; a real is stored; anything else prints message
// and leaves the key.
void store_auto_number(korvane::ConfigValue& group, const char* key, const QString& text,
                       const QString& message);
