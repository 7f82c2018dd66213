/*
 * Runs the recalibration box on top of LampImageBox. The constructor sets the validators, the
 * two-column table, and the wiring of the add, remove, line-choice and image-click events.
 * set_config fills the reference-line combo for the panel and loads the group's line_pos and
 * wavelength lists into the table. A Control-click writes the picked column into posy_text,
 * choosing a line writes its wavelength into wave_text, and add_row copies both into a new row.
 * store_config reads the rows back, skips those that do not parse, and replaces both lists only
 * when at least one row remains.
 */
#include "editor/boxes/recal_box.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QDoubleValidator>
#include <QFileInfo>
#include <QHeaderView>
#include <QIntValidator>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "editor/boxes/box_values.h"
#include "editor/common/value_text.h"
#include "editor/viewers/image_view.h"

namespace {

// Each entry ends with its wavelength after the last colon, which is the part line_chosen puts in
// wave_text.
const QStringList kLowResolutionLines = {"Mercure Hg I : 5460.74",   "H alpha :  6562.81",
                                         "Air glow [OI] :  5577.35", "H beta : 4861.34",
                                         "H gamma : 4340.47",        "H delta : 4101.74"};
const QStringList kHighResolutionLines = {"Neon Ne I : 5852.49", "Neon Ne I : 5944.83", "Neon Ne I : 6143.06",
                                          "Neon Ne I : 6506.53", "Neon Ne I : 6532.88", "Neon Ne I : 6598.95",
                                          "Neon Ne I : 6678.15"};
// Colour of the marker line drawn at a picked column.
const QColor kPickedLine(230, 230, 0);

QString cell_text(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    // A cell that was never set has no item and reads as empty text.
    return item == nullptr ? QString() : item->text();
}

}  // namespace

RECAL_box::RECAL_box(QWidget* owner, korvane::ConfigValue& calibration)
    : LampImageBox("recalage.ui", "image_view", tr("Raies de recalage"), owner), calibration_(calibration) {
    field<QLineEdit>("posy_text")->setValidator(new QIntValidator(0, 10000, this));
    auto* wave = new QDoubleValidator(0, 10000, 2, this);
    // With the C locale the validator expects a decimal point, whatever the system locale.
    wave->setLocale(QLocale::c());
    field<QLineEdit>("wave_text")->setValidator(wave);
    auto* table = field<QTableWidget>("recal_table");
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({"Position", "Wavelength"});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only one row can be selected at a time, and remove_row deletes that row.
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(field<QPushButton>("ajouter_btn"), &QPushButton::clicked, this, &RECAL_box::add_row);
    connect(field<QPushButton>("supprimer_btn"), &QPushButton::clicked, this, &RECAL_box::remove_row);
    connect(field<QComboBox>("lines_combo"), &QComboBox::currentIndexChanged, this, &RECAL_box::line_chosen);
    connect(view(), &ImageView::mouse_clicked, this, &RECAL_box::on_click);
}

void RECAL_box::set_config(const QString& panel_name) {
    auto* combo = field<QComboBox>("lines_combo");
    // LRproc has no lamp series, so its lamp button is hidden. Any panel name not listed here,
    // LRcalib included, keeps the lines the combo already holds.
    if (panel_name == "LRproc") {
        combo->clear();
        combo->addItems(kLowResolutionLines);
        field<QPushButton>("calib_name_btn")->hide();
    } else if (panel_name == "HRproc" || panel_name == "HRcalib") {
        combo->clear();
        combo->addItems(kHighResolutionLines);
    }
    // setCurrentIndex emits no signal when the index is already 0, so line_chosen is called
    // directly to make sure wave_text is filled.
    combo->setCurrentIndex(0);
    line_chosen(combo->currentIndex());
    const korvane::ConfigValue* position_list = calibration_.find("line_pos");
    const korvane::ConfigValue* wavelength_list = calibration_.find("wavelength");
    // The table is left as it was unless both keys hold non-empty lists.
    if (!position_list || !wavelength_list || !position_list->is_list() || !wavelength_list->is_list() ||
        position_list->items().empty() || wavelength_list->items().empty())
        return;
    const std::vector<korvane::ConfigValue>& positions = position_list->items();
    const std::vector<korvane::ConfigValue>& wavelengths = wavelength_list->items();
    auto* table = field<QTableWidget>("recal_table");
    // The row count follows the wavelengths: a wavelength without a matching position gets an
    // empty position cell, and extra positions are dropped, so 3 positions and 2 wavelengths give
    // 2 rows.
    table->setRowCount(static_cast<int>(wavelengths.size()));
    for (std::size_t i = 0; i < wavelengths.size(); ++i) {
        const int row = static_cast<int>(i);
        table->setItem(row, 0,
                       new QTableWidgetItem(i < positions.size() ? scalar_text(&positions[i]) : QString()));
        table->setItem(row, 1, new QTableWidgetItem(scalar_text(&wavelengths[i])));
    }
}

