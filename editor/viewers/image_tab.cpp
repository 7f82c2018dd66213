/*
 * Drives the image tab: the open dialog, the file field and the plus and minus buttons all end in
 * img_display, which reads a FITS file through loader_ and, for the latest request only, hands its
 * pixels, statistics and header to the view and the header table. Clicks on the view with exactly
 * one modifier add a marker, a vertical or a horizontal line, or remove a line under the pointer.
 * Lines and bin bands are tracked in image_overlays, so remove_overlays can take them all off
 * before a new set is drawn. The smile rectangle and the bands report back through signals, and
 * the bin labels hold the zones that update_bin_conf sends on as configuration lines.
 */
#include "editor/viewers/image_tab.h"

#include <qcustomplot.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <cmath>

#include "editor/common/form_widget.h"
#include "editor/common/paths.h"
#include "editor/common/print_text.h"
#include "editor/viewers/bin_zone_bands.h"
#include "editor/viewers/header_table.h"
#include "editor/viewers/image_file.h"
#include "editor/viewers/image_geometry.h"
#include "editor/viewers/image_regions.h"
#include "editor/viewers/image_view.h"
#include "toolkit/console.h"
#include "toolkit/fits_files.h"
#include "toolkit/trace_geometry.h"

namespace {

// Ctrl or Meta clicks draw the vertical colour, Alt clicks the horizontal one.
const QColor kVerticalLine(200, 200, 0), kHorizontalLine(200, 0, 0);
constexpr double kLineWidth = 4;
constexpr int kExportWidth = 1200;  // pixels of the exported PNG
// The file's values as they are, and a block that reaches past the last row or column cut there.
constexpr korvane_util::BinBlockReading kTabBlockReading{false, false, true};

// The index of a numbered image name (m57-3.fits gives 3): the second piece of the name split at
// "-"; empty when there is none or it is not a whole number.
std::optional<int> get_indice_image_name(const QString& filename) {
    // Only pieces[1] is read, so any piece after it has no effect on the index.
    const QStringList pieces = short_filename(filename).split('-');
    if (pieces.size() < 2) return std::nullopt;
    bool ok = false;
    const int index = pieces[1].toInt(&ok);
    return ok ? std::optional<int>(index) : std::nullopt;
}

}  // namespace

ImageTab::ImageTab(QMainWindow* form, EditorState& state, QObject* parent)
    : QObject(parent),
      form_(form),
      state_(state),
      view_(form_widget<ImageView>(form, "image_view")),
      file_text_(form_widget<QLineEdit>(form, "img_file_text")),
      points_text_(form_widget<QLineEdit>(form, "img_list_point_text")),
      smile_text_(form_widget<QLineEdit>(form, "smile_text")),
      bin_list_label_(form_widget<QLabel>(form, "bin_liste_label")),
      bin_size_label_(form_widget<QLabel>(form, "bin_size_label")),
      bin_posy_label_(form_widget<QLabel>(form, "bin_posy_label")),
      header_table_(form_widget<QTableWidget>(form, "header_img_table")),
      status_bar_(form_widget<QStatusBar>(form, "statusbar")) {
    // Connects a button, looked up by object name like the widgets above, to a member slot of this
    // tab.
    auto button = [this, form](const char* name, void (ImageTab::*slot)()) {
        connect(form_widget<QPushButton>(form, name), &QPushButton::clicked, this, slot);
    };
    button("img_open_button", &ImageTab::img_open);
    button("img_plus_btn", &ImageTab::img_plus);
    button("img_moins_btn", &ImageTab::img_moins);
    button("img_point_efface_btn", &ImageTab::img_effacer_point);
    button("recall_hor_line_btn", &ImageTab::recall_hor_line);
    button("zoom11_btn", &ImageTab::zoom11_clicked);
    button("seuils_auto_btn", &ImageTab::seuils_auto_clicked);
    button("smile_btn", &ImageTab::img_compute_smile);
    button("bin_auto_btn", &ImageTab::bin_auto);
    button("show_reticule_btn", &ImageTab::show_reticule);
    button("erase_binzone_btn", &ImageTab::erase_bin_zone);
    button("update_bin_conf_btn", &ImageTab::update_bin_conf);
    button("img_saveas_btn", &ImageTab::saveas_img_clicked);
    button("img_export_btn", &ImageTab::img_export);
    connect(file_text_, &QLineEdit::editingFinished, this, &ImageTab::new_img_name);
    connect(view_, &ImageView::mouse_moved, this, &ImageTab::on_mouse_move);
    connect(view_, &ImageView::mouse_clicked, this, &ImageTab::on_mouse_click);
    header_table_->setColumnCount(2);
    header_table_->horizontalHeader()->setStretchLastSection(true);
}

