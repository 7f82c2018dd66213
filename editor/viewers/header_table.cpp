/*
 * Turns FITS cards into the header table's text. A visitor picks the wording for each kind of
 * value a card can hold.
 */
#include "editor/viewers/header_table.h"

#include <QTableWidget>
#include <variant>

#include "toolkit/number_text.h"

QString card_value_text(const korvane_util::FitsCard& card) {
    struct Visitor {
        const korvane_util::FitsCard& card;
        // A card with no value shows its comment, trimmed of surrounding spaces.
        QString operator()(std::monostate) const { return QString::fromStdString(card.comment).trimmed(); }
        QString operator()(bool v) const { return v ? "True" : "False"; }
        QString operator()(std::int64_t v) const { return QString::number(v); }
        QString operator()(double v) const { return QString::fromStdString(korvane_util::float_text(v)); }
        QString operator()(const std::string& v) const { return QString::fromStdString(v); }
    };
    return std::visit(Visitor{card}, card.value);
}

void fill_header_table(QTableWidget* table, const korvane_util::FitsHeader& header) {
    const auto& cards = header.cards();
    // n cards give n - 1 rows, and no cards give 0 rows. setRowCount removes the earlier rows
    // beyond that count.
    const int rows = cards.empty() ? 0 : static_cast<int>(cards.size()) - 1;
    table->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const korvane_util::FitsCard& card = cards[static_cast<std::size_t>(row)];
        // The table takes ownership of each new item.
        table->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(card.key)));
        table->setItem(row, 1, new QTableWidgetItem(card_value_text(card)));
    }
}