void RECAL_box::set_image(const QString& panel_name, const PanelImages& images) {
    set_panel_images(panel_name, images);
}

void RECAL_box::show_science_image() {
    // For LRcalib nothing is displayed; only curr_img is reset, so stepping follows the science
    // file.
    if (panel == "LRcalib") {
        curr_img = "image";
        return;
    }
    LampImageBox::show_science_image();
}

void RECAL_box::line_chosen(int index) {
    if (index < 0) return;
    const QString entry = field<QComboBox>("lines_combo")->itemText(index);
    // section(':', -1) takes the text after the last colon: "H alpha :  6562.81" gives "6562.81".
    field<QLineEdit>("wave_text")->setText(entry.section(':', -1).trimmed());
}

void RECAL_box::on_click(const QPointF& position, Qt::KeyboardModifiers modifiers, QCPItemLine* line) {
    if (!one_modifier(modifiers)) return;
    // A click on an existing marker line removes that line from both the overlay list and the
    // view, and picks nothing.
    if (line != nullptr) {
        image_overlays.removeAll(line);
        view()->remove_item(line);
        return;
    }
    // Nothing is picked without an image. show_click also writes the click readout and stops
    // clicks that fall outside the pixels.
    if (!myimg_data || !show_click(position)) return;
    // Only Control or Meta goes on to picking; a click with another modifier ends after the
    // readout.
    if (!(modifiers & (Qt::ControlModifier | Qt::MetaModifier))) return;
    // show_click has just found a pixel for this same position, so pixel_at returns one here.
    const int x = view()->pixel_at(position)->x();
    // Earlier overlays are removed so that only one picked column is marked. The new line runs at
    // that x from row 0 to the image's row count.
    remove_overlays();
    image_overlays.append(
        view()->add_line(QPointF(x, 0), QPointF(x, static_cast<double>(myimg_data->rows())), kPickedLine, 4));
    field<QLineEdit>("posy_text")->setText(QString::number(x));
}

void RECAL_box::add_row() {
    auto* table = field<QTableWidget>("recal_table");
    const int row = table->rowCount();
    table->insertRow(row);
    // The texts are copied as they are, even when empty; store_config drops rows that do not
    // parse.
    table->setItem(row, 0, new QTableWidgetItem(field<QLineEdit>("posy_text")->text()));
    table->setItem(row, 1, new QTableWidgetItem(field<QLineEdit>("wave_text")->text()));
}

void RECAL_box::remove_row() {
    auto* table = field<QTableWidget>("recal_table");
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    // Nothing happens when no row is selected.
    if (!selected.isEmpty()) table->removeRow(selected.first().row());
}

void RECAL_box::store_config() {
    const auto* table = field<QTableWidget>("recal_table");
    QList<int> positions;
    std::vector<korvane::ConfigValue> wavelengths;
    for (int row = 0; row < table->rowCount(); ++row) {
        const std::optional<int> position = whole_number(cell_text(table, row, 0));
        const std::optional<double> wavelength = real_number(cell_text(table, row, 1));
        // Rows with a missing cell or an unreadable number are skipped, so the two lists always
        // keep the same length.
        if (!position || !wavelength || table->item(row, 0) == nullptr || table->item(row, 1) == nullptr)
            continue;
        positions.push_back(*position);
        wavelengths.push_back(korvane::ConfigValue::real(*wavelength));
    }
    // With no valid rows the group keeps its previous lists, so emptying the table does not clear
    // them.
    if (positions.empty()) return;
    calibration_.set("line_pos", whole_list(positions));
    calibration_.set("wavelength", korvane::ConfigValue::list(std::move(wavelengths)));
}
