// The spectrum tab (Spc_tab): profiles plotted over each other, the active profile's header and
// title, the cursor, marked points, clearing and PNG export, and the gallery's double-click.
#include "editor/viewers/spectrum_tab.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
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

#include "editor/common/editor_state.h"
#include "editor/common/form_widget.h"
#include "editor/common/paths.h"
#include "editor/viewers/header_table.h"
#include "editor/viewers/plot_widget.h"
#include "editor/viewers/spectrum_title.h"
#include "toolkit/console.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"
#include "toolkit/profile_operations.h"

namespace {
// Curve colours cycle by the number of curves already on the plot, so the seventh curve is blue
// again (6 % 6 = 0).
constexpr std::array<const char*, 6> curve_colours = {"blue",      "red",        "seagreen",
                                                      "orangered", "blueviolet", "chocolate"};
// Every curve is drawn at this width, and flash_curve returns each curve to it rather than to the
// pen it finds.
constexpr double curve_pen_width = 1.5;
// The cursor starts on the 11th sample, off the profile's edge; shorter profiles get none.
constexpr std::size_t cursor_start_sample = 10;

// Builds a default font with only the size and weight changed; update_graph_title uses it for the
// title and subtitle.
QFont text_font(int points, bool bold) {
    QFont font;
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// The marker set is excluded by pointer and unnamed plottables by name, so curve counting in
// spc_plot and click handling see only the profile curves that spc_plot named.
bool is_curve(const QCPAbstractPlottable* plottable, const QCPGraph* markers) {
    return plottable != nullptr && plottable != markers && !plottable->name().isEmpty();
}
}  // namespace

// The order matters: the plot is styled before the cursor and title element are added, and
// spc_effacer_point creates spc_markers before connect_widgets installs the click handler that
// compares against it.
SpectrumTab::SpectrumTab(QMainWindow* form, EditorState& state, QObject* parent)
    : QObject(parent),
      form_(form),
      state_(state),
      profil_view_(form_widget<PlotWidget>(form, "profil_view")),
      nom_spc_label_(form_widget<QLabel>(form, "nom_spc_label")),
      spc_file_line_(form_widget<QLineEdit>(form, "spc_file_line")),
      spc_list_point_text_(form_widget<QLineEdit>(form, "spc_list_point_text")),
      titre_graph_text_(form_widget<QLineEdit>(form, "titre_graph_text")),
      soustitre_graph_text_(form_widget<QLineEdit>(form, "soustitre_graph_text")),
      spc_shift_text_(form_widget<QLineEdit>(form, "spc_shift_text")),
      header_table_(form_widget<QTableWidget>(form, "header_table")),
      affiche_curseur_btn_(form_widget<QPushButton>(form, "affiche_curseur_btn")),
      legend_btn_(form_widget<QPushButton>(form, "legend_btn")),
      spc_export_btn_(form_widget<QPushButton>(form, "spc_export_btn")),
      statusbar_(form_widget<QStatusBar>(form, "statusbar")),
      img_list_view_(form_widget<QListWidget>(form, "img_list_view")),
      tab_main_(form_widget<QTabWidget>(form, "tab_main")),
      spc_tab_page_(form_widget<QWidget>(form, "Spc_tab")) {
    style_plot(profil_view_, 12);
    profil_view_->view_box()->enable_region_selection = true;
    // The cursor is made once and reused for every curve; spc_plot only adds it to the plot when
    // in_plot reports it absent.
    linecursor = new PlotCursor(profil_view_);
    spc_title_element = new QCPTextElement(profil_view_, "");
    // Inserting row 0 pushes the axis rect down to row 1, which puts the title above the plot;
    // update_graph_title later inserts the subtitle at row 1, between the title and the axis rect.
    profil_view_->plotLayout()->insertRow(0);
    profil_view_->plotLayout()->addElement(0, 0, spc_title_element);
    spc_effacer_point();
    // Sets the title from whatever the title fields hold before any profile is read.
    update_graph_title();
    connect_widgets();
}

void SpectrumTab::connect_widgets() {
    // Connects a form button, looked up by its object name, to a member slot with no arguments.
    const auto button = [this](const char* name, void (SpectrumTab::*operation)()) {
        connect(form_widget<QPushButton>(form_, name), &QPushButton::clicked, this, operation);
    };
    connect(linecursor, &PlotCursor::dragged, this, &SpectrumTab::linecursor_sig_dragged);
    // Only a left click on a named curve activates it; plot_scene_clicked then adds a marker only
    // if Shift or Alt is held.
    connect(profil_view_, &QCustomPlot::plottableClick, this,
            [this](QCPAbstractPlottable* plottable, int, QMouseEvent* event) {
                auto* curve = qobject_cast<QCPGraph*>(plottable);
                if (!is_curve(curve, spc_markers) || event->button() != Qt::LeftButton) return;
                handle_curve_click(curve, curve->name());
                plot_scene_clicked(event);
            });
    button("spc_open_button", &SpectrumTab::spc_open);
    // editingFinished plots the typed path through new_spc_name, which ignores the path already
    // shown.
    connect(spc_file_line_, &QLineEdit::editingFinished, this, &SpectrumTab::new_spc_name);
    button("spc_display_btn", &SpectrumTab::spc_display_clicked);
    button("spc_efface_btn", &SpectrumTab::spc_efface_clicked);
    button("autoscale_btn", &SpectrumTab::spc_autoscale_clicked);
    connect(affiche_curseur_btn_, &QPushButton::clicked, this, &SpectrumTab::affiche_curseur_clicked);
    connect(legend_btn_, &QPushButton::clicked, this, &SpectrumTab::affiche_legend_clicked);
    button("clear_labels_btn", &SpectrumTab::clear_labels_clicked);
    // Return in either title field rebuilds the title elements from both fields.
    connect(titre_graph_text_, &QLineEdit::returnPressed, this, &SpectrumTab::update_graph_title);
    connect(soustitre_graph_text_, &QLineEdit::returnPressed, this, &SpectrumTab::update_graph_title);

    // A plain click exports at export_width; the context menu below offers the same width or the
    // displayed size, passed as nullopt.
    connect(spc_export_btn_, &QPushButton::clicked, this, [this] { spc_export(export_width); });
    spc_export_btn_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu lives on the stack; exec blocks until an action is chosen, so the triggered lambdas
    // run before the menu is destroyed.
    connect(spc_export_btn_, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
        QMenu menu(spc_export_btn_);
        connect(menu.addAction(QString::number(export_width) + " px"), &QAction::triggered, this,
                [this] { spc_export(export_width); });
        connect(menu.addAction(tr("Taille affichée")), &QAction::triggered, this,
                [this] { spc_export(std::nullopt); });
        menu.exec(spc_export_btn_->mapToGlobal(pos));
    });
    connect(img_list_view_, &QListWidget::itemDoubleClicked, this, &SpectrumTab::img_item_doubleclicked);

