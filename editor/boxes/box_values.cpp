/*
 * Converts between ConfigValue items and field text. Scalars and joined lists go out to the
 * fields; comma-separated integers and C-locale reals come back in. The parsers return an empty
 * optional on any bad piece, so callers can decide to skip storing.
 */
#include "editor/boxes/box_values.h"

#include <QLocale>

#include "editor/common/print_text.h"
#include "editor/common/value_text.h"

using korvane::ConfigValue;

QString scalar_text(const ConfigValue* value) {
    // A null value, or one that scalar_field_text cannot render, gives empty text.
    return value ? scalar_field_text(*value).value_or(QString()) : QString();
}

QString join_values(const ConfigValue* value, const QString& separator) {
    // A value that is not a list is shown as a scalar, so a single number appears without
    // separators.
    if (value == nullptr || !value->is_list()) return scalar_text(value);
    QStringList items;
    for (const ConfigValue& item : value->items()) items << scalar_text(&item);
    return items.join(separator);
}

ConfigValue whole_list(const QList<int>& values) {
    std::vector<ConfigValue> items;
    for (int value : values) items.push_back(ConfigValue::integer(value));
    return ConfigValue::list(std::move(items));
}

QStringList split_values(const QString& text) {
    QStringList items;
    for (const QString& piece : text.split(',')) {
        const QString item = piece.trimmed();
        if (!item.isEmpty()) items << item;
    }
    return items;
}

std::optional<QList<int>> whole_numbers(const QString& text) {
    QList<int> values;
    // Every piece goes to whole_number, empty ones included, and one rejected piece makes the
    // whole result empty.
    for (const QString& piece : text.split(',')) {
        const std::optional<int> value = whole_number(piece);
        if (!value) return std::nullopt;
        values << *value;
    }
    return values;
}

std::optional<QList<int>> whole_number_items(const QString& text) {
    const QStringList items = split_values(text);
    // Empty items are dropped before the items are joined back with bare commas, so " 1, ,2" reads
    // as 1 and 2.
    if (items.isEmpty()) return std::nullopt;
    return whole_numbers(items.join(','));
}

std::optional<double> real_number(const QString& text) {
    QLocale c_locale = QLocale::c();
    // The C locale with group separators rejected makes 2,500 fail instead of reading as 2500. It
    // also makes 2.5 read the same whatever the system locale is.
    c_locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c_locale.toDouble(text.trimmed(), &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

void store_auto_number(ConfigValue& group, const char* key, const QString& text, const QString& message) {
    // Empty text or Auto removes the key, so the group then holds no value for it.
    if (text.isEmpty() || text == "Auto") {
        group.remove(key);
        return;
    }
    if (const std::optional<double> value = real_number(text)) {
        group.set(key, ConfigValue::real(*value));
    } else {
        print_text(message);
    }
}
