// The image tab: one 2D FITS image, its header, and the geometry measurements made on it.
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

#include "editor/common/paths.h"
#include "editor/common/print_text.h"
#include "editor/editors/conf_editor.h"
#include "editor/shell/main_wnd_UI.h"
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

const QColor kVerticalLine(200, 200, 0), kHorizontalLine(200, 0, 0);
constexpr double kLineWidth = 4;
// The file's values as they are, and a block that reaches past the last row or column cut there.
constexpr korvane_util::BinBlockReading kTabBlockReading{false, false, true};

// The index of a numbered image name (m57-3.fits gives 3): the second piece of the name split at
// "-"; empty when there is none or it is not a whole number.
std::optional<int> get_indice_image_name(const QString& filename) {
    const QStringList pieces = short_filename(filename).split('-');
    if (pieces.size() < 2) return std::nullopt;
    bool ok = false;
    const int index = pieces[1].toInt(&ok);
    return ok ? std::optional<int>(index) : std::nullopt;
}

std::optional<std::array<int, 4>> parse_sky(const QString& text) {
    const QStringList pieces = text.split(',');
    if (pieces.size() != 4) return std::nullopt;
    std::array<int, 4> sky{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        sky[static_cast<std::size_t>(i)] = pieces[i].trimmed().toInt(&ok);
        if (!ok) return std::nullopt;
    }
    return sky;
}

}  // namespace

void main_wnd_UI::setup_image_tab() {
    auto* view = widget<ImageView>("image_view");
    auto button = [this](const char* name, void (main_wnd_UI::*slot)()) {
        connect(widget<QPushButton>(name), &QPushButton::clicked, this, slot);
    };
    button("img_open_button", &main_wnd_UI::img_open);
    button("img_plus_btn", &main_wnd_UI::img_plus);
    button("img_moins_btn", &main_wnd_UI::img_moins);
    button("img_point_efface_btn", &main_wnd_UI::img_effacer_point);
    button("recall_hor_line_btn", &main_wnd_UI::recall_hor_line);
    button("zoom11_btn", &main_wnd_UI::zoom11_clicked);
    button("seuils_auto_btn", &main_wnd_UI::seuils_auto_clicked);
    button("smile_btn", &main_wnd_UI::img_compute_smile);
    button("bin_auto_btn", &main_wnd_UI::bin_auto);
    button("show_reticule_btn", &main_wnd_UI::show_reticule);
    button("erase_binzone_btn", &main_wnd_UI::erase_bin_zone);
    button("update_bin_conf_btn", &main_wnd_UI::update_bin_conf);
    button("img_saveas_btn", &main_wnd_UI::saveas_img_clicked);
    button("img_export_btn", &main_wnd_UI::img_export);
    connect(widget<QLineEdit>("img_file_text"), &QLineEdit::editingFinished, this,
            &main_wnd_UI::new_img_name);
    connect(view, &ImageView::mouse_moved, this, &main_wnd_UI::on_mouse_move);
    connect(view, &ImageView::mouse_clicked, this, &main_wnd_UI::on_mouse_click);
    auto* table = widget<QTableWidget>("header_img_table");
    table->setColumnCount(2);
    table->horizontalHeader()->setStretchLastSection(true);
}

void main_wnd_UI::img_remove_overlays() {
    auto* view = widget<ImageView>("image_view");
    for (QCPAbstractItem* item : image_overlays) view->remove_item(item);
    image_overlays.clear();
}

void main_wnd_UI::img_open() {
    const QString path =
        QFileDialog::getOpenFileName(ui, tr("Ouvrir un fichier FITS 2D"), state.obs_file_dir,
                                     tr("Fichiers FITS 2D (*.fits *.fit);;Tous les fichiers (*)"));
    widget<QLineEdit>("img_file_text")->setText(path);
    widget<QLineEdit>("img_list_point_text")->clear();
    img_remove_overlays();
    if (!path.isEmpty()) img_display(path);
}

void main_wnd_UI::new_img_name() {
    const QString path = widget<QLineEdit>("img_file_text")->text();
    if (!path.isEmpty() && QFileInfo::exists(path)) img_display(path);
}