// Only items listed in image_overlays go: the smile rectangle and the markers, which are not in
// the list, stay.
void ImageTab::remove_overlays() {
    for (QCPAbstractItem* item : image_overlays) view_->remove_item(item);
    image_overlays.clear();
}

// A cancelled dialog still empties the field, the points text and the overlays; only a chosen path
// is displayed.
void ImageTab::img_open() {
    const QString path =
        QFileDialog::getOpenFileName(form_, tr("Ouvrir un fichier FITS 2D"), state_.obs_file_dir,
                                     tr("Fichiers FITS 2D (*.fits *.fit);;Tous les fichiers (*)"));
    file_text_->setText(path);
    points_text_->clear();
    remove_overlays();
    if (!path.isEmpty()) img_display(path);
}

// Also reached from img_plus and img_moins; a path that does not exist is ignored without a
// message.
void ImageTab::new_img_name() {
    const QString path = file_text_->text();
    if (!path.isEmpty() && QFileInfo::exists(path)) img_display(path);
}

void ImageTab::img_display(const QString& file_name) {
    // Each call takes a new request number; both callbacks compare it with display_request_, so a
    // slow read that finishes after a newer one is dropped, result or error alike.
    const int request = ++display_request_;
    loader_.read_later(
        this, file_name,
        [this, request, file_name](FitsImage image) {
            if (request != display_request_) return;
            curr_img = image.data;
            view_->show_image(curr_img, std::move(image.statistics));
            // The tab's threshold copies follow whatever levels show_image left in the view,
            // automatic or kept from before.
            img_seuil_bas = view_->levels().low;
            img_seuil_haut = view_->levels().high;
            curr_img_header = std::move(image.header);
            fill_header_table(header_table_, curr_img_header);
            emit img_displayed(file_name);
        },
        [this, request](const QString& error) {
            if (request != display_request_) return;
            QMessageBox::critical(form_, tr("Erreur"), error);
        });
}

void ImageTab::img_plus() {
    const QString path = file_text_->text();
    if (path.isEmpty()) return;
    // Example: index 3 turns "-3" into "-4" in the path, and the next file is shown only if it
    // exists.
    const std::optional<int> index = get_indice_image_name(path);
    if (!index) {
        print_text(tr("Indice non détecté"));
        return;
    }
    QString next = path;
    next.replace("-" + QString::number(*index), "-" + QString::number(*index + 1));
    if (!QFileInfo::exists(next)) {
        print_text(tr("Dernier fichier image"));
        return;
    }
    file_text_->setText(next);
    print_text(tr("Fichier image : ") + next);
    new_img_name();
}

void ImageTab::img_moins() {
    const QString path = file_text_->text();
    if (path.isEmpty()) return;
    const std::optional<int> index = get_indice_image_name(path);
    // Stops without a message when the previous index would be 0 or less: index 2 goes to "-1",
    // index 1 does nothing.
    if (!index || *index - 1 <= 0) return;
    QString previous = path;
    previous.replace("-" + QString::number(*index), "-" + QString::number(*index - 1));
    if (!QFileInfo::exists(previous)) {
        print_text(tr("Dernier fichier image"));
        return;
    }
    file_text_->setText(previous);
    print_text(tr("Fichier image : ") + previous);
    new_img_name();
}

void ImageTab::on_mouse_move(const QPointF& position) {
    // Outside the image rectangle the previous message stays; on its far edge pixel_at fails and
    // the message is cleared.
    if (!view_->in_image_rect(position)) return;
    const std::optional<QPoint> pixel = view_->pixel_at(position);
    if (!pixel) {
        status_bar_->clearMessage();
        return;
    }
    status_bar_->showMessage(position_text(*pixel, view_->value_at(*pixel)));
}

