// The spectrum tab (Spc_tab): profiles plotted over each other, the active profile's header and
// title, the cursor, marked points, clearing and PNG export, and the gallery's double-click.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>

#include "editor/common/paths.h"
#include "editor/shell/main_wnd_UI.h"
#include "editor/viewers/header_table.h"
#include "editor/viewers/plot_widget.h"
#include "editor/viewers/spectrum_title.h"
#include "toolkit/console.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"
#include "toolkit/profile_operations.h"

namespace {
constexpr std::array<const char*, 6> curve_colours = {"blue",      "red",        "seagreen",
                                                      "orangered", "blueviolet", "chocolate"};
constexpr double curve_pen_width = 1.5;

QFont text_font(int points, bool bold) {
    QFont font;
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

bool is_curve(const QCPAbstractPlottable* plottable, const QCPGraph* markers) {
    return plottable != nullptr && plottable != markers && !plottable->name().isEmpty();
}
}  // namespace

void main_wnd_UI::setup_spectrum_tab() {
    profil_view = widget<PlotWidget>("profil_view");
    style_plot(profil_view, 12);
    profil_view->view_box()->enable_region_selection = true;
    linecursor = new PlotCursor(profil_view);
    spc_title_element = new QCPTextElement(profil_view, "");
    profil_view->plotLayout()->insertRow(0);
    profil_view->plotLayout()->addElement(0, 0, spc_title_element);
    spc_effacer_point();
    update_graph_title();

    connect(linecursor, &PlotCursor::dragged, this, &main_wnd_UI::linecursor_sig_dragged);
    connect(profil_view, &QCustomPlot::plottableClick, this,
            [this](QCPAbstractPlottable* plottable, int, QMouseEvent* event) {
                auto* curve = qobject_cast<QCPGraph*>(plottable);
                if (!is_curve(curve, spc_markers) || event->button() != Qt::LeftButton) return;
                handle_curve_click(curve, curve->name());
                plot_scene_clicked(event);
            });
    connect(widget<QPushButton>("spc_open_button"), &QPushButton::clicked, this, &main_wnd_UI::spc_open);
    connect(widget<QLineEdit>("spc_file_line"), &QLineEdit::editingFinished, this,
            &main_wnd_UI::new_spc_name);
    connect(widget<QPushButton>("spc_display_btn"), &QPushButton::clicked, this,
            &main_wnd_UI::spc_display_clicked);
    connect(widget<QPushButton>("spc_efface_btn"), &QPushButton::clicked, this,
            &main_wnd_UI::spc_efface_clicked);
    connect(widget<QPushButton>("autoscale_btn"), &QPushButton::clicked, this,
            &main_wnd_UI::spc_autoscale_clicked);
    connect(widget<QPushButton>("affiche_curseur_btn"), &QPushButton::clicked, this,
            &main_wnd_UI::affiche_curseur_clicked);
    connect(widget<QPushButton>("legend_btn"), &QPushButton::clicked, this,
            &main_wnd_UI::affiche_legend_clicked);
    connect(widget<QPushButton>("clear_labels_btn"), &QPushButton::clicked, this,
            &main_wnd_UI::clear_labels_clicked);
    connect(widget<QLineEdit>("titre_graph_text"), &QLineEdit::returnPressed, this,
            &main_wnd_UI::update_graph_title);
    connect(widget<QLineEdit>("soustitre_graph_text"), &QLineEdit::returnPressed, this,
            &main_wnd_UI::update_graph_title);

    auto* export_button = widget<QPushButton>("spc_export_btn");
    connect(export_button, &QPushButton::clicked, this, [this] { spc_export(1200); });
    export_button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(export_button, &QWidget::customContextMenuRequested, this, [this, export_button](QPoint pos) {
        QMenu menu(export_button);
        connect(menu.addAction("1200 px"), &QAction::triggered, this, [this] { spc_export(1200); });
        connect(menu.addAction(tr("Taille affichée")), &QAction::triggered, this,
                [this] { spc_export(std::nullopt); });
        menu.exec(export_button->mapToGlobal(pos));
    });
    connect(widget<QListWidget>("img_list_view"), &QListWidget::itemDoubleClicked, this,
            &main_wnd_UI::img_item_doubleclicked);

    connect(widget<QPushButton>("check_atm_btn"), &QPushButton::clicked, this,
            &main_wnd_UI::check_atm_clicked);
    connect(widget<QPushButton>("check_balmer"), &QPushButton::clicked, this,
            &main_wnd_UI::check_balmer_clicked);
    connect(widget<QPushButton>("spc_norm_btn"), &QPushButton::clicked, this, &main_wnd_UI::spc_norm);
    connect(widget<QPushButton>("spc_crop_btn"), &QPushButton::clicked, this, &main_wnd_UI::spc_crop);
    connect(widget<QPushButton>("spc_crop_undo_btn"), &QPushButton::clicked, this,
            &main_wnd_UI::spc_crop_undo);
    connect(widget<QPushButton>("spc_shift_apply_btn"), &QPushButton::clicked, this,
            &main_wnd_UI::spec_shift_ang);
    connect(widget<QPushButton>("save_spc_btn"), &QPushButton::clicked, this, &main_wnd_UI::save_spc_clicked);
}

// ---- Reading and plotting -------------------------------------------------------------------

ProfileFile main_wnd_UI::read_fits_spectre(const QString& file_name) {
    widget<QLabel>("nom_spc_label")->setText(short_filename(file_name));
    const std::string path = file_name.toStdString();
    try {
        korvane_util::FitsHeader header = korvane_util::load_fits_header(path);
        if (header.has("NAXIS2")) {
            QMessageBox::information(ui, tr("Erreur"), tr("Fichier fits 2D"));
            return {{0.0}, {0.0}, std::move(header)};
        }
        auto [pro, read_header] = korvane_util::load_spec_fits(path);
        std::vector<double> lamb = korvane_util::get_wavelength(read_header);
        if (lamb.size() != pro.size())
            throw ProfileReadError((file_name + tr(" : NAXIS1 ne correspond pas aux données")).toStdString());
        return {std::move(lamb), std::move(pro), std::move(read_header)};
    } catch (const korvane_util::Stop&) {
        throw ProfileReadError(
            (tr("Le fichier %1 ne peut pas être lu comme profil FITS (détails dans la console).")
                 .arg(file_name))
                .toStdString());
    }
}

void main_wnd_UI::spc_open() {
    const QString path =
        QFileDialog::getOpenFileName(ui, tr("Ouvrir un fichier FITS de spectre"), state.spc_file_dir,
                                     tr("Fichiers FITS 1D (*.fits *.fit);;Tous les fichiers (*)"));
    state.spc_file_dir = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
    widget<QLineEdit>("spc_file_line")->setText(path);
    if (path.isEmpty()) return;
    widget<QLabel>("nom_spc_label")->setText(short_filename(path));
    widget<QLineEdit>("spc_list_point_text")->clear();
    spc_plot(path);
}

void main_wnd_UI::new_spc_name() {
    const QString path = widget<QLineEdit>("spc_file_line")->text();
    if (path == curr_spc_name || path.isEmpty()) return;
    widget<QLabel>("nom_spc_label")->setText(short_filename(path));
    widget<QLineEdit>("spc_list_point_text")->clear();
    spc_plot(path);
}

void main_wnd_UI::spc_display_clicked() {
    const QString path = widget<QLineEdit>("spc_file_line")->text();
    if (path == curr_spc_name) return;
    widget<QLabel>("nom_spc_label")->setText(short_filename(path));
    if (!path.isEmpty()) spc_plot(path);
}

void main_wnd_UI::spc_plot(const QString& file_name) {
    const QString name = short_filename(file_name);
    curr_spc_name = widget<QLineEdit>("spc_file_line")->text();
    int curves = 0;
    for (int i = 0; i < profil_view->graphCount(); ++i)
        curves += is_curve(profil_view->graph(i), spc_markers);
    const QPen pen(QColor(curve_colours[static_cast<std::size_t>(curves) % curve_colours.size()]),
                   curve_pen_width);

    ProfileFile profile;
    try {
        profile = read_fits_spectre(file_name);
    } catch (const std::exception&) {
        return;
    }
    if (profile.header.has("NAXIS2")) return;

    QCPGraph* curve = profil_view->addGraph();
    curve->setPen(pen);
    curve->setName(name);
    curve->setData(QVector<double>(profile.lamb.begin(), profile.lamb.end()),
                   QVector<double>(profile.pro.begin(), profile.pro.end()), true);
    const bool calibrated = profile.header.get_real("CRVAL1").value_or(0.0) != 0.0;
    set_axis_titles(profil_view, calibrated ? "Relative Intensity" : "Intensity",
                    calibrated ? "Wavelength in Angströms" : "pixels");

    curr_data = {profile.lamb, profile.pro};
    curr_header = profile.header;
    curve_table[name] = CurveEntry{profile.header, profile.pro, profile.lamb, 0.0};
    if (curves == 0) fit_view(profil_view);
    if (profile.lamb.size() < 11) {
        profil_view->replot();
        return;
    }
    if (!linecursor->in_plot()) {
        linecursor->add(std::trunc(profile.lamb[10]));
        widget<QPushButton>("affiche_curseur_btn")->setChecked(true);
    }
    spc_display_header(curr_header);
    spc_title_build(curr_header);
    activate_curve(curve);
    myplot = curve;
    mycurve = curve;
    profil_view->replot();
}

// ---- Active curve ---------------------------------------------------------------------------

namespace {
// Draws the curve one unit wider for 100 ms. The width to return to is the curves' own, so that
// a second click within the 100 ms does not leave the curve wide.
void flash_curve(QCPGraph* curve, QCustomPlot* plot) {
    QPen own = curve->pen();
    own.setWidthF(curve_pen_width);
    QPen wide = own;
    wide.setWidthF(curve_pen_width + 1.0);
    curve->setPen(wide);
    plot->replot(QCustomPlot::rpQueuedReplot);
    QTimer::singleShot(100, plot, [guard = QPointer<QCPGraph>(curve), own, plot] {
        if (guard.isNull()) return;
        guard->setPen(own);
        plot->replot(QCustomPlot::rpQueuedReplot);
    });
}

// Legend entries whose curve passes `bold` in bold, every other in plain text.
template <class Bold>
void bold_legend_entries(QCPLegend* legend, Bold bold) {
    for (int i = 0; i < legend->itemCount(); ++i) {
        auto* entry = qobject_cast<QCPPlottableLegendItem*>(legend->item(i));
        if (entry == nullptr) continue;
        QFont font = legend->font();
        font.setBold(bold(entry->plottable()));
        entry->setFont(font);
    }
}
}  // namespace

void main_wnd_UI::activate_curve(QCPGraph* curve) {
    const QString name = curve->name();
    mycurve = curve;
    myplot = curve;
    widget<QLabel>("nom_spc_label")->setText(name);
    const auto entry = curve_table.find(name);
    if (entry != curve_table.end()) {
        curr_header = entry->second.header;
        spc_display_header(curr_header);
        spc_title_build(curr_header);
        curr_data = {entry->second.lamb, entry->second.pro};
    }
    flash_curve(curve, profil_view);
    bold_legend_entries(profil_view->legend, [curve](QCPAbstractPlottable* p) { return p == curve; });
}

void main_wnd_UI::handle_curve_click(QCPGraph* curve, const QString& name) {
    activate_curve(curve);
    bold_legend_entries(profil_view->legend, [&name](QCPAbstractPlottable* p) { return p->name() == name; });
}

void main_wnd_UI::spc_display_header(const korvane_util::FitsHeader& header) {
    fill_header_table(widget<QTableWidget>("header_table"), header);
}

void main_wnd_UI::spc_title_build(const korvane_util::FitsHeader& header) {
    widget<QLineEdit>("titre_graph_text")->setText(spc_title_text(header));
    update_graph_title();
}

void main_wnd_UI::update_graph_title() {
    const QString title = widget<QLineEdit>("titre_graph_text")->text();
    const QString subtitle = widget<QLineEdit>("soustitre_graph_text")->text();
    QCPLayoutGrid* layout = profil_view->plotLayout();
    spc_title_element->setTextColor(plot_text_color);
    spc_title_element->setText(title);
    if (subtitle.isEmpty()) {
        spc_title_element->setFont(text_font(13, true));
        if (spc_subtitle_element != nullptr) {
            layout->remove(spc_subtitle_element);
            layout->simplify();
            spc_subtitle_element = nullptr;
        }
    } else {
        spc_title_element->setFont(text_font(11, false));
        if (spc_subtitle_element == nullptr) {
            spc_subtitle_element = new QCPTextElement(profil_view, "");
            layout->insertRow(1);
            layout->addElement(1, 0, spc_subtitle_element);
        }
        spc_subtitle_element->setText(subtitle);
        spc_subtitle_element->setFont(text_font(10, false));
        spc_subtitle_element->setTextColor(plot_text_color);
        spc_subtitle_element->setMargins(QMargins(0, 0, 0, 5));
    }
    profil_view->replot(QCustomPlot::rpQueuedReplot);
}

// ---- Cursor, legend, points -----------------------------------------------------------------

void main_wnd_UI::linecursor_sig_dragged() {
    if (curr_data.lamb.empty() || curr_data.lamb.size() != curr_data.pro.size()) return;
    const double x = linecursor->value();
    const std::size_t i = korvane_util::nearest_index(curr_data.lamb, x);
    const double y = curr_data.pro[i];
    linecursor->set_label_text(QString::number(x, 'f', 2) + " ; " + QString::number(y, 'f', 3));
    widget<QStatusBar>("statusbar")
        ->showMessage("x : " + QString::number(x, 'f', 2) + " , y : " + QString::number(y, 'f', 3));
    const QCPRange view = profil_view->yAxis->range();
    if (view.size() > 0) linecursor->set_label_height((y - view.lower) / view.size() - 0.1);
}

void main_wnd_UI::affiche_curseur_clicked() {
    if (!widget<QPushButton>("affiche_curseur_btn")->isChecked()) {
        linecursor->set_visible(false);
        return;
    }
    if (curr_data.lamb.size() < 11 || !linecursor->in_plot()) return;
    linecursor->set_value(std::trunc(std::max(curr_data.lamb[10], profil_view->xAxis->range().lower + 1.0)));
    linecursor->set_visible(true);
    widget<QStatusBar>("statusbar")->clearMessage();
    linecursor->set_label_text(QString());
}

void main_wnd_UI::affiche_legend_clicked() {
    profil_view->legend->setVisible(widget<QPushButton>("legend_btn")->isChecked());
    profil_view->replot(QCustomPlot::rpQueuedReplot);
}

void main_wnd_UI::plot_scene_clicked(QMouseEvent* event) {
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    const bool alt = event->modifiers().testFlag(Qt::AltModifier);
    if ((!shift && !alt) || curr_data.lamb.empty() || curr_data.lamb.size() != curr_data.pro.size()) return;
    const double x = profil_view->xAxis->pixelToCoord(event->position().x());
    const std::size_t i = korvane_util::nearest_index(curr_data.lamb, x);
    spcpx.push_back(curr_data.lamb[i]);
    spcpy.push_back(curr_data.pro[i]);
    spc_markers->setData(QVector<double>(spcpx.begin(), spcpx.end()),
                         QVector<double>(spcpy.begin(), spcpy.end()));
    auto* points = widget<QLineEdit>("spc_list_point_text");
    const QString mark = shift ? QString::number(curr_data.lamb[i], 'f', 2) : QString::number(i);
    points->setText(points->text().isEmpty() ? mark : points->text() + "," + mark);
    profil_view->replot(QCustomPlot::rpQueuedReplot);
}

void main_wnd_UI::spc_effacer_point() {
    spcpx.clear();
    spcpy.clear();
    if (spc_markers == nullptr) {
        spc_markers = profil_view->addGraph();
        spc_markers->setLineStyle(QCPGraph::lsNone);
        spc_markers->setScatterStyle(
            QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::red, 2), QBrush(Qt::red), 4));
        spc_markers->removeFromLegend();
    }
    spc_markers->data()->clear();
    profil_view->replot(QCustomPlot::rpQueuedReplot);
}

