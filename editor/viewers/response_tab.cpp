// The response builder tab: object and reference loading, the division and its shift, point
// picking, the polynomial and smoothed responses, cleaning, cancel and saving.
#include "editor/viewers/response_tab.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "editor/common/editor_state.h"
#include "editor/common/form_widget.h"
#include "editor/common/paths.h"
#include "editor/common/print_text.h"
#include "editor/viewers/plot_widget.h"
#include "editor/viewers/spectrum_tab.h"
#include "toolkit/console.h"
#include "toolkit/dispersion.h"
#include "toolkit/fits_files.h"
#include "toolkit/profile_helpers.h"
#include "toolkit/profile_operations.h"

using korvane_util::FitsHeader;

namespace {
constexpr double crop_margin = 2.0;  // angstroms kept beyond the object's ends
constexpr int marker_steps = 20;     // width of a chosen-point marker, in samples
const QColor marker_pen_colour(255, 102, 0);

// The wait cursor for the span of a synchronous step.
struct WaitCursor {
    // Override cursors stack in Qt, so each WaitCursor pushes one and its destructor pops it on
    // every way out of the step, exceptions included. Copying is forbidden so that no cursor is
    // popped twice.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Copies a curve's points, in key order and so by increasing wavelength, into a profile.
ProfileData graph_data(const QCPGraph* curve) {
    ProfileData data;
    for (const QCPGraphData& point : *curve->data()) {
        data.lamb.push_back(point.key);
        data.pro.push_back(point.value);
    }
    return data;
}

// Mean of the finite values; NaN when there are none.
double finite_mean(const std::vector<double>& values) {
    // For example, {1, NaN, 3} gives 2; infinities are skipped as well.
    double sum = 0.0;
    std::size_t count = 0;
    for (double v : values) {
        if (!std::isfinite(v)) continue;
        sum += v;
        ++count;
    }
    return count == 0 ? std::nan("") : sum / static_cast<double>(count);
}

// "_rep_" and the date part of DATE-OBS without hyphens; only digits are kept, so that a header
// cannot lead the saved file out of the spectrum directory.
QString proposed_response_name(const FitsHeader& header) {
    // Only the part before 'T' is used and every non-digit is dropped, so a DATE-OBS of "ab-12T3"
    // gives "_rep_12".
    const QString date = QString::fromStdString(header.get_text("DATE-OBS").value_or("")).section('T', 0, 0);
    QString digits;
    for (QChar c : date)
        if (c.isDigit()) digits += c;
    return "_rep_" + digits;
}
}  // namespace

ResponseTab::ResponseTab(QMainWindow* form, EditorState& state, SpectrumTab& spectrum_tab, QObject* parent)
    : QObject(parent),
      form_(form),
      state_(state),
      spectrum_tab_(spectrum_tab),
      plot_(form_widget<PlotWidget>(form, "rep_profil_view")),
      obj_filename_text_(form_widget<QLineEdit>(form, "rep_obj_filename_text")),
      ref_filename_text_(form_widget<QLineEdit>(form, "rep_ref_filename_text")),
      lamb_list_text_(form_widget<QLineEdit>(form, "rep_lamb_list_text")),
      repname_text_(form_widget<QLineEdit>(form, "rep_repname_text")),
      obj_filename_btn_(form_widget<QPushButton>(form, "rep_obj_filename_btn")),
      ref_filename_btn_(form_widget<QPushButton>(form, "rep_ref_filename_btn")),
      local_btn_(form_widget<QPushButton>(form, "rep_local_btn")),
      nimbra_btn_(form_widget<QPushButton>(form, "rep_nimbra_btn")),
      valide_btn_(form_widget<QPushButton>(form, "rep_valide_btn")),
      filter_btn_(form_widget<QPushButton>(form, "rep_filter_btn")),
      filter_undo_btn_(form_widget<QPushButton>(form, "rep_filter_undo_btn")),
      clean_mode_btn_(form_widget<QPushButton>(form, "rep_clean_mode_btn")),
      clean_btn_(form_widget<QPushButton>(form, "rep_clean_btn")),
      clean_cancel_btn_(form_widget<QPushButton>(form, "rep_clean_cancel_btn")),
      blur_btn_(form_widget<QPushButton>(form, "rep_blur_btn")),
      hires_btn_(form_widget<QPushButton>(form, "rep_hires_btn")),
      lowres_btn_(form_widget<QPushButton>(form, "rep_lowres_btn")),
      save_btn_(form_widget<QPushButton>(form, "rep_save_btn")),
      annuler_btn_(form_widget<QPushButton>(form, "rep_annuler_btn")),
      trans_value_spin_(form_widget<QDoubleSpinBox>(form, "rep_trans_value_spin")),
      blur_value_spin_(form_widget<QSpinBox>(form, "rep_blur_value_spin")),
      reponse_panel_(form_widget<QStackedWidget>(form, "reponse_panel")) {
    // Region selection stays off until clean mode is switched on. The panel opens on index 1, the
    // same page the hires button selects.
    style_plot(plot_, 10);
    plot_->view_box()->enable_region_selection = false;
    clean_mode_btn_->setCheckable(true);
    reponse_panel_->setCurrentIndex(1);
    // Every step button starts disabled. Loading an object, then a reference, then validating,
    // then making a response enables them in turn.
    set_enabled({ref_filename_btn_, local_btn_, valide_btn_, filter_btn_, filter_undo_btn_, save_btn_,
                 clean_mode_btn_, clean_cancel_btn_, clean_btn_, blur_btn_},
                false);
    trans_value_spin_->setEnabled(false);
    connect_widgets();
}

void ResponseTab::connect_widgets() {
    // Binds buttons to member functions that take no arguments and return void; rep_save returns
    // bool, so it goes through a lambda instead.
    const auto button = [this](QPushButton* widget, void (ResponseTab::*operation)()) {
        connect(widget, &QPushButton::clicked, this, operation);
    };
    button(obj_filename_btn_, &ResponseTab::rep_obj_open);
    button(ref_filename_btn_, &ResponseTab::rep_ref_open);
    button(local_btn_, &ResponseTab::rep_local);
    button(nimbra_btn_, &ResponseTab::rep_nimbra);
    button(valide_btn_, &ResponseTab::rep_valide);
    button(filter_btn_, &ResponseTab::rep_filter);
    button(filter_undo_btn_, &ResponseTab::rep_filter_undo);
    button(clean_btn_, &ResponseTab::rep_clean);
    button(clean_cancel_btn_, &ResponseTab::rep_clean_cancel);
    button(blur_btn_, &ResponseTab::rep_blur);
    button(annuler_btn_, &ResponseTab::rep_annuler);
    connect(save_btn_, &QPushButton::clicked, this, [this] { rep_save(); });
    connect(clean_mode_btn_, &QPushButton::toggled, this, &ResponseTab::rep_clean_mode);
    connect(hires_btn_, &QPushButton::clicked, this, [this] { reponse_panel_->setCurrentIndex(1); });
    connect(lowres_btn_, &QPushButton::clicked, this, [this] { reponse_panel_->setCurrentIndex(0); });
    connect(ref_filename_text_, &QLineEdit::returnPressed, this,
            [this] { rep_ref_read(ref_filename_text_->text()); });
    // The spin box drives the reference shift directly, including when its value is set from code,
    // as rep_annuler does.
    connect(trans_value_spin_, &QDoubleSpinBox::valueChanged, this, &ResponseTab::rep_shift);
    connect(plot_, &QCustomPlot::plottableClick, this,
            [this](QCPAbstractPlottable* plottable, int, QMouseEvent* event) {
                curve_clicked(plottable, event);
            });
}

void ResponseTab::set_enabled(std::initializer_list<QAbstractButton*> buttons, bool enabled) {
    for (QAbstractButton* b : buttons) b->setEnabled(enabled);
}

void ResponseTab::show_error(const QString& text) { QMessageBox::critical(form_, tr("Erreur"), text); }

// ---- Plot --------------------------------------------------------------------------------------

void ResponseTab::clear_plot() {
    // Markers are plot items, not graphs, so clearGraphs would not remove them.
    for (QCPAbstractItem* marker : markers) plot_->removeItem(marker);
    markers.clear();
    plot_->clearGraphs();
    // clearGraphs deletes every graph, so the stored pointers are nulled to keep remove_curve from
    // touching deleted graphs.
    object_curve_ = reference_curve_ = division_curve_ = response_curve_ = nullptr;
    plot_->replot();
}

QCPGraph* ResponseTab::draw(const ProfileData& data, const QString& name, const QColor& colour) {
    QCPGraph* curve = plot_->addGraph();
    curve->setName(name);
    QPen pen(colour);
    pen.setWidthF(1.5);
    curve->setPen(pen);
    // true tells QCustomPlot the keys are already sorted, so the profile's wavelengths must
    // increase.
    curve->setData(QVector<double>(data.lamb.begin(), data.lamb.end()),
                   QVector<double>(data.pro.begin(), data.pro.end()), true);
    // The curve drawn last becomes current_data, which point picking and clean mode use until a
    // curve is clicked.
    current_data = data;
    plot_->replot();
    return curve;
}

QCPGraph* ResponseTab::draw(const ProfileFile& profile, const QString& name, const QColor& colour) {
    return draw(ProfileData{profile.lamb, profile.pro}, name, colour);
}

// Takes the pointer by reference so the member is nulled once its graph is gone; a null curve is
// ignored.
void ResponseTab::remove_curve(QCPGraph*& curve) {
    if (curve != nullptr) plot_->removeGraph(curve);
    curve = nullptr;
}

// ---- Object ------------------------------------------------------------------------------------

void ResponseTab::rep_obj_open() {
    // The plot is emptied before the dialog opens, whatever is chosen. spc_file_dir becomes the
    // chosen file's directory, or empty on cancel.
    clear_plot();
    const QString path =
        QFileDialog::getOpenFileName(form_, tr("Ouvrir un fichier FITS de spectre"), state_.spc_file_dir,
                                     tr("Fichiers FITS 1D (*.fits *.fit);;Tous les fichiers (*)"));
    state_.spc_file_dir = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
    rep_obj_read(path);
}

std::optional<ProfileFile> ResponseTab::read_fits_profile(const QString& path) {
    bool two_dimensional = false;
    try {
        // Only the header is read first, so a 2D image with NAXIS2 is refused before the profile
        // reader sees it.
        two_dimensional = korvane_util::load_fits_header(path.toStdString()).has("NAXIS2");
    } catch (const korvane_util::Stop&) {
        // The reason is already on the console.
        show_error(
            tr("Le fichier %1 ne peut pas être lu comme profil FITS (détails dans la console).").arg(path));
        return std::nullopt;
    }
    if (two_dimensional) {
        QMessageBox::information(form_, tr("Erreur"), tr("Fichier fits 2D") + " : " + path);
        return std::nullopt;
    }
    try {
        return spectrum_tab_.read_fits_spectre(path);
    } catch (const ProfileReadError& error) {
        show_error(QString::fromStdString(error.what()));
        return std::nullopt;
    }
}

void ResponseTab::rep_obj_read(const QString& path) {
    if (path.isEmpty()) {
        obj_filename_text_->setText(path);
        return;
    }
    std::optional<ProfileFile> profile = read_fits_profile(path);
    if (!profile) return;
    // Any NaN or infinite intensity refuses the object, because its mean scales the reference and
    // it is the numerator of the division.
    if (std::any_of(profile->pro.begin(), profile->pro.end(), [](double v) { return !std::isfinite(v); })) {
        show_error(
            tr("Le profil %1 contient des valeurs non définies : il ne peut pas servir d'objet.").arg(path));
        return;
    }
    obj_filename_text_->setText(path);
    clear_plot();
    // The reference, division, response and clean backup all belong to the previous object, so
    // they are dropped before the new one is drawn.
    reference.reset();
    saved_reference.reset();
    division.reset();
    response.reset();
    clean_backup.reset();
    object = std::move(*profile);
    object_name = short_filename(path);
    object_curve_ = draw(*object, object_name, QColor("blue"));
    fit_view(plot_);
    plot_->replot();
    // Only the reference buttons open up now; the other steps need a reference first.
    set_enabled({ref_filename_btn_, local_btn_}, true);
    repname_text_->setText(proposed_response_name(object->header));
}

// ---- Reference ---------------------------------------------------------------------------------

void ResponseTab::rep_ref_open() {
    const QString path =
        QFileDialog::getOpenFileName(form_, tr("Ouvrir un fichier FITS de spectre"), state_.spc_file_dir,
                                     tr("Fichiers FITS 1D (*.fits *.fit);;Tous les fichiers (*)"));
    ref_filename_text_->setText(path);
    // Cancelling the dialog empties the field but keeps the current reference.
    if (!path.isEmpty()) rep_ref_read(path);
}

void ResponseTab::rep_ref_read(const QString& path) {
    if (std::optional<ProfileFile> profile = read_fits_profile(path))
        rep_process_ref(std::move(*profile), path);
}

void ResponseTab::rep_local() {
    // The local reference directory is asked for only when it is unset or no longer exists, and
    // the choice is then logged.
    if (state_.local_data_dir.isEmpty() || !QDir(state_.local_data_dir).exists()) {
        const QString directory = QFileDialog::getExistingDirectory(
            form_, tr("Trouver répertoire local de spectres de références"), QDir::currentPath());
        if (directory.isEmpty()) return;
        state_.local_data_dir = directory;
        print_text(tr("Répertoire local de spectres de référence' : ") + directory);
    }
    const QString path = QFileDialog::getOpenFileName(
        form_, tr("Spectre de référence"), state_.local_data_dir,
        tr("Fichiers dat (*.dat);;Fichiers FITS 1D (*.fits *.fit);;Tous les fichiers (*)"));
    state_.local_data_dir = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
    if (!path.isEmpty()) rep_local_read(path);
}

// The reader follows the file's own extension (a dot in a directory name does not count).
void ResponseTab::rep_local_read(const QString& path) {
    // suffix() looks at the file name only; lower-casing it means ".DAT" and ".Fits" are accepted.
    const QString kind = QFileInfo(path).suffix().toLower();
    std::optional<ProfileFile> profile;
    if (kind == "dat") {
        try {
            profile = read_dat_file(path);
        } catch (const ProfileReadError& error) {
            show_error(QString::fromStdString(error.what()));
            return;
        }
    } else if (kind == "fit" || kind == "fits") {
        profile = read_fits_profile(path);
    } else {
        show_error(tr("Le fichier %1 n'est ni un fichier .dat ni un profil FITS (.fit, .fits).").arg(path));
        return;
    }
    if (!profile) return;
    // Here the field gets the short name, while rep_ref_open shows the full path.
    ref_filename_text_->setText(short_filename(path));
    rep_process_ref(std::move(*profile), path);
}

void ResponseTab::rep_nimbra() { QDesktopServices::openUrl(QUrl(reference_search_url)); }

bool ResponseTab::rep_process_ref(ProfileFile ref, const QString& file_name) {
    // Without an object there is nothing to crop to, so the reference is dropped without a
    // message.
    if (!object) return false;
    const double lo = object->lamb.front() - crop_margin;
    const double hi = object->lamb.back() + crop_margin;
    // Any overlap is accepted. Only a reference lying wholly at or beyond either end of the
    // object, or one with fewer than two samples, is refused.
    if (ref.lamb.size() < 2 || ref.lamb.back() <= object->lamb.front() ||
        ref.lamb.front() >= object->lamb.back()) {
        show_error(tr("Le spectre de référence %1 (%2 - %3 Å) ne recouvre pas l'objet (%4 - %5 Å).")
                       .arg(file_name)
                       .arg(ref.lamb.empty() ? 0.0 : ref.lamb.front(), 0, 'f', 1)
                       .arg(ref.lamb.empty() ? 0.0 : ref.lamb.back(), 0, 'f', 1)
                       .arg(object->lamb.front(), 0, 'f', 1)
                       .arg(object->lamb.back(), 0, 'f', 1));
        return false;
    }
    ProfileFile cut;
    cut.header = ref.header;
    try {
        // The reference is cut to the object's range plus crop_margin on each side, so an object
        // from 4000 to 7000 Å keeps the reference from 3998 to 7002 Å.
        korvane_util::SpectrumProfile kept = korvane_util::spec_crop(ref.pro, ref.lamb, lo, hi, cut.header);
        cut.lamb = std::move(kept.wavelengths);
        cut.pro = std::move(kept.values);
    } catch (const korvane_util::Stop&) {
        show_error(
            tr("Le spectre de référence %1 ne peut pas être coupé au domaine de l'objet.").arg(file_name));
        return false;
    }
    // Scaling by the ratio of the means brings the cut reference to the object's level: an object
    // mean of 200 and a reference mean of 50 give a factor of 4.
    const double scale = finite_mean(object->pro) / finite_mean(cut.pro);
    for (double& v : cut.pro) {
        v *= scale;
        // Values the scaling makes non-finite become 1; when either mean is NaN, that means all of
        // them.
        if (!std::isfinite(v)) v = 1.0;
    }
    remove_curve(reference_curve_);
    reference_name = short_filename(file_name);
    // reference is the copy that gets shifted and divided; saved_reference keeps the unshifted cut
    // that every shift starts from.
    reference = cut;
    saved_reference = std::move(cut);
    reference_curve_ = draw(*reference, reference_name, QColor("blueviolet"));
    trans_value_spin_->setEnabled(true);
    set_enabled({valide_btn_, clean_mode_btn_, clean_cancel_btn_, clean_btn_, blur_btn_}, true);
    // The division follows at once, so a new reference always shows its quotient.
    rep_divide();
    return true;
}

// ---- Division and shift ------------------------------------------------------------------------

void ResponseTab::rep_divide() {
    if (!object || !reference) return;
    WaitCursor wait;
    remove_curve(division_curve_);
    // The object's values and header are passed as copies. CRVAL1 is then read from that header
    // copy as the call left it, or taken from the quotient's first wavelength if the header has
    // none.
    std::vector<double> numerator = object->pro;
    FitsHeader numerator_header = object->header;
    try {
        korvane_util::SpectrumProfile quotient =
            korvane_util::math_spec(numerator, numerator_header, reference->pro, reference->header, 3);
        ProfileFile result{std::move(quotient.wavelengths), std::move(quotient.values), object->header};
        // The quotient keeps the object's header, with the sample count and start wavelength
        // updated to the quotient's.
        result.header.set("NAXIS1", static_cast<std::int64_t>(result.pro.size()));
        result.header.set("CRVAL1", numerator_header.get_real("CRVAL1").value_or(result.lamb.front()));
        division = std::move(result);
    } catch (const korvane_util::Stop&) {
        // A Stop from the toolkit is reported as an empty quotient, and the previous division is
        // dropped.
        show_error(tr("La division de %1 par %2 est vide : pas de longueurs d'onde communes.")
                       .arg(object_name, reference_name));
        division.reset();
        return;
    }
    division_curve_ = draw(*division, "Division", QColor("seagreen"));
}

void ResponseTab::rep_shift(double shift) {
    if (!saved_reference) return;
    WaitCursor wait;
    remove_curve(reference_curve_);
    // Each shift starts from saved_reference, so shifts do not add up: going from 1.0 to 1.5
    // shifts the original by 1.5, not 2.5. A shift of zero restores the reference as it was cut.
    if (shift != 0.0) {
        reference->lamb = saved_reference->lamb;
        reference->header = saved_reference->header;
        reference->pro =
            korvane_util::shift_spec_one(saved_reference->pro, saved_reference->header, shift, 0);
    } else {
        reference = saved_reference;
    }
    reference_curve_ = draw(*reference, reference_name, QColor("blueviolet"));
    // The division is redone with the shifted reference each time the value changes.
    rep_divide();
}

// ---- Validation and point picking -------------------------------------------------------------

void ResponseTab::rep_valide() {
    if (!division || division->pro.empty()) return;
    // The extremes and the CDELT1 step are kept to scale the plot and to size the point markers.
    const auto [low, high] = std::minmax_element(division->pro.begin(), division->pro.end());
    division_min = *low;
    division_max = *high;
    division_step = division->header.get_real("CDELT1").value_or(0.0);
    clear_plot();
    division_curve_ = draw(*division, "Division", QColor("seagreen"));
    plot_->rescaleAxes();
    // The y range leaves room around the quotient: extremes of 0.5 and 2 give a range of 0.4 to
    // 2.2.
    plot_->yAxis->setRange(0.8 * division_min, 1.1 * division_max);
    plot_->replot();
    set_enabled({hires_btn_, lowres_btn_, filter_btn_, filter_undo_btn_, clean_mode_btn_, clean_cancel_btn_,
                 clean_btn_, blur_btn_},
                true);
    // From here on, a click on a curve picks a point.
    selection_mode = true;
}

void ResponseTab::curve_clicked(QCPAbstractPlottable* plottable, QMouseEvent* event) {
    auto* curve = qobject_cast<QCPGraph*>(plottable);
    if (curve == nullptr || event->button() != Qt::LeftButton) return;
    // The clicked curve's samples become the pick source, so a pick snaps to that curve's nearest
    // wavelength.
    current_data = graph_data(curve);
    if (selection_mode) pick_point(plot_->xAxis->pixelToCoord(event->position().x()));
}

void ResponseTab::pick_point(double x) {
    if (current_data.lamb.empty()) return;
    // The nearest sample, not the exact click position, is both listed and marked.
    const std::size_t i = korvane_util::nearest_index(current_data.lamb, x);
    const double w = current_data.lamb[i];
    const double y = current_data.pro[i];
    const QString entry = QString::number(w, 'f', 2);
    const QString list = lamb_list_text_->text();
    // Entries are appended with two decimals and separated by ", ", the format that rep_filter
    // splits.
    lamb_list_text_->setText(list.isEmpty() ? entry : list + ", " + entry);
    // The marker is marker_steps samples wide and 1/200 of the rep_valide y range tall. With a
    // step of 2 Å and extremes of 0.5 and 2, that gives a half-width of 20 Å and a half-height of
    // 0.009.
    const double half_width = marker_steps * division_step / 2.0;
    const double half_height = (1.1 * division_max - 0.8 * division_min) / 200.0;
    auto* marker = new QCPItemEllipse(plot_);
    marker->topLeft->setCoords(w - half_width, y + half_height);
    marker->bottomRight->setCoords(w + half_width, y - half_height);
    marker->setPen(QPen(marker_pen_colour, 2));
    marker->setBrush(QColor("orange"));
    markers.push_back(marker);
    plot_->replot();
}

// ---- Responses ---------------------------------------------------------------------------------

void ResponseTab::make_response(std::vector<double> values, const QString& name) {
    if (values.empty()) return;  // the toolkit has said why on the console
    // The response reuses the division's wavelengths and header.
    response = ProfileFile{division->lamb, std::move(values), division->header};
    response_curve_ = draw(*response, name, QColor("orangered"));
    save_btn_->setEnabled(true);
}

void ResponseTab::rep_filter() {
    if (!division) return;
    remove_curve(response_curve_);
    std::vector<double> chosen;
    // Empty parts are skipped, so a trailing comma is harmless. Any unreadable entry stops the fit
    // and shows a message.
    for (const QString& part : lamb_list_text_->text().split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double w = part.trimmed().toDouble(&ok);
        if (!ok) {
            show_error(
                tr("Longueur d'onde illisible dans la liste des points : \"%1\".").arg(part.trimmed()));
            return;
        }
        chosen.push_back(w);
    }
    // The chosen wavelengths go to pro_fitn together with the division; an empty result leaves no
    // response.
    make_response(korvane_util::pro_fitn(division->pro, division->lamb, chosen), "reponse");
}

void ResponseTab::rep_filter_undo() {
    // Undoes point picking completely: the list, the markers, the response curve and the response
    // are cleared, and saving is disabled with them.
    lamb_list_text_->clear();
    for (QCPAbstractItem* marker : markers) plot_->removeItem(marker);
    markers.clear();
    remove_curve(response_curve_);
    response.reset();
    save_btn_->setEnabled(false);
    plot_->replot();
}

void ResponseTab::rep_clean_mode(bool on) {
    CustomViewBox* box = plot_->view_box();
    // The button's check state switches the view box's Control- or Meta-drag on and off; switching
    // it off also removes the band.
    box->enable_region_selection = on;
    if (!on) {
        box->remove_region();
        plot_->replot();
        return;
    }
    const std::size_t n = current_data.lamb.size();
    if (n < 2) return;
    const std::size_t k = n / 10;
    // A starting band is placed near the end of current_data: with 100 samples, k is 10 and the
    // band runs from sample 80 to sample 90.
    box->activate_region({current_data.lamb[n - 2 * k], current_data.lamb[std::min(n - k, n - 1)]});
    plot_->replot();
}

void ResponseTab::rep_clean() {
    const std::optional<Band> band = plot_->view_box()->region();
    if (!band || !division) return;
    // There is only one backup, and each clean overwrites it, so cancel undoes just the latest
    // clean.
    clean_backup = ProfileData{division->lamb, division->pro};
    // Only the intensities change; the wavelengths stay, and the curve is redrawn from them.
    division->pro = korvane_util::profil_clean(division->lamb, division->pro, band->lo, band->hi);
    remove_curve(division_curve_);
    division_curve_ = draw(*division, "Division", QColor("seagreen"));
}

void ResponseTab::rep_clean_cancel() {
    // With no backup there is nothing to restore; a repeated cancel restores the same backup
    // again.
    if (!clean_backup || !division) return;
    division->lamb = clean_backup->lamb;
    division->pro = clean_backup->pro;
    remove_curve(division_curve_);
    division_curve_ = draw(*division, "Division", QColor("seagreen"));
}

void ResponseTab::rep_blur() {
    if (!division) return;
    remove_curve(response_curve_);
    // The smoothing width comes from the blur spin box, and the result replaces any response made
    // by rep_filter.
    make_response(korvane_util::profil_blur(division->pro, blur_value_spin_->value()), "Reponse");
}

// ---- Cancel and save ---------------------------------------------------------------------------

void ResponseTab::rep_annuler() {
    if (!object) return;
    // Unchecking emits toggled, so rep_clean_mode(false) runs when clean mode was on; the band is
    // removed again here for the case where it was off.
    clean_mode_btn_->setChecked(false);
    plot_->view_box()->remove_region();
    plot_->view_box()->enable_region_selection = false;
    clear_plot();
    lamb_list_text_->clear();
    response.reset();
    object_curve_ = draw(*object, object_name, QColor("blue"));
    if (saved_reference) {
        // The reference goes back to its unshifted cut.
        reference = saved_reference;
        reference_curve_ = draw(*reference, reference_name, QColor("blueviolet"));
    }
    fit_view(plot_);
    // A spin value already at zero emits no valueChanged, so the division is redone here.
    // Otherwise setValue(0) triggers rep_shift(0), which restores the reference and divides.
    if (trans_value_spin_->value() == 0.0) {
        rep_divide();
    } else {
        trans_value_spin_->setValue(0.0);
    }
    // Returns to the state after loading a reference: the later steps are disabled again and point
    // picking stops.
    set_enabled({hires_btn_, lowres_btn_, filter_btn_, filter_undo_btn_, save_btn_, clean_mode_btn_,
                 clean_cancel_btn_, clean_btn_, blur_btn_},
                false);
    selection_mode = false;
    plot_->replot();
}

bool ResponseTab::rep_save() {
    if (!response) return false;
    const QString name = repname_text_->text().trimmed();
    // Path separators and dot names are refused, so the file lands directly in the chosen
    // directory.
    if (name.isEmpty() || name.contains('/') || name.contains('\\') || name == "." || name == "..") {
        show_error(tr("Nom de fichier réponse invalide : \"%1\".").arg(name));
        return false;
    }
    // Without a spectrum directory (the object came from a run), the object's own directory.
    const QString directory = state_.spc_file_dir.isEmpty()
                                  ? QFileInfo(obj_filename_text_->text()).absolutePath()
                                  : state_.spc_file_dir;
    // ".fits" is appended to the typed name, so "_rep_12" becomes "_rep_12.fits".
    const QString path = directory + QDir::separator() + name + ".fits";
    print_text(tr("Fichier réponse : ") + path);
    try {
        korvane_util::save_spec_fits(path.toStdString(), response->pro, response->header);
    } catch (const korvane_util::Stop&) {
        show_error(tr("Le fichier réponse %1 ne peut pas être écrit (détails dans la console).").arg(path));
        return false;
    }
    // Other parts of the editor hear of the saved name only in interface_std mode.
    if (state_.interface_std) emit response_saved(name);
    return true;
}