void ImageTab::on_mouse_click(const QPointF& position, Qt::KeyboardModifiers modifiers, QCPItemLine* line) {
    // Only a click with exactly one of Shift, Ctrl, Alt and Meta acts; with that modifier, a line
    // near the pointer is removed instead of anything being added.
    if (!one_modifier(modifiers)) return;
    if (line != nullptr) {
        image_overlays.removeAll(line);
        view_->remove_item(line);
        return;
    }
    if (!view_->in_image_rect(position)) return;
    const std::optional<QPoint> pixel = view_->pixel_at(position);
    if (!pixel) {
        status_bar_->clearMessage();
        return;
    }
    const int x = pixel->x(), y = pixel->y();
    status_bar_->showMessage(click_text(*pixel, view_->value_at(*pixel)));
    // Lines run the full height or width of the image in plot units, one unit per pixel.
    const auto columns = static_cast<double>(curr_img->columns()),
               rows = static_cast<double>(curr_img->rows());
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) {
        image_overlays.append(view_->add_line(QPointF(x, 0), QPointF(x, rows), kVerticalLine, kLineWidth));
    } else if (modifiers & Qt::AltModifier) {
        image_overlays.append(
            view_->add_line(QPointF(0, y), QPointF(columns, y), kHorizontalLine, kLineWidth));
        // Remembered for recall_hor_line; a line on row 0 is stored as 0, which that method reads
        // as no line.
        last_hor_line = y;
    } else {
        imgpx.append(x);
        imgpy.append(y);
        view_->set_markers(imgpx, imgpy);
        auto* points = points_text_;
        points->setText(points->text().isEmpty() ? QString::number(x)
                                                 : points->text() + "," + QString::number(x));
    }
}

// Clears the marker coordinates and the drawn markers; points_text_ keeps its columns.
void ImageTab::img_effacer_point() {
    imgpx.clear();
    imgpy.clear();
    view_->set_markers(imgpx, imgpy);
}

void ImageTab::recall_hor_line() {
    // Redraws the last Alt-clicked row across the current image width; nothing happens without an
    // image or before any such click.
    if (last_hor_line == 0 || !curr_img) return;
    image_overlays.append(view_->add_line(QPointF(0, last_hor_line),
                                          QPointF(static_cast<double>(curr_img->columns()), last_hor_line),
                                          kHorizontalLine, kLineWidth));
}

void ImageTab::zoom11_clicked() { view_->zoom_one_to_one(); }

// After the view computes automatic levels, the tab's copies of the thresholds follow.
void ImageTab::seuils_auto_clicked() {
    if (!curr_img) return;
    set_auto_levels(*view_);
    img_seuil_bas = view_->levels().low;
    img_seuil_haut = view_->levels().high;
}

// Works as a toggle: a press with a rectangle shown removes it and stops; either press first
// clears the line and band overlays.
void ImageTab::img_compute_smile() {
    remove_overlays();
    if (smile_roi != nullptr) {
        view_->remove_item(smile_roi);
        smile_roi = nullptr;
        return;
    }
    if (!curr_img) return;
    smile_roi = view_->add_rect(default_smile_rect(*curr_img), Qt::red, 2);
    // The radius is computed only when a drag of the rectangle ends, not while it moves.
    connect(smile_roi, &RectRegion::region_change_finished, this, &ImageTab::_on_smile_roi_final);
}

void ImageTab::_on_smile_roi_final() {
    if (!curr_img || smile_roi == nullptr) return;
    // An empty result leaves the smile field as it was.
    if (const std::optional<std::int64_t> radius = smile_radius(*curr_img, smile_roi->region()))
        smile_text_->setText(QString::number(*radius));
}

void ImageTab::bin_auto() {
    if (!curr_img) return;
    const korvane_util::Image& image = *curr_img;
    // Tilt is measured on a block of columns centred on the middle one, m ± kBinBlockHalfColumns;
    // 1000 columns give m = 500.
    const int m = static_cast<int>(image.columns()) / 2;
    korvane_util::TiltMeasure tilt;
    try {
        tilt = korvane_util::compute_tilt(image, m - korvane_util::kBinBlockHalfColumns,
                                          m + korvane_util::kBinBlockHalfColumns,
                                          korvane_util::kBinBlockHalfRows, korvane_util::kBinBlockHalfRows);
    } catch (const korvane_util::Stop&) {
        // Without a trace the search goes on from {0, rows / 2}; 600 rows give 300.
        tilt = {0.0, static_cast<int>(image.rows()) / 2};
        print_text(tr("trace non trouvée, valeur par défaut posY milieur image"));
    }
    std::optional<korvane_util::BinTraceExtent> extent;
    try {
        // The block's own errors are told by the one message below.
        const korvane_util::HeldStops quiet;
        extent = korvane_util::bin_trace_extent(image, tilt, kTabBlockReading);
    } catch (const std::exception&) {
        print_text(tr("Echec mode auto"));
        return;
    }
    if (!extent) {
        print_text(tr("Pas de trace trouvée, échec mode auto"));
        return;
    }
    // The zones found fill the three labels and are drawn as bands, the same path that
    // show_reticule takes.
    const BinZones zones = zones_around_trace(*extent, tilt.posy0);
    bin_list_label_->setText(sky_text(zones.sky, ","));
    bin_size_label_->setText(QString::number(zones.bin_size));
    bin_posy_label_->setText(QString::number(zones.posy));
    display_bin_zone(zones.sky, zones.bin_size, zones.posy);
}