// ---- Clearing, view, export -----------------------------------------------------------------

void main_wnd_UI::spc_efface_clicked() {
    linecursor->remove();
    profil_view->view_box()->remove_region();
    profil_view->clearItems();
    g_line.clear();
    g_label.clear();
    profil_view->clearGraphs();
    mycurve = nullptr;
    myplot = nullptr;
    spc_markers = nullptr;
    const std::vector<double> kept_x = spcpx, kept_y = spcpy;
    spc_effacer_point();
    spcpx = kept_x;
    spcpy = kept_y;
    spc_markers->setData(QVector<double>(spcpx.begin(), spcpx.end()),
                         QVector<double>(spcpy.begin(), spcpy.end()));
    spc_crop_backup.reset();
    widget<QLabel>("nom_spc_label")->clear();
    widget<QLineEdit>("titre_graph_text")->clear();
    update_graph_title();
    curr_spc_name.clear();
    profil_view->replot();
}

void main_wnd_UI::clear_labels_clicked() {
    spc_effacer_point();
    profil_view->view_box()->remove_region();
    for (QCPAbstractItem* item : g_line) profil_view->removeItem(item);
    for (QCPAbstractItem* item : g_label) profil_view->removeItem(item);
    g_line.clear();
    g_label.clear();
    profil_view->replot(QCustomPlot::rpQueuedReplot);
}

