// The star tables of the help page: loading a table file of the help folder, the extinction
// column of the A-star table, and the search by identifier.
#include <QAbstractItemView>
#include <QFile>
#include <QHeaderView>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "editor/common/print_text.h"
#include "editor/help/help_page.h"
#include "toolkit/profile_helpers.h"

namespace {

constexpr int ra_column = 2;
constexpr int dec_column = 5;
constexpr int number_column = 8;
constexpr int colour_column = 9;  // B-V in the A-star table
constexpr int type_column = 10;

// Degrees of an h m s right ascension or a d m s declination (the sign of the degrees; "-0" is
// positive, as the catalogues write it). Empty when a field is not a number.
std::optional<double> sexagesimal_degrees(const QStringList& fields, int first, bool hours) {
    if (fields.size() < first + 3) return std::nullopt;
    bool ok_a = false, ok_b = false, ok_c = false;
    const double a = fields[first].toDouble(&ok_a);
    const double b = fields[first + 1].toDouble(&ok_b);
    const double c = fields[first + 2].toDouble(&ok_c);
    if (!ok_a || !ok_b || !ok_c) return std::nullopt;
    const double value = std::fabs(a) + b / 60.0 + c / 3600.0;
    if (hours) return value * 15.0;
    return a < 0.0 ? -value : value;
}

void attach_number(QTableWidgetItem* item, std::optional<double> value) {
    if (item != nullptr && value) item->setData(Qt::UserRole, *value);
}

// A cell that sorts by its attached number when both cells carry one, by its text otherwise.
class StarCell : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem& other) const override {
        const QVariant mine = data(Qt::UserRole), theirs = other.data(Qt::UserRole);
        if (mine.isValid() && theirs.isValid()) return mine.toDouble() < theirs.toDouble();
        return QTableWidgetItem::operator<(other);
    }
};

QTableWidgetItem* cell(const QString& text, int column) {
    auto* item = new StarCell(text);
    if (column >= ra_column && column <= dec_column + 2) item->setTextAlignment(Qt::AlignCenter);
    if (column == ra_column || column == dec_column) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
    return item;
}

// The A-star table's B-V column replaced, row by row, by the visual extinction of the star from
// its colour and spectral type; rows that cannot be computed keep their colour. The column takes
// the title "E(B-V)" as soon as one row is computed.
void extinction_column(QTableWidget* table) {
    print_text("calcul extinction");
    bool computed = false;
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* colour = table->item(row, colour_column);
        const QTableWidgetItem* type = table->item(row, type_column);
        if (colour == nullptr || type == nullptr) continue;
        bool number = false;
        const double bv = colour->text().toDouble(&number);
        if (!number) continue;
        try {
            const double a_v = korvane_util::estimate_extinction_A(bv, type->text().toStdString()).A_V;
            colour->setText(QString::number(a_v, 'f', 3));
            colour->setData(Qt::UserRole, a_v);
            computed = true;
        } catch (const std::invalid_argument&) {
            // Not an A type: the row keeps its B-V.
        }
    }
    if (computed) table->setHorizontalHeaderItem(colour_column, new QTableWidgetItem("E(B-V)"));
}

// An identifier whose first word is HD, as "HD" and the rest with single spaces.
QString star_identifier_for_search(const QString& identifier) {
    const QStringList words = identifier.simplified().split(' ', Qt::SkipEmptyParts);
    if (words.isEmpty() || words.first() != "HD") return identifier;
    return "HD " + words.mid(1).join(' ');
}

}  // namespace

void HelpPage::help_load_stars(const QString& file) {
    auto* table = help_stars_table_;
    table->setSortingEnabled(false);
    table->clear();
    table->setRowCount(0);
    table->setColumnCount(0);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    QStringList lines = QString::fromUtf8(in.readAll()).split('\n');
    if (lines.isEmpty()) return;
    QStringList titles = lines.takeFirst().split('\t');
    for (QString& title : titles) title = title.trimmed();
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();

    table->setColumnCount(titles.size());
    table->setHorizontalHeaderLabels(titles);
    table->setRowCount(lines.size());
    for (int row = 0; row < lines.size(); ++row) {
        const QStringList fields = lines[row].trimmed().split('\t');
        for (int column = 0; column < fields.size() && column < titles.size(); ++column) {
            table->setItem(row, column, cell(fields[column].trimmed(), column));
        }
        QStringList trimmed;
        for (const QString& field : fields) trimmed << field.trimmed();
        attach_number(table->item(row, ra_column), sexagesimal_degrees(trimmed, ra_column, true));
        attach_number(table->item(row, dec_column), sexagesimal_degrees(trimmed, dec_column, false));
        bool ok = false;
        const double number = trimmed.value(number_column).toDouble(&ok);
        if (ok) attach_number(table->item(row, number_column), number);
    }
    if (titles.value(colour_column) == "B-V") extinction_column(table);
    table->setSortingEnabled(true);
    table->resizeColumnsToContents();
    table->verticalHeader()->setVisible(false);
}

void HelpPage::help_find_star(const QString& text) {
    auto* table = help_stars_table_;
    HelpSearch& search = help_search;
    if (text != search.table_last) {
        search.table_last = text;
        search.table_matches.clear();
        search.table_current = -1;
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int column : {0, 1}) {
                const QTableWidgetItem* item = table->item(row, column);
                if (item != nullptr &&
                    star_identifier_for_search(item->text()).contains(text, Qt::CaseInsensitive)) {
                    search.table_matches << row;
                    break;
                }
            }
        }
    }
    if (search.table_matches.isEmpty()) return;
    search.table_current = (search.table_current + 1) % search.table_matches.size();
    const int row = search.table_matches[search.table_current];
    table->clearSelection();
    table->selectRow(row);
    table->scrollToItem(table->item(row, 0), QAbstractItemView::PositionAtCenter);
}
