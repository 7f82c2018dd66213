/*
 * Edits the geometry group over a lamp image. Ctrl or Meta clicks pick x limits as vertical lines,
 * Alt clicks pick excluded y rows as horizontal lines, and a draggable red rectangle measures the
 * smile radius into its field. set_config fills the fields and hides the tilt and slant frame and
 * the smile controls. set_image clears every overlay before it swaps the series. store_config
 * parses each field into the group on its own. Overlays live in image_overlays and smile_roi.
 */
#include "editor/boxes/geom_box.h"

#include <qcustomplot.h>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "editor/boxes/box_values.h"
#include "editor/boxes/widgets.h"
#include "editor/common/print_text.h"
#include "editor/common/value_text.h"
#include "editor/viewers/image_geometry.h"
#include "editor/viewers/image_regions.h"
#include "editor/viewers/image_view.h"

namespace {
// Lines picked by a click are drawn thicker than lines redrawn from the fields by the
// visualisation button.
constexpr double kPickedWidth = 4, kShownWidth = 2;
const char* const kPressedStyle = "background-color: steelblue; color: white;";

// With zero decimals, smile is limited to whole numbers within ±1000000, read with a decimal point
// whatever the system locale is.
std::unique_ptr<QDoubleValidator> whole_number_validator() {
    auto inner = std::make_unique<QDoubleValidator>(-1000000.0, 1000000.0, 0);
    inner->setLocale(QLocale::c());
    return inner;
}
}  // namespace

GEOM_box::GEOM_box(QWidget* owner, korvane::ConfigValue& geometry)
    : LampImageBox("geom_img.ui", "geom_view", tr("Géométrie du spectre"), owner), geometry_(geometry) {
    field<QLineEdit>("tilt_text")->setValidator(new AutoOrDoubleValidator(this));
    field<QLineEdit>("slant_text")->setValidator(new AutoOrDoubleValidator(this));
    field<QLineEdit>("smile_text")->setValidator(new AutoOrDoubleValidator(whole_number_validator(), this));
    connect(field<QPushButton>("visu_lines_btn"), &QPushButton::clicked, this, &GEOM_box::toggle_visu_lines);
    connect(field<QPushButton>("smile_btn"), &QPushButton::clicked, this, &GEOM_box::smile_clicked);
    connect(view(), &ImageView::mouse_clicked, this, &GEOM_box::on_click);
}

void GEOM_box::set_config(const std::array<bool, 3>& hidden) {
    const korvane::ConfigValue& group = geometry_;
    field<QLineEdit>("xlimit_text")->setText(join_values(group.find("xlimit"), ", "));
    field<QLineEdit>("ylimit_text")->setText(join_values(group.find("posy_exclude"), ", "));
    // A missing tilt shows Auto, the text that store_auto_number turns into removal of the key.
    field<QLineEdit>("tilt_text")->setText(group.find("tilt") ? scalar_text(group.find("tilt")) : "Auto");
    field<QLineEdit>("slant_text")
        ->setText(group.find("slant") ? scalar_text(group.find("slant"))
                  : hidden[0]         ? "Auto"
                                      : "0");
    field<QLineEdit>("smile_text")
        ->setText(group.find("smile_radius") ? scalar_text(group.find("smile_radius")) : "None");
    field<QFrame>("frame_tilt_slant")->setVisible(!hidden[0]);
    // These branches override the texts just read. Hidden, tilt is forced to Auto; shown, slant
    // becomes 0.0, and tilt becomes 0.0 or Auto by hidden[2]. So the group's tilt never reaches
    // the field, and its slant only does when the frame is hidden.
    if (hidden[0]) {
        field<QLineEdit>("tilt_text")->setText("Auto");
    } else {
        field<QLineEdit>("slant_text")->setText("0.0");
        field<QLineEdit>("tilt_text")->setText(hidden[2] ? "0.0" : "Auto");
    }
    // Hidden smile controls show None, which store_config skips, so a hidden smile never writes
    // smile_radius.
    if (hidden[2]) field<QLineEdit>("smile_text")->setText("None");
    for (const char* name : {"smile_text", "smile_lbl", "smile_btn"})
        field<QWidget>(name)->setVisible(!hidden[2]);
    // Hiding widgets changes the size the form needs, and the box is shrunk to what remains.
    fit_to_contents();
}

void GEOM_box::set_image(const QString& panel_name, const PanelImages& images) {
    // The lines and the smile rectangle belong to the old image, so they go before the new series
    // is shown.
    remove_overlays();
    remove_smile_roi();
    set_panel_images(panel_name, images);
}

void GEOM_box::add_limit(const QString& field_name, double at, bool vertical, const QColor& first,
                         const QColor& second) {
    auto* text = field<QLineEdit>(field_name);
    // A field already holding two values starts over: its text and every overlay are cleared,
    // lines of the other axis included. So "120, 980" followed by a click at 300 gives "300".
    if (split_values(text->text()).size() >= 2) {
        text->clear();
        remove_overlays();
    }
    // Positions are truncated to whole pixels; 412.7 becomes 412.
    const QString value = QString::number(static_cast<int>(at));
    const bool has_one = split_values(text->text()).size() == 1;
    // The first value of a pair is drawn in first's colour, and the second in second's colour with
    // the text becoming "a, b".
    text->setText(has_one ? text->text() + ", " + value : value);
    const auto columns = static_cast<double>(myimg_data->columns()),
               rows = static_cast<double>(myimg_data->rows());
    const QPointF from = vertical ? QPointF(at, 0) : QPointF(0, at);
    const QPointF to = vertical ? QPointF(at, rows) : QPointF(columns, at);
    image_overlays.append(view()->add_line(from, to, has_one ? second : first, kPickedWidth));
}