void main_wnd_UI::spc_autoscale_clicked() {
    fit_view(profil_view);
    profil_view->replot();
}

void main_wnd_UI::spc_export(std::optional<int> width) {
    const QString name = widget<QLabel>("nom_spc_label")->text().section('.', 0, 0);
    const QString proposed = QDir(state.spc_file_dir).filePath(name + ".png");
    const QString path = QFileDialog::getSaveFileName(ui, tr("Sauver fichier png"), proposed,
                                                      tr("Fichiers png (*.png);;Tous les fichiers (*)"));
    if (!path.isEmpty()) export_spectrum_png(path, width);
}

bool main_wnd_UI::export_spectrum_png(const QString& file_name, std::optional<int> width) {
    const int pixels = width.value_or(profil_view->width());
    const int height = static_cast<int>(
        std::lround(static_cast<double>(pixels) * profil_view->height() / std::max(1, profil_view->width())));
    if (profil_view->savePng(file_name, pixels, height)) return true;
    QMessageBox::critical(ui, tr("Erreur"), tr("Le fichier %1 n'a pas pu être écrit.").arg(file_name));
    return false;
}

void main_wnd_UI::img_item_doubleclicked(QListWidgetItem* item) {
    const int row = widget<QListWidget>("img_list_view")->row(item);
    if (row < 0 || row >= state.racine_list.size()) return;
    auto* tabs = widget<QTabWidget>("tab_main");
    tabs->setCurrentWidget(widget<QWidget>("Spc_tab"));
    widget<QLineEdit>("spc_file_line")->setText(state.racine_list[row]);
    spc_efface_clicked();
    spc_display_clicked();
}
