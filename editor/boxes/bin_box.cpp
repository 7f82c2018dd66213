/*
 * Binds the binning form's fields to the binning group given to the constructor, and draws its
 * bands on the image shown. set_config copies sky, bin_size and posy from the group into the
 * fields. set_image and the next and previous buttons choose which file the view shows.
 * show_reticule turns the field texts into bands and, through a callback, writes dragged bands
 * back into the same fields. store_config copies the fields back into the group, so the fields are
 * the state shared by the image side and the configuration side, and the group changes only when
 * store_config runs.
 */
#include "editor/boxes/bin_box.h"

#include <qcustomplot.h>

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "editor/boxes/box_values.h"
#include "editor/common/print_text.h"
#include "editor/common/value_text.h"
#include "editor/viewers/bin_zone_bands.h"
#include "editor/viewers/image_view.h"

// Each of the four form buttons is looked up by object name in binning.ui and wired to one slot.
// The binning group is held by reference, so it must outlive the box.
BIN_box::BIN_box(QWidget* owner, korvane::ConfigValue& binning)
    : ImageBox("binning.ui", "bin_view", tr("Gestion zones de binning"), owner), binning_(binning) {
    connect(field<QPushButton>("img_next_btn"), &QPushButton::clicked, this, &BIN_box::img_next);
    connect(field<QPushButton>("img_prev_btn"), &QPushButton::clicked, this, &BIN_box::img_prev);
    connect(field<QPushButton>("show_zones_btn"), &QPushButton::clicked, this, &BIN_box::show_reticule);
    connect(field<QPushButton>("clear_zones_btn"), &QPushButton::clicked, this, &BIN_box::erase_bin_zone);
}

// An absent key leaves its field empty, since join_values and scalar_text give empty text for a
// null value.
void BIN_box::set_config() {
    const korvane::ConfigValue& group = binning_;
    field<QLineEdit>("sky_zone_text")->setText(join_values(group.find("sky"), ", "));
    field<QLineEdit>("bin_size_text")->setText(scalar_text(group.find("bin_size")));
    field<QLabel>("posy_lbl")->setText(scalar_text(group.find("posy")));
}

// The panel name is kept, and the first image of the series becomes the current file. The name
// field is cleared again when display_file fails, so it only names an image that is actually
// shown.
void BIN_box::set_image(const QString& panel_name, const PanelImages& images) {
    panel = panel_name;
    file_img = first_images(images).image;
    field<QLineEdit>("img_name_text")->setText(QFileInfo(file_img).fileName());
    if (!display_file(file_img)) field<QLineEdit>("img_name_text")->clear();
}

// direction is +1 or -1 from the two buttons. When step_file yields no neighbouring file, the
// current file and the name field stay as they are. Unlike set_image, this ignores the display
// result.
void BIN_box::step(int direction) {
    if (const std::optional<QString> stepped = step_file(file_img, direction)) {
        file_img = *stepped;
        field<QLineEdit>("img_name_text")->setText(QFileInfo(file_img).fileName());
        display_file(file_img);
    }
}

void BIN_box::img_next() { step(1); }

void BIN_box::img_prev() { step(-1); }

// Returns at once when no image is loaded, since the row count comes from that image.
void BIN_box::show_reticule() {
    if (!myimg_data) return;
    auto* sky_field = field<QLineEdit>("sky_zone_text");
    auto* size_field = field<QLineEdit>("bin_size_text");
    auto* posy_field = field<QLabel>("posy_lbl");
    const int rows = static_cast<int>(myimg_data->rows());
    // An empty sky field means no bands yet. Default zones computed from the image height fill all
    // three fields first, so the parsing below has text to read.
    if (sky_field->text().isEmpty()) {
        const BinZones zones = default_bin_zones(rows);
        posy_field->setText(QString::number(zones.posy));
        size_field->setText(QString::number(zones.bin_size));
        sky_field->setText(sky_text(zones.sky, ","));
    }
    const std::optional<std::array<int, 4>> sky = parse_sky(sky_field->text());
    const std::optional<int> bin_size = whole_number(size_field->text());
    // Sky or bin size text that does not parse leaves the current overlays in place and draws
    // nothing.
    if (!sky || !bin_size) return;
    const std::optional<int> posy = whole_number(posy_field->text());
    // A missing or zero posy centres the band; an image of 1000 rows puts it at row 500.
    const int row = posy && *posy != 0 ? *posy : rows / 2;
    // Old bands are removed before the new ones are added, so repeated clicks do not stack
    // overlays.
    remove_overlays();
    // The callback runs as the bands change and writes them into the fields, which store_config
    // later reads.
    show_bin_zones(*view(), image_overlays, {*sky, *bin_size, row}, this,
                   [this](const BinZones& zones) { update_region_change(zones); });
}

// Writes the dragged bands with the same comma separator that show_reticule uses, so that the sky
// text can be parsed back.
void BIN_box::update_region_change(const BinZones& zones) {
    field<QLabel>("posy_lbl")->setText(QString::number(zones.posy));
    field<QLineEdit>("bin_size_text")->setText(QString::number(zones.bin_size));
    field<QLineEdit>("sky_zone_text")->setText(sky_text(zones.sky, ","));
}

void BIN_box::erase_bin_zone() { remove_overlays(); }

// sky, bin_size and posy are stored in that order. An empty field stores zeros and prints an
// error. A sky or bin size that does not parse returns at once, so the values after it keep what
// the group held.
void BIN_box::store_config() {
    const QString sky = field<QLineEdit>("sky_zone_text")->text();
    if (sky.isEmpty()) {
        binning_.set("sky", whole_list({0, 0, 0, 0}));
        print_text(tr("Erreur valeur sky non valide"));
    } else {
        const std::optional<QList<int>> values = whole_numbers(sky);
        // A sky text such as 10,20,30,40 becomes a list of integers. Any piece that is not a whole
        // number aborts before bin_size and posy are touched.
        if (!values) return;
        binning_.set("sky", whole_list(*values));
    }
    const QString bin_size = field<QLineEdit>("bin_size_text")->text();
    if (bin_size.isEmpty()) {
        binning_.set("bin_size", korvane::ConfigValue::integer(0));
        print_text(tr("Erreur valeur bin size à zéro"));
    } else {
        const std::optional<int> value = whole_number(bin_size);
        if (!value) return;
        binning_.set("bin_size", korvane::ConfigValue::integer(*value));
    }
    const QString posy = field<QLabel>("posy_lbl")->text();
    if (posy.isEmpty()) {
        binning_.set("posy", korvane::ConfigValue::integer(0));
        print_text(tr("Erreur valeur posy à zéro"));
    } else if (const std::optional<int> value = whole_number(posy)) {
        binning_.set("posy", korvane::ConfigValue::integer(*value));
    }
}
