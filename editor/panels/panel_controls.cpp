// The controls of the guided panels: the image and lamp series choosers, automatic naming, the
// lamp, source and automatic-calibration choices, the line type of the LR processing panel, the
// spectral type of the LR calibration star, and the places where runs show their results.
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTextEdit>
#include <QThread>

#include "editor/common/editor_state.h"
#include "editor/common/image_series.h"
#include "editor/common/print_text.h"
#include "editor/editors/pickles_types.h"
#include "editor/panels/guided_panels.h"
#include "editor/panels/panel_widgets.h"
#include "editor/panels/spectral_type.h"
#include "editor/runner/calibration_result.h"
#include "editor/viewers/header_table.h"
#include "editor/viewers/plot_widget.h"
#include "toolkit/fits_files.h"
#include "toolkit/simbad.h"

using korvane::ConfigValue;

namespace {

// The chosen file's name up to the last occurrence of postfix, followed by postfix_after (the
// whole name when it holds no postfix): Vega-3.fits gives Vega- with "-", "-".
QString series_base(const QString& file_name, const QString& postfix, const QString& postfix_after) {
    // Cuts at the last occurrence, so earlier postfixes stay: "a-b-3.fits" with "-", "-" gives
    // "a-b-".
    const qsizetype at = file_name.lastIndexOf(postfix);
    return (at < 0 ? file_name : file_name.left(at)) + postfix_after;
}

QString count_text(const QString& name, const QString& directory, const QString& postfix) {
    return QString::number(get_nb_image2(name, directory, postfix));
}

}  // namespace

// Returns empty for an unreadable header. The first key present wins even when its value is empty
// or ends with "-"; the later keys are then not tried.
QString GuidedPanels::get_fits_object_name(const QString& path) {
    korvane_util::FitsHeader header;
    try {
        header = korvane_util::load_fits_header(path.toStdString());
    } catch (const std::exception&) {
        return {};
    }
    for (const char* key : {"OBJECT", "OBJNAME", "TARGET", "TARGNAME", "NAME"}) {
        if (const korvane_util::FitsCard* card = header.find(key)) {
            const QString name = card_value_text(*card).trimmed();
            return name.endsWith('-') ? QString() : name;
        }
    }
    return {};
}

// A cancelled dialog gives an empty list, which images_chosen ignores.
void GuidedPanels::intf_open_files_img(const QString& panel) {
    const QStringList files = QFileDialog::getOpenFileNames(
        form_, tr("Ouvrir fichier FITS 2D"), state_.obs_file_dir,
        tr("Fichiers FITS 2D (*.fits *.fit)") + ";;" + tr("Tous les fichiers (*)"));
    images_chosen(panel, files);
}

// The image postfix serves both as the cut and as the suffix, so the base keeps its trailing
// postfix.
GuidedPanels::ChosenSeries GuidedPanels::chosen_series(const QString& file) const {
    const QFileInfo chosen(file);
    return {chosen.absolutePath(), chosen.fileName(),
            series_base(chosen.fileName(), regle_noms_dict.postfix_img, regle_noms_dict.postfix_img)};
}

// Only the first chosen file counts. Its directory becomes the working, observation and spectrum
// directory before the counts are taken there. The object name field is overwritten only when the
// header yields a name.
void GuidedPanels::images_chosen(const QString& panel_name, const QStringList& files) {
    if (files.isEmpty()) return;
    const GuidedPanel& panel = guided_panel(panel_name);
    PanelWidgets& w = widgets(panel);
    const QFileInfo chosen(files.first());
    const auto [directory, file_name, base] = chosen_series(files.first());
    const QString object = get_fits_object_name(chosen.absoluteFilePath());
    set_directory_labels(directory);
    state_.working_dir = state_.obs_file_dir = state_.spc_file_dir = directory;
    emit directory_chosen(directory);
    w.image_name->setText(base);
    w.image_count->setText(count_text(base, directory, regle_noms_dict.postfix_img));
    if (!object.isEmpty()) w.object_name->setText(object);
    show_images(panel, panel_image_boxes(panel));
    // The lamp series name comes from the same file name, cut at the image postfix and ended with
    // the calibration postfix; its files are still counted by the image postfix. The recalibration
    // box is then refreshed again so that it gets the lamp series.
    if (panel.high_resolution() && w.lamp_external->isChecked()) {
        const QString calib =
            series_base(file_name, regle_noms_dict.postfix_img, regle_noms_dict.postfix_cal);
        w.calib_name->setText(calib);
        w.calib_count->setText(count_text(calib, directory, regle_noms_dict.postfix_img));
        show_images(panel, recalibration_box);
    }
}