    button("check_atm_btn", &SpectrumTab::check_atm_clicked);
    button("check_balmer", &SpectrumTab::check_balmer_clicked);
    button("spc_norm_btn", &SpectrumTab::spc_norm);
    button("spc_crop_btn", &SpectrumTab::spc_crop);
    button("spc_crop_undo_btn", &SpectrumTab::spc_crop_undo);
    button("spc_shift_apply_btn", &SpectrumTab::spec_shift_ang);
    button("save_spc_btn", &SpectrumTab::save_spc_clicked);
}

// ---- Reading and plotting -------------------------------------------------------------------

ProfileFile SpectrumTab::read_fits_spectre(const QString& file_name) {
    // The label shows the short name before reading, so it is set even when the read fails.
    nom_spc_label_->setText(short_filename(file_name));
    const std::string path = file_name.toStdString();
    try {
        korvane_util::FitsHeader header = korvane_util::load_fits_header(path);
        // A header with NAXIS2 is a 2D image: the user is told, and the single-zero arrays come
        // back with the header so that callers such as spc_plot can test NAXIS2 and stop.
        if (header.has("NAXIS2")) {
            QMessageBox::information(form_, tr("Erreur"), tr("Fichier fits 2D"));
            return {{0.0}, {0.0}, std::move(header)};
        }
        auto [pro, read_header] = korvane_util::load_spec_fits(path);
        // The wavelength axis is computed from the header, not read from the data, so its length
        // must match the intensity count.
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

void SpectrumTab::spc_open() {
    const QString path =
        QFileDialog::getOpenFileName(form_, tr("Ouvrir un fichier FITS de spectre"), state_.spc_file_dir,
                                     tr("Fichiers FITS 1D (*.fits *.fit);;Tous les fichiers (*)"));
    // A cancelled dialog clears spc_file_dir; otherwise the chosen file's folder is remembered for
    // the next dialog and for the PNG name that spc_export proposes.
    state_.spc_file_dir = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
    spc_file_line_->setText(path);
    if (path.isEmpty()) return;
    nom_spc_label_->setText(short_filename(path));
    // Only the text list of marked points is cleared; the markers themselves stay on the plot.
    spc_list_point_text_->clear();
    spc_plot(path);
}

void SpectrumTab::new_spc_name() {
    const QString path = spc_file_line_->text();
    // editingFinished also fires when focus leaves with the text unchanged; this test keeps the
    // same file from being added as a second curve.
    if (path == curr_spc_name || path.isEmpty()) return;
    nom_spc_label_->setText(short_filename(path));
    spc_list_point_text_->clear();
    spc_plot(path);
}

void SpectrumTab::spc_display_clicked() {
    const QString path = spc_file_line_->text();
    // Unlike new_spc_name, this keeps the point list and sets the label even for an empty path.
    // Because spc_efface_clicked clears curr_spc_name, the same path can be plotted again after a
    // clear.
    if (path == curr_spc_name) return;
    nom_spc_label_->setText(short_filename(path));
    if (!path.isEmpty()) spc_plot(path);
}

void SpectrumTab::spc_plot(const QString& file_name) {
    const QString name = short_filename(file_name);
    // The name comes from the line edit, which every caller sets to file_name first, and it is
    // recorded before reading, so a failed read also records it.
    curr_spc_name = spc_file_line_->text();
    // Counts the curves already shown to pick the colour and to decide whether to fit the view;
    // with two curves shown the new one is seagreen.
    int curves = 0;
    for (int i = 0; i < profil_view_->graphCount(); ++i)
        curves += is_curve(profil_view_->graph(i), spc_markers);
    const QPen pen(QColor(curve_colours[static_cast<std::size_t>(curves) % curve_colours.size()]),
                   curve_pen_width);

    ProfileFile profile;
    try {
        profile = read_fits_spectre(file_name);
    } catch (const ProfileReadError& error) {
        QMessageBox::critical(form_, tr("Erreur"), QString::fromStdString(error.what()));
        return;
    }
    // For a 2D file the message was already shown in read_fits_spectre, and nothing is added.
    if (profile.header.has("NAXIS2")) return;

    QCPGraph* curve = profil_view_->addGraph();
    curve->setPen(pen);
    curve->setName(name);
    // The final true tells QCustomPlot that the keys are already sorted, so the wavelengths are
    // taken in file order.
    curve->setData(QVector<double>(profile.lamb.begin(), profile.lamb.end()),
                   QVector<double>(profile.pro.begin(), profile.pro.end()), true);
    // A nonzero CRVAL1 marks a wavelength-calibrated profile; a missing or zero CRVAL1 gives pixel
    // axis titles. The axis titles follow the last plotted file.
    const bool calibrated = profile.header.get_real("CRVAL1").value_or(0.0) != 0.0;
    set_axis_titles(profil_view_, calibrated ? "Relative Intensity" : "Intensity",
                    calibrated ? "Wavelength in Angströms" : "pixels");

    curr_data = {profile.lamb, profile.pro};
    curr_header = profile.header;
    // The entry is keyed by short name, which is also the curve name that activate_curve looks it
    // up by; a second file with the same short name replaces the first entry.
    curve_table[name] = CurveEntry{profile.header, profile.pro, profile.lamb, 0.0};
    // Only the first curve fits the view; later curves keep the current zoom.
    if (curves == 0) fit_view(profil_view_);
    // A profile of 11 samples or fewer is drawn but gets no cursor, header, title or activation,
    // although curr_data and curr_header already hold it.
    if (profile.lamb.size() <= cursor_start_sample) {
        profil_view_->replot();
        return;
    }
    if (!linecursor->in_plot()) {
        // The cursor is placed at the truncated wavelength of sample 10 (6562.8 gives 6562) and is
        // left where it is for later curves.
        linecursor->add(std::trunc(profile.lamb[cursor_start_sample]));
        affiche_curseur_btn_->setChecked(true);
    }
    spc_display_header(curr_header);
    spc_title_build(curr_header);
    activate_curve(curve);
    mycurve = curve;
    profil_view_->replot();
}

// ---- Active curve ---------------------------------------------------------------------------

namespace {
// Draws the curve one unit wider for 100 ms. The width to return to is the curves' own, so that
// a second click within the 100 ms does not leave the curve wide.
void flash_curve(QCPGraph* curve, QCustomPlot* plot) {
    // Keeps the curve's colour but forces the standard width for the restore.
    QPen own = curve->pen();
    own.setWidthF(curve_pen_width);
    QPen wide = own;
    wide.setWidthF(curve_pen_width + 1.0);
    curve->setPen(wide);
    plot->replot(QCustomPlot::rpQueuedReplot);
    // The QPointer makes the timer do nothing if the curve was deleted within the 100 ms, for
    // instance by clearGraphs in spc_efface_clicked. Parenting the timer to the plot drops it
    // along with the plot.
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
        // Legend items that are not plottable entries are skipped.
        if (entry == nullptr) continue;
        // Starts from the legend's own font each time, so an entry that was bold before turns
        // plain.
        QFont font = legend->font();
        font.setBold(bold(entry->plottable()));
        entry->setFont(font);
    }
}
}  // namespace

// Makes the curve the one editing acts on. If the curve's name is in curve_table, the header,
// title and curr_data come from its entry; otherwise the previous header and data stay.
void SpectrumTab::activate_curve(QCPGraph* curve) {
    const QString name = curve->name();
    mycurve = curve;
    nom_spc_label_->setText(name);
    const auto entry = curve_table.find(name);
    if (entry != curve_table.end()) {
        curr_header = entry->second.header;
        spc_display_header(curr_header);
        spc_title_build(curr_header);
        curr_data = {entry->second.lamb, entry->second.pro};
    }
    flash_curve(curve, profil_view_);
    // Only the activated curve's legend entry is bold.
    bold_legend_entries(profil_view_->legend, [curve](QCPAbstractPlottable* p) { return p == curve; });
}

void SpectrumTab::handle_curve_click(QCPGraph* curve, const QString& name) {
    activate_curve(curve);
    // Bolds again by name, so every curve that shares the clicked name is also shown bold.
    bold_legend_entries(profil_view_->legend, [&name](QCPAbstractPlottable* p) { return p->name() == name; });
}

void SpectrumTab::spc_display_header(const korvane_util::FitsHeader& header) {
    fill_header_table(header_table_, header);
}

void SpectrumTab::spc_title_build(const korvane_util::FitsHeader& header) {
    titre_graph_text_->setText(spc_title_text(header));
    update_graph_title();
}

void SpectrumTab::update_graph_title() {
    const QString title = titre_graph_text_->text();
    const QString subtitle = soustitre_graph_text_->text();
    QCPLayoutGrid* layout = profil_view_->plotLayout();
    spc_title_element->setTextColor(plot_text_color);
    spc_title_element->setText(title);
    // Without a subtitle the title is 13 pt bold and the subtitle row is removed; simplify drops
    // the empty row so the axis rect moves back up.
    if (subtitle.isEmpty()) {
        spc_title_element->setFont(text_font(13, true));
        if (spc_subtitle_element != nullptr) {
            layout->remove(spc_subtitle_element);
            layout->simplify();
            // The pointer is reset so that a later subtitle creates a new element and row.
            spc_subtitle_element = nullptr;
        }
    } else {
        spc_title_element->setFont(text_font(11, false));
        // The subtitle element and its row 1 are created once and then reused while the subtitle
        // text is non-empty.
        if (spc_subtitle_element == nullptr) {
            spc_subtitle_element = new QCPTextElement(profil_view_, "");
            layout->insertRow(1);
            layout->addElement(1, 0, spc_subtitle_element);
        }
        spc_subtitle_element->setText(subtitle);
        spc_subtitle_element->setFont(text_font(10, false));
        spc_subtitle_element->setTextColor(plot_text_color);
        spc_subtitle_element->setMargins(QMargins(0, 0, 0, 5));
    }
    profil_view_->replot(QCustomPlot::rpQueuedReplot);
}

// ---- Cursor, legend, points -----------------------------------------------------------------

void SpectrumTab::linecursor_sig_dragged() {
    // The size test guards the pro[i] lookup, since the index is searched in lamb.
    if (curr_data.lamb.empty() || curr_data.lamb.size() != curr_data.pro.size()) return;
    const double x = linecursor->value();
    // The cursor's x is snapped to the nearest sample, and y is that sample's intensity.
    const std::size_t i = korvane_util::nearest_index(curr_data.lamb, x);
    const double y = curr_data.pro[i];
    // Shows x to two decimals and y to three, for example "6562.80 ; 1.234".
    linecursor->set_label_text(QString::number(x, 'f', 2) + " ; " + QString::number(y, 'f', 3));
    statusbar_->showMessage("x : " + QString::number(x, 'f', 2) + " , y : " + QString::number(y, 'f', 3));
    const QCPRange view = profil_view_->yAxis->range();
    // Places the label 0.1 of the visible height below the point: y = 1.0 with a view of 0 to 2
    // gives 0.5 - 0.1 = 0.4. The size test keeps the division away from zero.
    if (view.size() > 0) linecursor->set_label_height((y - view.lower) / view.size() - 0.1);
}

void SpectrumTab::affiche_curseur_clicked() {
    // Unchecking only hides the cursor; it keeps its position.
    if (!affiche_curseur_btn_->isChecked()) {
        linecursor->set_visible(false);
        return;
    }
    // Checking does nothing when the cursor is off the plot, as after a clear, or when the active
    // data has 11 samples or fewer.
    if (curr_data.lamb.size() <= cursor_start_sample || !linecursor->in_plot()) return;
    // Puts the cursor at whichever is larger, sample 10 or one unit inside the view's left edge,
    // truncated: lamb[10] = 4000.5 with the view starting at 4200 gives 4201.
    linecursor->set_value(
        std::trunc(std::max(curr_data.lamb[cursor_start_sample], profil_view_->xAxis->range().lower + 1.0)));
    linecursor->set_visible(true);
    statusbar_->clearMessage();
    linecursor->set_label_text(QString());
}

void SpectrumTab::affiche_legend_clicked() {
    profil_view_->legend->setVisible(legend_btn_->isChecked());
    profil_view_->replot(QCustomPlot::rpQueuedReplot);
}

void SpectrumTab::plot_scene_clicked(QMouseEvent* event) {
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    const bool alt = event->modifiers().testFlag(Qt::AltModifier);
    // A click with neither Shift nor Alt, or with no usable active data, marks nothing.
    if ((!shift && !alt) || curr_data.lamb.empty() || curr_data.lamb.size() != curr_data.pro.size()) return;
    // Converts the click's pixel x into a wavelength and snaps it to the nearest sample of the
    // active data.
    const double x = profil_view_->xAxis->pixelToCoord(event->position().x());
    const std::size_t i = korvane_util::nearest_index(curr_data.lamb, x);
    // Markers accumulate across curves; spcpx and spcpy hold every marked point and are redrawn as
    // a whole.
    spcpx.push_back(curr_data.lamb[i]);
    spcpy.push_back(curr_data.pro[i]);
    spc_markers->setData(QVector<double>(spcpx.begin(), spcpx.end()),
                         QVector<double>(spcpy.begin(), spcpy.end()));
    auto* points = spc_list_point_text_;
    // Shift takes precedence when both keys are held; Shift writes the wavelength to two decimals,
    // Alt writes the sample index, and entries are separated by commas.
    const QString mark = shift ? QString::number(curr_data.lamb[i], 'f', 2) : QString::number(i);
    points->setText(points->text().isEmpty() ? mark : points->text() + "," + mark);
    profil_view_->replot(QCustomPlot::rpQueuedReplot);
}

void SpectrumTab::spc_effacer_point() {
    spcpx.clear();
    spcpy.clear();
    // The marker graph is created on the first call and again after spc_efface_clicked has set the
    // pointer to null; it shows red filled circles of size 4 with no line and no legend entry.
    if (spc_markers == nullptr) {
        spc_markers = profil_view_->addGraph();
        spc_markers->setLineStyle(QCPGraph::lsNone);
        spc_markers->setScatterStyle(
            QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::red, 2), QBrush(Qt::red), 4));
        spc_markers->removeFromLegend();
    }
    // Also empties an existing graph, so the plot matches the cleared vectors.
    spc_markers->data()->clear();
    profil_view_->replot(QCustomPlot::rpQueuedReplot);
}

