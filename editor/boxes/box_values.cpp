#include "editor/boxes/box_values.h"

#include <QLocale>

#include "editor/common/print_text.h"
#include "toolkit/number_text.h"

QString scalar_text(const YAML::Node& node) {
    return node && node.IsScalar() ? QString::fromStdString(node.Scalar()) : QString();
}

QString join_values(const YAML::Node& node, const QString& separator) {
    if (!node || !node.IsSequence()) return scalar_text(node);
    QStringList items;
    for (const YAML::Node& item : node) items << scalar_text(item);
    return items.join(separator);
}

QStringList split_values(const QString& text) {
    QStringList items;
    for (const QString& piece : text.split(',')) {
        const QString item = piece.trimmed();
        if (!item.isEmpty()) items << item;
    }
    return items;
}

std::optional<int> whole_number(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<QList<int>> whole_numbers(const QString& text) {
    QList<int> values;
    for (const QString& piece : text.split(',')) {
        const std::optional<int> value = whole_number(piece);
        if (!value) return std::nullopt;
        values << *value;
    }
    return values;
}

std::optional<double> real_number(const QString& text) {
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

YAML::Node real_node(double value) { return YAML::Node(korvane_util::shortest_text(value)); }

void store_auto_number(YAML::Node& group, const char* key, const QString& text, const QString& message) {
    if (text.isEmpty() || text == "Auto") {
        group.remove(key);
        return;
    }
    if (const std::optional<double> value = real_number(text)) {
        group[key] = real_node(*value);
    } else {
        print_text(message);
    }
}