// The first filter lists only FITS files whose name holds the calibration postfix.
void GuidedPanels::intf_open_calibfiles_img(const QString& panel) {
    const QString filter = tr("Fichiers FITS 2D ref") + " (*" + regle_noms_dict.postfix_cal + "*.fits)";
    const QStringList files =
        QFileDialog::getOpenFileNames(form_, tr("Ouvrir fichier FITS 2D"), state_.obs_file_dir,
                                      filter + ";;" + tr("Tous les fichiers (*)"));
    calib_files_chosen(panel, files);
}

// A lamp series from another directory is only reported, not refused: the fields still take it.
// The paths are compared after cleanPath, so a trailing separator does not count as a difference.
void GuidedPanels::calib_files_chosen(const QString& panel_name, const QStringList& files) {
    if (files.isEmpty()) return;
    const GuidedPanel& panel = guided_panel(panel_name);
    PanelWidgets& w = widgets(panel);
    const auto [directory, file_name, base] = chosen_series(files.first());
    if (QDir::cleanPath(directory) != QDir::cleanPath(state_.obs_file_dir))
        print_text(
            tr("Les fichiers de calibration doivent être dans le même répertoire que les fichiers images"));
    w.calib_name->setText(base);
    w.calib_count->setText(count_text(base, directory, regle_noms_dict.postfix_img));
    show_images(panel, geometry_box | recalibration_box);
}

// Without an observation directory nothing is filled. The base is the object name with spaces
// replaced by file_sep, plus the image postfix, and its files are counted in obs_file_dir rather
// than the panel's directory.
void GuidedPanels::intf_autofill(const QString& panel_name) {
    if (state_.obs_file_dir.isEmpty()) {
        print_text(tr("Pas de répertoire sélectionné"));
        return;
    }
    const GuidedPanel& panel = guided_panel(panel_name);
    PanelWidgets& w = widgets(panel);
    const QString generic = w.object_name->text().replace(' ', regle_noms_dict.file_sep);
    const QString base = generic + regle_noms_dict.postfix_img;
    w.image_name->setText(base);
    w.image_count->setText(count_text(base, state_.obs_file_dir, regle_noms_dict.postfix_img));
    if (panel.high_resolution() && w.lamp_external->isChecked()) {
        w.calib_name->clear();
        w.calib_count->clear();
        const QString calib = generic + regle_noms_dict.postfix_cal;
        w.calib_name->setText(calib);
        w.calib_count->setText(count_text(calib, state_.obs_file_dir, regle_noms_dict.postfix_img));
    }
    intf_noms_finished(panel_name);
}

// The geometry is first reset to a point source. On processing panels it is switched back to
// extended after the binning box is refreshed, when the extended button is checked.
void GuidedPanels::intf_noms_finished(const QString& panel_name) {
    const GuidedPanel& panel = guided_panel(panel_name);
    set_geometry_state(panel, false);
    show_images(panel, geometry_box);
    if (panel.high_resolution()) show_images(panel, recalibration_box | config);
    if (panel.processing()) {
        show_images(panel, binning_box);
        if (widgets(panel).extended->isChecked()) set_geometry_state(panel, true);
    }
}

// Only the newly selected button acts. Any button other than lamp_external disables the five
// lamp-series fields.
void GuidedPanels::set_lamp(const GuidedPanel& panel, QAbstractButton* button, bool selected) {
    if (!selected) return;
    PanelWidgets& w = widgets(panel);
    const bool external = button == w.lamp_external;
    for (QWidget* field : std::initializer_list<QWidget*>{w.calib_name_label, w.calib_name, w.calib_chooser,
                                                          w.calib_count_label, w.calib_count})
        field->setEnabled(external);
}

void GuidedPanels::frame_HRcalib_external_on(QAbstractButton* button, bool selected) {
    set_lamp(guided_panel(2), button, selected);
}

void GuidedPanels::frame_HRproc_external_on(QAbstractButton* button, bool selected) {
    set_lamp(guided_panel(3), button, selected);
}

