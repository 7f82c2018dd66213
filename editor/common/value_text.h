// Configuration values as the editor's fields show them, the way Python writes them: None for a
// null, True and False, whole numbers, reals in their shortest form with ".0" on whole values,
// texts as they are; and the whole numbers that fields give back.
#pragma once

#include <QString>
#include <optional>

#include "engine/config_value.h"

// The text of a scalar; nothing for a list or a map, which each field shows its own way.
std::optional<QString> scalar_field_text(const korvane::ConfigValue& value);

// The whole number of a field's text, white space around it ignored; nothing when it holds none.
std::optional<int> whole_number(const QString& text);