// ---- Clearing, view, export -----------------------------------------------------------------

void SpectrumTab::spc_efface_clicked() {
    linecursor->remove();
    profil_view_->view_box()->remove_region();
    // clearItems removes every item, so the pointers in g_line and g_label are dropped as well.
    profil_view_->clearItems();
    g_line.clear();
    g_label.clear();
    // clearGraphs deletes the curves and the marker graph, so both pointers are reset before
    // spc_effacer_point runs.
    profil_view_->clearGraphs();
    mycurve = nullptr;
    spc_markers = nullptr;
    // The marked points survive a clear: they are saved around spc_effacer_point, which empties
    // them, and redrawn on the new marker graph.
    const std::vector<double> kept_x = spcpx, kept_y = spcpy;
    spc_effacer_point();
    spcpx = kept_x;
    spcpy = kept_y;
    spc_markers->setData(QVector<double>(spcpx.begin(), spcpx.end()),
                         QVector<double>(spcpy.begin(), spcpy.end()));
    // The crop backup belongs to a curve that no longer exists.
    spc_crop_backup.reset();
    nom_spc_label_->clear();
    titre_graph_text_->clear();
    update_graph_title();
    // With the name cleared, the same file can be displayed again.
    curr_spc_name.clear();
    profil_view_->replot();
}