// Only the newly selected button acts. Choosing extended shows the binning frame and fills the
// binning box from the groups. Slant and tilt in the geometry group are zeroed only on the switch
// to extended; switching back leaves them as they are.
void GuidedPanels::hover_bin_on(const QString& panel_name, QAbstractButton* button, bool selected) {
    if (!selected) return;
    const GuidedPanel& panel = guided_panel(panel_name);
    PanelWidgets& w = widgets(panel);
    const bool extended = button == w.extended;
    w.binning_frame->setVisible(extended);
    w.bin_hover->setEnabled(extended);
    w.binning_label->setEnabled(extended);
    if (extended) show_images(panel, binning_box | config);
    set_geometry_state(panel, extended);
    if (extended) {
        ConfigValue& geometry = model.conf_dicts[ConfDicts::geom_dict];
        geometry.set("slant", ConfigValue::real(0.0));
        geometry.set("tilt", ConfigValue::real(0.0));
    }
}

// A ticked automatic calibration disables the manual line controls. The profile box always hides
// the response smoothing and hides the lamp cleaning when automatic calibration is off.
void GuidedPanels::set_auto_calibration(const GuidedPanel& panel, bool ticked) {
    PanelWidgets& w = widgets(panel);
    w.lines_label->setEnabled(!ticked);
    w.recal_hover->setEnabled(!ticked);
    if (!ticked) show_images(panel, recalibration_box);
    emit profile_box_config(true, !ticked);
}

void GuidedPanels::intf_HRcalib_autocal_changed(bool ticked) {
    set_auto_calibration(guided_panel(2), ticked);
}

void GuidedPanels::intf_HRproc_autocal_changed(bool ticked) { set_auto_calibration(guided_panel(3), ticked); }

// An empty combo (index -1) is clamped to 0, which means no recalibration. The combo's entries
// must match recal_line_types() index for index, since the chosen index picks the line_type
// written to the panel group.
void GuidedPanels::intf_LRproc_recal_linetype() {
    const GuidedPanel& panel = guided_panel(1);
    const int index = std::max(0, LRproc_recal_combo_->currentIndex());
    const bool recalibrate = index != 0;
    widgets(panel).recal_hover->setEnabled(recalibrate);
    LRproc_recal_lbl_->setEnabled(recalibrate);
    model.conf_dicts[ConfDicts::panel_dict].set("line_type",
                                                ConfigValue::text(recal_line_types()[index].toStdString()));
    if (recalibrate) show_images(panel, recalibration_box | config);
}