void main_wnd_UI::img_display(const QString& file_name) {
    const int request = ++img_display_request;
    read_fits_image_later(
        this, file_name,
        [this, request, file_name](FitsImage image) {
            if (request != img_display_request) return;
            auto* view = widget<ImageView>("image_view");
            curr_img = image.data;
            view->show_image(curr_img);
            img_seuil_bas = view->levels().low;
            img_seuil_haut = view->levels().high;
            curr_img_header = std::move(image.header);
            fill_header_table(widget<QTableWidget>("header_img_table"), curr_img_header);
            emit img_displayed(file_name);
        },
        [this, request](const QString& error) {
            if (request != img_display_request) return;
            QMessageBox::critical(ui, tr("Erreur"), error);
        });
}

void main_wnd_UI::img_plus() {
    const QString path = widget<QLineEdit>("img_file_text")->text();
    if (path.isEmpty()) return;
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
    widget<QLineEdit>("img_file_text")->setText(next);
    print_text(tr("Fichier image : ") + next);
    new_img_name();
}

void main_wnd_UI::img_moins() {
    const QString path = widget<QLineEdit>("img_file_text")->text();
    if (path.isEmpty()) return;
    const std::optional<int> index = get_indice_image_name(path);
    if (!index || *index - 1 <= 0) return;
    QString previous = path;
    previous.replace("-" + QString::number(*index), "-" + QString::number(*index - 1));
    if (!QFileInfo::exists(previous)) {
        print_text(tr("Dernier fichier image"));
        return;
    }
    widget<QLineEdit>("img_file_text")->setText(previous);
    print_text(tr("Fichier image : ") + previous);
    new_img_name();
}

void main_wnd_UI::on_mouse_move(const QPointF& position) {
    auto* view = widget<ImageView>("image_view");
    if (!view->in_image_rect(position)) return;
    const std::optional<QPoint> pixel = view->pixel_at(position);
    if (!pixel) {
        ui->statusBar()->clearMessage();
        return;
    }
    ui->statusBar()->showMessage(position_text(*pixel, view->value_at(*pixel)));
}

void main_wnd_UI::on_mouse_click(const QPointF& position, Qt::KeyboardModifiers modifiers,
                                 QCPItemLine* line) {
    if (!one_modifier(modifiers)) return;
    auto* view = widget<ImageView>("image_view");
    if (line != nullptr) {
        image_overlays.removeAll(line);
        view->remove_item(line);
        return;
    }
    if (!view->in_image_rect(position)) return;
    const std::optional<QPoint> pixel = view->pixel_at(position);
    if (!pixel) {
        ui->statusBar()->clearMessage();
        return;
    }
    const int x = pixel->x(), y = pixel->y();
    ui->statusBar()->showMessage(click_text(*pixel, view->value_at(*pixel)));
    const auto columns = static_cast<double>(curr_img->columns()),
               rows = static_cast<double>(curr_img->rows());
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) {
        image_overlays.append(view->add_line(QPointF(x, 0), QPointF(x, rows), kVerticalLine, kLineWidth));
    } else if (modifiers & Qt::AltModifier) {
        image_overlays.append(
            view->add_line(QPointF(0, y), QPointF(columns, y), kHorizontalLine, kLineWidth));
        last_hor_line = y;
    } else {
        imgpx.append(x);
        imgpy.append(y);
        view->set_markers(imgpx, imgpy);
        auto* points = widget<QLineEdit>("img_list_point_text");
        points->setText(points->text().isEmpty() ? QString::number(x)
                                                 : points->text() + "," + QString::number(x));
    }
}

void main_wnd_UI::img_effacer_point() {
    imgpx.clear();
    imgpy.clear();
    widget<ImageView>("image_view")->set_markers(imgpx, imgpy);
}

void main_wnd_UI::recall_hor_line() {
    if (last_hor_line == 0 || !curr_img) return;
    image_overlays.append(widget<ImageView>("image_view")
                              ->add_line(QPointF(0, last_hor_line),
                                         QPointF(static_cast<double>(curr_img->columns()), last_hor_line),
                                         kHorizontalLine, kLineWidth));
}

void main_wnd_UI::zoom11_clicked() { widget<ImageView>("image_view")->zoom_one_to_one(); }

void main_wnd_UI::seuils_auto_clicked() {
    auto* view = widget<ImageView>("image_view");
    if (!curr_img) return;
    set_auto_levels(*view);
    img_seuil_bas = view->levels().low;
    img_seuil_haut = view->levels().high;
}

