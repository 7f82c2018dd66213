/*
 * Turns configuration scalars into field text with Python's spellings, and reads whole numbers
 * back from field text.
 */
#include "editor/common/value_text.h"

#include "toolkit/number_text.h"

using korvane::ConfigValue;

std::optional<QString> scalar_field_text(const ConfigValue& value) {
    switch (value.kind()) {
        case ConfigValue::Kind::Null:
            return "None";
        case ConfigValue::Kind::Boolean:
            return value.as_boolean() ? "True" : "False";
        case ConfigValue::Kind::Integer:
            return QString::number(value.as_integer());
        case ConfigValue::Kind::Real:
            // Reals go through the toolkit's shortest float text, the same text the engine writes.
            return QString::fromStdString(korvane_util::float_text(value.as_number()));
        case ConfigValue::Kind::Text:
            return QString::fromStdString(value.as_text());
        case ConfigValue::Kind::List:
        case ConfigValue::Kind::Map:
            break;
    }
    return std::nullopt;
}

std::optional<int> whole_number(const QString& text) {
    bool ok = false;
    // " 12 " gives 12 after trimming; "3.0", "12a" and an empty text give nothing.
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}