// An empty star name, or a query still running, makes this a no-op. The running flag is cleared
// only in spectral_type_answer.
void GuidedPanels::intf_LRcalib_typesp() {
    const QString name = widgets(guided_panel(0)).object_name->text();
    if (name.isEmpty() || spectral_type_running_) return;
    spectral_type_running_ = true;
    // The exchange may take the client's whole time limit: it runs on a thread of its own and its
    // answer comes back through this object's event queue (dropped if the room is gone by then).
    QPointer<GuidedPanels> self(this);
    // The lambda captures copies of the name and the guard pointer, not the object itself. Any
    // exception from the query becomes error text, so none leaves the thread.
    QThread* thread = QThread::create([self, name] {
        QString error, type;
        bool found = false;
        try {
            const auto object =
                korvane_util::query_simbad_object(name.toStdString(), korvane_util::simbad_service_url());
            found = object.has_value();
            if (found) type = QString::fromStdString(object->spectral_type);
        } catch (const std::exception& failure) {
            error = QString::fromUtf8(failure.what());
        }
        // With self as the context and a queued call, the answer runs on this object's thread.
        QMetaObject::invokeMethod(
            self,
            [self, error, found, type] {
                if (self) self->spectral_type_answer(error, found, type);
            },
            Qt::QueuedConnection);
    });
    // The thread object deletes itself once its function has returned.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

// The cases are checked in order: error, then not found, then a type. A found object with an empty
// type prints nothing, but spectral_type_done is emitted in every case.
void GuidedPanels::spectral_type_answer(const QString& error, bool found, const QString& type) {
    spectral_type_running_ = false;
    if (!error.isEmpty()) {
        print_text(tr("Erreur Simbad :") + " " + error);
    } else if (!found) {
        print_text(tr("Objet non trouvé"));
    } else if (!type.isEmpty()) {
        take_spectral_type(type);
    }
    emit spectral_type_done();
}

// Only A-type stars are taken. When the type cannot be simplified, only the raw type is printed.
// The reference becomes "P_" plus the nearest Pickles type, which is printed only when it differs
// from the simplified type.
void GuidedPanels::take_spectral_type(const QString& type) {
    print_text(tr("Type spectral : ") + type);
    const std::optional<QString> simplified = simplified_spectral_type(type);
    if (!simplified) return;
    print_text(tr("Type spectral simplifié : ") + *simplified);
    const QString upper = simplified->toUpper();
    if (!upper.startsWith('A')) {
        print_text(tr("Type spectral de l'etoile doit etre de type A"));
        return;
    }
    try {
        const QString nearest = pickles_closest_sptype(upper, pickles_sptype_list()).toUpper();
        if (nearest != upper) print_text(tr("Fichier pickles le plus proche : P_") + nearest);
        LRcalib_proref_text_->setText("P_" + nearest);
    } catch (const InvalidSpectralType& invalid) {
        print_text(QString::fromUtf8(invalid.what()));
    }
}

// Shows the main tab whose widget has the object name page. The response builder is requested only
// when racine_list has a non-empty first entry.
void GuidedPanels::intf_goto_rep(const QString& page) {
    auto* tabs = form_widget<QTabWidget>(form_, "tab_main");
    tabs->setCurrentWidget(form_widget<QWidget>(form_, page));
    const QString first = state_.racine_list.value(0);
    if (!first.isEmpty()) emit response_builder_requested(first);
}

// The shared intf_conf_file_update returns an empty reason on success. Any other reason is printed
// with the path and shown in a warning box.
bool GuidedPanels::intf_conf_file_update(const QString& file_name, const QString& key, const QString& value) {
    const QString path = QDir(state_.configuration_file_dir).filePath(file_name);
    const QString reason = ::intf_conf_file_update(path, key, ConfigValue::text(value.toStdString()));
    if (reason.isEmpty()) return true;
    const QString message = tr("Erreur en sauvant le fichier : ") + path;
    print_text(message);
    QMessageBox::warning(form_, tr("Erreur"), message + "\n" + reason);
    return false;
}

// The field is set only after the file was written, and only while the HR processing panel is
// shown.
void GuidedPanels::response_saved(const QString& name) {
    const GuidedPanel& hr_processing = guided_panel(3);
    if (!intf_conf_file_update(hr_processing.conf_name + ".yaml", "instrumental_response", name)) return;
    if (current_page() == hr_processing.page) HRproc_repfile_text_->setText(name);
}

void GuidedPanels::set_go_buttons_style(const QString& style) {
    for (int page = 0; page < 4; ++page) widgets(guided_panel(page)).go->setStyleSheet(style);
}

namespace {
// Adds a graph without removing any, so callers clear the view first.
void draw_profile(PlotWidget* view, const ProfileFile& profile, const QPen& pen) {
    QCPGraph* curve = view->addGraph();
    curve->setData(QVector<double>(profile.lamb.begin(), profile.lamb.end()),
                   QVector<double>(profile.pro.begin(), profile.pro.end()));
    curve->setPen(pen);
    fit_view(view);
    view->replot();
}
}  // namespace

// The view is cleared even for an empty path, leaving it blank.
void GuidedPanels::show_hr_calibration_profile(const QString& path) {
    HRcalib_profile_view_->clearGraphs();
    HRcalib_profile_view_->replot();
    if (path.isEmpty()) return;
    try {
        // In the plots' text colour: the view's background is white, where ivory would not show.
        draw_profile(HRcalib_profile_view_, rooms_.read_profile(path), QPen(plot_text_color));
    } catch (const ProfileReadError&) {
        print_text(tr("pb profil"));
    }
}

// The text fields are filled and intf_justLRcalib_flag is set even without a response path. The LR
// processing name keeps only the part before the first dot: "a.b.fits" gives "a". With an empty
// response path the previous curve stays in the view, since it is cleared only below.
void GuidedPanels::show_lr_calibration(const CalibrationResult& result) {
    LRcalib_results_text_->clear();
    for (const QString& line : result.result_lines()) LRcalib_results_text_->append(line);
    const QString response_file = QFileInfo(result.response_path).fileName();
    LRcalib_repname_text_->setText(response_file);
    LRproc_coef_text_->setText(result.coefficients.join(", "));
    LRproc_rep_text_->setText(response_file.section('.', 0, 0));
    intf_justLRcalib_flag = true;
    if (result.response_path.isEmpty()) return;
    LRcalib_reponse_view_->clearGraphs();
    try {
        draw_profile(LRcalib_reponse_view_, rooms_.read_profile(result.response_path),
                     QPen(plot_text_color, 2));
    } catch (const ProfileReadError&) {
        print_text(tr("pb reponse"));
    }
}