void ImageTab::show_reticule() {
    if (!curr_img) return;
    auto* list = bin_list_label_;
    auto* size = bin_size_label_;
    auto* posy = bin_posy_label_;
    // Defaults for the image height are written only when the sky list is empty; a filled list
    // keeps the size and row labels as typed.
    if (list->text().isEmpty()) {
        const BinZones zones = default_bin_zones(static_cast<int>(curr_img->rows()));
        list->setText(sky_text(zones.sky, ","));
        size->setText(QString::number(zones.bin_size));
        posy->setText(QString::number(zones.posy));
    }
    const std::optional<std::array<int, 4>> sky = parse_sky(list->text());
    bool size_ok = false, posy_ok = false;
    const int bin_size = size->text().toInt(&size_ok);
    const int row = posy->text().toInt(&posy_ok);
    // All three labels must parse, otherwise nothing is drawn and the list text is shown in the
    // message.
    if (!sky || !size_ok || !posy_ok) {
        print_text(tr("Zones de binning non valides : ") + list->text());
        return;
    }
    display_bin_zone(*sky, bin_size, row);
}

// Replaces the current overlays with the bands; dragging a band calls back into
// update_region_change, which rewrites the labels.
void ImageTab::display_bin_zone(const std::array<int, 4>& sky, int bin_size, int posy) {
    remove_overlays();
    show_bin_zones(*view_, image_overlays, {sky, bin_size, posy}, this,
                   [this](const BinZones& zones) { update_region_change(zones); });
}

void ImageTab::update_region_change(const BinZones& zones) {
    bin_list_label_->setText(sky_text(zones.sky, ","));
    bin_size_label_->setText(QString::number(zones.bin_size));
    bin_posy_label_->setText(QString::number(zones.posy));
}

void ImageTab::erase_bin_zone() { remove_overlays(); }

// Sends the label texts as they are, with no check; the sky value is the list label followed by
// "]".
void ImageTab::update_bin_conf() {
    emit conf_value_written("bin_size: ", bin_size_label_->text());
    emit conf_value_written("sky: [", bin_list_label_->text() + "]");
}

void ImageTab::saveas_img_clicked() {
    if (!curr_img) return;
    const QString name = QFileDialog::getSaveFileName(
        form_, tr("Sauver fichier FITS image"), state_.spc_file_dir, tr("Fichiers FITS 2D (*.fits *.fit)"));
    if (name.isEmpty()) return;
    try {
        // Only a Stop from writing is reported in the message box.
        korvane_util::save_fits_image(name.toStdString(), *curr_img, curr_img_header, "");
    } catch (const korvane_util::Stop&) {
        QMessageBox::critical(form_, tr("Erreur"), tr("Ecriture impossible du fichier ") + name);
    }
}

void ImageTab::img_export() {
    // Proposes everything before the first '.' in the field plus ".png": "/data/m57-3.fits" gives
    // "/data/m57-3.png".
    const QString proposed = file_text_->text().section('.', 0, 0) + ".png";
    const QString name = QFileDialog::getSaveFileName(form_, tr("Sauver fichier png"), proposed,
                                                      tr("Fichiers png (*.png);;Tous les fichiers (*)"));
    if (name.isEmpty()) return;
    // The PNG is kExportWidth pixels wide, its height keeping the plot's proportions.
    if (!view_->export_png(name, kExportWidth))
        QMessageBox::critical(form_, tr("Erreur"), tr("Ecriture impossible du fichier ") + name);
}