void GEOM_box::on_click(const QPointF& position, Qt::KeyboardModifiers modifiers, QCPItemLine* line) {
    // Only clicks that pass one_modifier and report no line item are taken, and only while an
    // image is loaded.
    if (!one_modifier(modifiers) || line != nullptr || !myimg_data) return;
    if (!show_click(position)) return;
    const std::optional<QPoint> pixel = view()->pixel_at(position);
    // Ctrl or Meta picks an x limit at the pixel column, drawn as a vertical line; Alt picks a y
    // row, drawn as a horizontal line.
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) {
        add_limit("xlimit_text", pixel->x(), true, QColor("deepskyblue"), QColor("tomato"));
    } else if (modifiers & Qt::AltModifier) {
        add_limit("ylimit_text", pixel->y(), false, QColor("forestgreen"), QColor("blueviolet"));
    }
}

void GEOM_box::toggle_visu_lines() {
    auto* button = field<QPushButton>("visu_lines_btn");
    // The button's checked state decides between showing and clearing. Both paths first clear
    // every line and the smile rectangle.
    button->setStyleSheet(button->isChecked() ? kPressedStyle : "");
    remove_overlays();
    remove_smile_roi();
    if (!button->isChecked() || !myimg_data) return;
    const auto columns = static_cast<double>(myimg_data->columns()),
               rows = static_cast<double>(myimg_data->rows());
    // A field that does not parse as whole numbers draws no lines.
    if (const std::optional<QList<int>> xs = whole_numbers(field<QLineEdit>("xlimit_text")->text()))
        for (int x : *xs)
            image_overlays.append(
                view()->add_line(QPointF(x, 0), QPointF(x, rows), QColor("deepskyblue"), kShownWidth));
    if (const std::optional<QList<int>> ys = whole_numbers(field<QLineEdit>("ylimit_text")->text()))
        for (int y : *ys)
            image_overlays.append(
                view()->add_line(QPointF(0, y), QPointF(columns, y), QColor("forestgreen"), kShownWidth));
}

void GEOM_box::remove_smile_roi() {
    if (smile_roi == nullptr) return;
    view()->remove_item(smile_roi);
    smile_roi = nullptr;
}

// The button toggles: a second click removes the rectangle and leaves the measured text in the
// field.
void GEOM_box::smile_clicked() {
    remove_overlays();
    if (smile_roi != nullptr) {
        remove_smile_roi();
        return;
    }
    if (!myimg_data) return;
    smile_roi = view()->add_rect(default_smile_rect(*myimg_data), Qt::red, 2);
    // The radius is measured only once a drag ends, not during it.
    connect(smile_roi, &RectRegion::region_change_finished, this, &GEOM_box::on_smile_roi_final);
}

void GEOM_box::on_smile_roi_final() {
    if (!myimg_data || smile_roi == nullptr) return;
    // When smile_radius yields nothing, the field keeps its previous text.
    if (const std::optional<std::int64_t> radius = smile_radius(*myimg_data, smile_roi->region()))
        field<QLineEdit>("smile_text")->setText(QString::number(*radius));
}

void GEOM_box::store_config() {
    const QString xlimit = field<QLineEdit>("xlimit_text")->text();
    // An empty xlimit leaves the group's xlimit as it was, whereas an empty ylimit removes
    // posy_exclude.
    if (!xlimit.isEmpty()) {
        if (const std::optional<QList<int>> values = whole_numbers(xlimit)) {
            geometry_.set("xlimit", whole_list(*values));
        } else {
            print_text(tr("Erreur valeur xlimit non valide"));
        }
    }
    const QString ylimit = field<QLineEdit>("ylimit_text")->text();
    if (ylimit.isEmpty()) {
        geometry_.remove("posy_exclude");
    } else {
        // Only the first two pieces are read, and they are stored in ascending order, so "900,
        // 100" becomes [100, 900]. A single value is an error.
        const QStringList pieces = ylimit.split(',');
        const std::optional<int> a = whole_number(pieces[0]);
        const std::optional<int> b = pieces.size() >= 2 ? whole_number(pieces[1]) : std::nullopt;
        if (a && b) {
            geometry_.set("posy_exclude", whole_list({std::min(*a, *b), std::max(*a, *b)}));
        } else {
            print_text(tr("Erreur valeur ylimit non valide"));
        }
    }
    store_auto_number(geometry_, "tilt", field<QLineEdit>("tilt_text")->text(),
                      tr("Erreur valeur tilt non valide"));
    store_auto_number(geometry_, "slant", field<QLineEdit>("slant_text")->text(),
                      tr("Erreur valeur slant non valide"));
    const QString smile = field<QLineEdit>("smile_text")->text();
    if (!smile.isEmpty() && smile != "None") {
        // A whole number is stored as an integer, and otherwise as a real with a decimal point, so
        // 35 and 35.5 keep their types.
        if (const std::optional<int> whole = whole_number(smile)) {
            geometry_.set("smile_radius", korvane::ConfigValue::integer(*whole));
        } else if (const std::optional<double> radius = real_number(smile)) {
            geometry_.set("smile_radius", korvane::ConfigValue::real(*radius));
        } else {
            print_text(tr("Erreur valeur smile radius non valide"));
        }
    }
}