// Removes the markers, the selected region and the check lines and labels, but keeps the curves
// and the cursor.
void SpectrumTab::clear_labels_clicked() {
    spc_effacer_point();
    profil_view_->view_box()->remove_region();
    for (QCPAbstractItem* item : g_line) profil_view_->removeItem(item);
    for (QCPAbstractItem* item : g_label) profil_view_->removeItem(item);
    g_line.clear();
    g_label.clear();
    profil_view_->replot(QCustomPlot::rpQueuedReplot);
}

void SpectrumTab::spc_autoscale_clicked() {
    fit_view(profil_view_);
    profil_view_->replot();
}

void SpectrumTab::spc_export(std::optional<int> width) {
    // Proposes a name taken from the label up to the first dot, so "vega.fits" gives "vega.png" in
    // spc_file_dir; an empty spc_file_dir means the current directory.
    const QString name = nom_spc_label_->text().section('.', 0, 0);
    const QString proposed = QDir(state_.spc_file_dir).filePath(name + ".png");
    const QString path = QFileDialog::getSaveFileName(form_, tr("Sauver fichier png"), proposed,
                                                      tr("Fichiers png (*.png);;Tous les fichiers (*)"));
    if (!path.isEmpty()) export_spectrum_png(path, width);
}

bool SpectrumTab::export_spectrum_png(const QString& file_name, std::optional<int> width) {
    const int pixels = width.value_or(profil_view_->width());
    // Keeps the on-screen aspect ratio: an 800 by 400 view exported 1200 wide gives a height of
    // 600. max(1, ...) avoids dividing by zero when the widget has no width.
    const int height = static_cast<int>(std::lround(static_cast<double>(pixels) * profil_view_->height() /
                                                    std::max(1, profil_view_->width())));
    if (profil_view_->savePng(file_name, pixels, height)) return true;
    QMessageBox::critical(form_, tr("Erreur"), tr("Le fichier %1 n'a pas pu être écrit.").arg(file_name));
    return false;
}

void SpectrumTab::img_item_doubleclicked(QListWidgetItem* item) {
    const int row = img_list_view_->row(item);
    // The gallery row must index racine_list.
    if (row < 0 || row >= state_.racine_list.size()) return;
    tab_main_->setCurrentWidget(spc_tab_page_);
    spc_file_line_->setText(state_.racine_list[row]);
    // The clear runs first, so the chosen profile replaces every curve. Because it also empties
    // curr_spc_name, spc_display_clicked plots the file even when it is the one already shown.
    spc_efface_clicked();
    spc_display_clicked();
}