void main_wnd_UI::img_compute_smile() {
    auto* view = widget<ImageView>("image_view");
    img_remove_overlays();
    if (smile_roi != nullptr) {
        view->remove_item(smile_roi);
        smile_roi = nullptr;
        return;
    }
    if (!curr_img) return;
    smile_roi = view->add_rect(default_smile_rect(*curr_img), Qt::red, 2);
    connect(smile_roi, &RectRegion::region_change_finished, this, &main_wnd_UI::_on_smile_roi_final);
}

void main_wnd_UI::_on_smile_roi_final() {
    if (!curr_img || smile_roi == nullptr) return;
    if (const std::optional<std::int64_t> radius = smile_radius(*curr_img, smile_roi->region()))
        widget<QLineEdit>("smile_text")->setText(QString::number(*radius));
}

void main_wnd_UI::bin_auto() {
    if (!curr_img) return;
    const korvane_util::Image& image = *curr_img;
    const int m = static_cast<int>(image.columns()) / 2;
    korvane_util::TiltMeasure tilt;
    try {
        tilt = korvane_util::compute_tilt(image, m - korvane_util::kBinBlockHalfColumns,
                                          m + korvane_util::kBinBlockHalfColumns,
                                          korvane_util::kBinBlockHalfRows, korvane_util::kBinBlockHalfRows);
    } catch (const korvane_util::Stop&) {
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
    const BinZones zones = zones_around_trace(*extent, tilt.posy0);
    widget<QLabel>("bin_liste_label")->setText(sky_text(zones.sky, ","));
    widget<QLabel>("bin_size_label")->setText(QString::number(zones.bin_size));
    widget<QLabel>("bin_posy_label")->setText(QString::number(zones.posy));
    display_bin_zone(zones.sky, zones.bin_size, zones.posy);
}

void main_wnd_UI::show_reticule() {
    if (!curr_img) return;
    auto* list = widget<QLabel>("bin_liste_label");
    auto* size = widget<QLabel>("bin_size_label");
    auto* posy = widget<QLabel>("bin_posy_label");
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
    if (!sky || !size_ok || !posy_ok) {
        print_text(tr("Zones de binning non valides : ") + list->text());
        return;
    }
    display_bin_zone(*sky, bin_size, row);
}

void main_wnd_UI::display_bin_zone(const std::array<int, 4>& sky, int bin_size, int posy) {
    auto* view = widget<ImageView>("image_view");
    img_remove_overlays();
    for (BandRegion* band : draw_bin_zones(*view, sky, bin_size, posy)) {
        image_overlays.append(band);
        connect(band, &BandRegion::region_change_finished, this, &main_wnd_UI::update_region_change);
    }
}

void main_wnd_UI::update_region_change() {
    const std::optional<BinZones> zones = drawn_bin_zones(image_overlays);
    if (!zones) return;
    widget<QLabel>("bin_liste_label")->setText(sky_text(zones->sky, ","));
    widget<QLabel>("bin_size_label")->setText(QString::number(zones->bin_size));
    widget<QLabel>("bin_posy_label")->setText(QString::number(zones->posy));
}

void main_wnd_UI::erase_bin_zone() { img_remove_overlays(); }

void main_wnd_UI::update_bin_conf() {
    conf_editor->update_conf_file("bin_size: ", widget<QLabel>("bin_size_label")->text());
    conf_editor->update_conf_file("sky: [", widget<QLabel>("bin_liste_label")->text() + "]");
}

void main_wnd_UI::saveas_img_clicked() {
    if (!curr_img) return;
    const QString name = QFileDialog::getSaveFileName(ui, tr("Sauver fichier FITS image"), state.spc_file_dir,
                                                      tr("Fichiers FITS 2D (*.fits *.fit)"));
    if (name.isEmpty()) return;
    try {
        korvane_util::save_fits_image(name.toStdString(), *curr_img, curr_img_header, "");
    } catch (const korvane_util::Stop&) {
        QMessageBox::critical(ui, tr("Erreur"), tr("Ecriture impossible du fichier ") + name);
    }
}

void main_wnd_UI::img_export() {
    const QString proposed = widget<QLineEdit>("img_file_text")->text().section('.', 0, 0) + ".png";
    const QString name = QFileDialog::getSaveFileName(ui, tr("Sauver fichier png"), proposed,
                                                      tr("Fichiers png (*.png);;Tous les fichiers (*)"));
    if (name.isEmpty()) return;
    if (!widget<ImageView>("image_view")->export_png(name, 1200))
        QMessageBox::critical(ui, tr("Erreur"), tr("Ecriture impossible du fichier ") + name);
}
