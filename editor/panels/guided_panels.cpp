// Construction, loading, storing and saving of the guided panels, navigation between them, the
// LR/HR switch and the working directory. The panels' controls are in panel_controls.cpp, the
// image boxes' calls in panel_boxes.cpp.
#include "editor/panels/guided_panels.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStackedWidget>
#include <QTextEdit>
#include <QThread>

#include "editor/common/editor_state.h"
#include "editor/common/print_text.h"
#include "editor/common/user_files.h"
#include "editor/common/yaml_file.h"
#include "editor/editors/conf_files.h"
#include "editor/panels/panel_widgets.h"
#include "editor/viewers/plot_widget.h"

using korvane::ConfigValue;

// Each widget is found by its object name on the form; the order of the pointer members fixes the
// order of these lookups.
GuidedPanels::GuidedPanels(QMainWindow* form, EditorState& state, PanelRooms rooms, QObject* parent)
    : QObject(parent),
      form_(form),
      state_(state),
      rooms_(std::move(rooms)),
      stack_(form_widget<QStackedWidget>(form, "interface_stacked")),
      calib_hr_radio_(form_widget<QRadioButton>(form, "calib_hr_radio")),
      check_mode_(form_widget<QCheckBox>(form, "intf_check_mode_chk")),
      LRcalib_proref_text_(form_widget<QLineEdit>(form, "LRcalib_proref_text")),
      LRproc_coef_text_(form_widget<QLineEdit>(form, "LRproc_coef_text")),
      LRproc_rep_text_(form_widget<QLineEdit>(form, "LRproc_rep_text")),
      HRproc_repfile_text_(form_widget<QLineEdit>(form, "HRproc_repfile_text")),
      LRproc_recal_combo_(form_widget<QComboBox>(form, "LRproc_recal_combo")),
      LRproc_recal_lbl_(form_widget<QLabel>(form, "LRproc_recal_lbl")),
      LRcalib_results_text_(form_widget<QTextEdit>(form, "LRcalib_results_text")),
      LRcalib_repname_text_(form_widget<QLineEdit>(form, "LRcalib_repname_text")),
      LRcalib_reponse_view_(form_widget<PlotWidget>(form, "LRcalib_reponse_view")),
      HRcalib_profile_view_(form_widget<PlotWidget>(form, "HRcalib_profile_view")) {
    // One `PanelWidgets` per page 0 to 3; `widgets()` indexes this array by `panel.page`, so any
    // page outside that range would read past it.
    for (int page = 0; page < 4; ++page)
        panels_[static_cast<std::size_t>(page)] = std::make_unique<PanelWidgets>(form, guided_panel(page));
    wire_controls();
    create_boxes();
    // Pages 1 and 3, which `LR_proc_next` and `HR_proc_next` open, start with their binning frame
    // hidden.
    for (int page : {1, 3}) widgets(guided_panel(page)).binning_frame->hide();
}

GuidedPanels::~GuidedPanels() = default;

int GuidedPanels::current_page() const { return stack_->currentIndex(); }

// The page must be 0 to 3, since the array has no bounds check here.
PanelWidgets& GuidedPanels::widgets(const GuidedPanel& panel) const {
    return *panels_[static_cast<std::size_t>(panel.page)];
}

void GuidedPanels::wire_controls() {
    for (int page = 0; page < 4; ++page) {
        const GuidedPanel& panel = guided_panel(page);
        PanelWidgets& w = widgets(panel);
        const QString name = panel.name;
        connect(w.go, &QPushButton::clicked, this, &GuidedPanels::run_requested);
        connect(w.open_dir, &QPushButton::clicked, this, &GuidedPanels::intf_open_working_dir);
        // The panel's name is captured by value, so each lambda acts on the panel it was wired
        // for, whichever page is shown when it fires.
        connect(w.open_files, &QPushButton::clicked, this, [this, name] { intf_open_files_img(name); });
        connect(w.autofill, &QPushButton::clicked, this, [this, name] { intf_autofill(name); });
        connect(w.image_name, &QLineEdit::editingFinished, this, [this, name] { intf_noms_finished(name); });
        if (panel.high_resolution()) {
            connect(w.calib_chooser, &QPushButton::clicked, this,
                    [this, name] { intf_open_calibfiles_img(name); });
            connect(w.calib_name, &QLineEdit::editingFinished, this,
                    [this, name] { intf_noms_finished(name); });
        }
        if (panel.processing()) {
            connect(w.source_group, &QButtonGroup::buttonToggled, this,
                    [this, name](QAbstractButton* button, bool selected) {
                        hover_bin_on(name, button, selected);
                    });
        }
    }
    // The lamp groups and auto-calibration boxes are wired on pages 2 and 3 only, the pages
    // `HR_calib_back` and `HR_proc_next` open.
    connect(widgets(guided_panel(2)).lamp_group, &QButtonGroup::buttonToggled, this,
            &GuidedPanels::frame_HRcalib_external_on);
    connect(widgets(guided_panel(3)).lamp_group, &QButtonGroup::buttonToggled, this,
            &GuidedPanels::frame_HRproc_external_on);
    connect(widgets(guided_panel(2)).autocal, &QCheckBox::clicked, this,
            &GuidedPanels::intf_HRcalib_autocal_changed);
    connect(widgets(guided_panel(3)).autocal, &QCheckBox::clicked, this,
            &GuidedPanels::intf_HRproc_autocal_changed);
    connect(LRproc_recal_combo_, &QComboBox::currentIndexChanged, this,
            &GuidedPanels::intf_LRproc_recal_linetype);
    connect(form_widget<QPushButton>(form_, "LRcalib_typesp_btn"), &QPushButton::clicked, this,
            &GuidedPanels::intf_LRcalib_typesp);
    connect(form_widget<QPushButton>(form_, "HRcalib_goto_rep_btn"), &QPushButton::clicked, this,
            [this] { intf_goto_rep("tab_rep"); });
    connect(form_widget<QPushButton>(form_, "LR_calib_btn"), &QPushButton::clicked, this,
            &GuidedPanels::LR_calib_back);
    connect(form_widget<QPushButton>(form_, "LR_proc_btn"), &QPushButton::clicked, this,
            &GuidedPanels::LR_proc_next);
    connect(form_widget<QPushButton>(form_, "HR_calib_btn"), &QPushButton::clicked, this,
            &GuidedPanels::HR_calib_back);
    connect(form_widget<QPushButton>(form_, "HR_proc_btn"), &QPushButton::clicked, this,
            &GuidedPanels::HR_proc_next);
}

void GuidedPanels::link_box(PinnableWindow* box, const QStringList& hover_buttons) {
    for (const QString& name : hover_buttons) form_widget<HoverButton>(form_, name)->setLinkedWidget(box);
}

// Reads every field from the form. The reference profile, the coefficients and the recalibration
// index come from single LR widgets whatever the panel. The lamp, calibration and point-source
// fields keep their defaults on panels without those controls.
PanelFields GuidedPanels::read_fields(const GuidedPanel& panel) const {
    const PanelWidgets& w = widgets(panel);
    PanelFields fields;
    fields.check_mode = check_mode_->isChecked();
    fields.directory = w.directory->text();
    fields.object_name = w.object_name->text();
    fields.image_name = w.image_name->text();
    fields.image_count = w.image_count->text();
    fields.reference_profile = LRcalib_proref_text_->text();
    fields.coefficients = LRproc_coef_text_->text();
    fields.recal_index = LRproc_recal_combo_->currentIndex();
    // Page 1 takes the LR response field and every other page the HR one, including the
    // calibration pages.
    fields.response = panel.page == 1 ? LRproc_rep_text_->text() : HRproc_repfile_text_->text();
    if (panel.high_resolution()) {
        fields.external_lamp = w.lamp_external->isChecked();
        fields.calib_name = w.calib_name->text();
        fields.calib_count = w.calib_count->text();
        fields.auto_calib = w.autocal->isChecked();
    }
    if (panel.processing()) fields.point_source = w.star->isChecked();
    return fields;
}

void GuidedPanels::intf_store_config(const QString& panel) {
    const GuidedPanel& which = guided_panel(panel);
    model.intf_store_config(which, read_fields(which));
}

// Stores the shown panel's fields in the model and names its configuration file, which the save
// paths then write.
void GuidedPanels::intf_checkget_panel_actif() {
    const GuidedPanel& panel = guided_panel(current_page());
    intf_store_config(panel.name);
    model.intf_conf_filename = panel.conf_name;
}

bool GuidedPanels::intf_check_conf_before_run() {
    const GuidedPanel& panel = guided_panel(current_page());
    // The second argument is always true on a calibration panel; on a processing panel it follows
    // the star button.
    return model.intf_check_conf_before_run(panel, !panel.processing() || widgets(panel).star->isChecked());
}

// The observation dictionary is built first, so the directory test and the save see current
// values. An empty dictionary writes nothing, yet still counts as success.
bool GuidedPanels::write_observation_file() {
    model.intf_build_obs();
    // Without a working directory the file would land in the root directory.
    if (model.working_path().isEmpty()) {
        print_text(tr("Pas de répertoire sélectionné"));
        return false;
    }
    if (!model.dic_obs.entries().empty())
        save_user_file(form_, model.observation_path(), yaml_bytes(model.dic_obs));
    return true;
}

void GuidedPanels::write_configuration_file() {
    save_user_file(form_, QDir(state_.configuration_file_dir).filePath(model.intf_conf_filename + ".yaml"),
                   yaml_bytes(model.conf_dicts.merged()));
}

// Returns true when the run should stop: the panel check failed or the observation file could not
// be written. The configuration file is written in every case. Without an observation file,
// `batch_name` is blanked so the configuration names no batch.
bool GuidedPanels::intf_conf_obs_save() {
    intf_checkget_panel_actif();
    bool stop = intf_check_conf_before_run();
    if (!model.intf_obs_file.isEmpty()) {
        if (!write_observation_file()) stop = true;
    } else {
        model.conf_dicts[ConfDicts::obs_file_dict].set("batch_name", ConfigValue::text(""));
    }
    write_configuration_file();
    return stop;
}

// A failure while storing the panel drops the observation file, so nothing is written. The
// configuration is written only after the observation file succeeds. The return value is the
// observation path, or empty when nothing was saved.
QString GuidedPanels::intf_save_at_exit() {
    try {
        intf_checkget_panel_actif();
    } catch (const std::exception&) {
        model.intf_obs_file.clear();
        print_text("No obs");
    }
    if (model.intf_obs_file.isEmpty() || !write_observation_file()) return {};
    write_configuration_file();
    return model.observation_path();
}

QString GuidedPanels::target_text(const char* name) const {
    const ConfigValue* value = model.cible_dict.find(name);
    return value ? field_text(*value) : QString();
}

// Calibration name and count are shown only on a high-resolution panel whose external lamp is
// checked; otherwise those fields keep what they held.
void GuidedPanels::show_target(const GuidedPanel& panel) {
    PanelWidgets& w = widgets(panel);
    w.object_name->setText(target_text("nom_obj"));
    w.image_name->setText(target_text("nom_img"));
    w.image_count->setText(target_text("nb_img"));
    if (panel.high_resolution() && w.lamp_external->isChecked()) {
        w.calib_name->setText(target_text("nom_calib"));
        w.calib_count->setText(target_text("nb_calib"));
    }
}

// An empty name resets the target to the empty one and emits no box signal. Otherwise the file is
// read from the directory shown on the panel, not from `state_.obs_file_dir`.
void GuidedPanels::load_target(const GuidedPanel& panel, const QString& observation_name) {
    if (observation_name.isEmpty()) {
        model.cible_dict = empty_target();
        return;
    }
    const QString path = QDir(widgets(panel).directory->text()).filePath(observation_name + ".yaml");
    model.cible_dict = intf_convert_obsdict(rooms_.read_observation(path));
    emit master_files_box_config();
}

// `set_fixed_values` runs before the widgets are filled. `required_text` renders a required key of
// the panel dictionary as text.
void GuidedPanels::load_fixed_values(const GuidedPanel& panel) {
    const ConfDicts& groups = model.conf_dicts;
    const auto required_text = [&groups](const char* key) {
        return field_text(groups.required(ConfDicts::panel_dict, key));
    };
    PanelWidgets& w = widgets(panel);
    model.set_fixed_values(panel);
    if (panel.page == 0) LRcalib_proref_text_->setText(required_text("calib_file"));
    if (panel.page == 1) {
        // After a fresh LR calibration, the coefficient and response fields keep the values it
        // produced instead of the stored ones.
        if (!intf_justLRcalib_flag) {
            LRproc_coef_text_->setText(required_text("calib_coef"));
            LRproc_rep_text_->setText(required_text("instrumental_response"));
        }
        // A line type missing from `recal_line_types()` gives -1 and leaves the combo where it
        // was; index 0 means no recalibration, which disables the hover button and hides nothing
        // new.
        const int index = recal_line_types().indexOf(required_text("line_type"));
        if (index >= 0) LRproc_recal_combo_->setCurrentIndex(index);
        const bool recalibrate = LRproc_recal_combo_->currentIndex() != 0;
        w.recal_hover->setEnabled(recalibrate);
        if (recalibrate) show_images(panel, recalibration_box | config);
    }
    if (panel.high_resolution()) {
        (required_text("line_type") == "lateral" ? w.lamp_lateral : w.lamp_external)->setChecked(true);
        if (panel.page == 3) HRproc_repfile_text_->setText(required_text("instrumental_response"));
        if (panel.page == 2) tick_auto_calibration(panel);
    }
}

void GuidedPanels::tick_auto_calibration(const GuidedPanel& panel) {
    // The check follows whether the `auto_calib` key is present, not its value.
    widgets(panel).autocal->setChecked(model.conf_dicts[ConfDicts::panel_dict].find("auto_calib") != nullptr);
    set_auto_calibration(panel, widgets(panel).autocal->isChecked());
}

// The geometry box is always shown with geometry off first. Only an extended processing panel adds
// the binning box and turns geometry on, so the state ends on for it and off for the others.
void GuidedPanels::load_further_steps(const GuidedPanel& panel) {
    const bool extended = panel.processing() && widgets(panel).extended->isChecked();
    set_geometry_state(panel, false);
    show_images(panel, geometry_box);
    if (extended) {
        show_images(panel, binning_box | config);
        set_geometry_state(panel, true);
    }
    if (panel.page == 2) show_images(panel, recalibration_box | config);
    if (panel.page == 3) {
        recal_set_config(panel);
        tick_auto_calibration(panel);
        show_images(panel, recalibration_box);
    }
}

// Loads the shown panel's saved configuration: it spreads the YAML over the dictionaries,
// configures the boxes, then fills fixed values, target and further steps in that order. The
// observation name is the panel's own file when it exists in `obs_file_dir`, else the
// configuration's `batch_name`, else empty (empty target). Both a missing and an unreadable file
// throw `MissingPanelKey`, whose handler clears the observation file so the next save writes none;
// the configuration file name is set either way.
void GuidedPanels::intf_checkset_panel_actif() {
    const GuidedPanel& panel = guided_panel(current_page());
    try {
        model.intf_obs_file = panel.obs_name;
        const QString conf_file = QDir(state_.configuration_file_dir).filePath(panel.conf_name + ".yaml");
        // Before its first save (a fresh program directory) the panel has no file: nothing to say.
        if (!QFileInfo::exists(conf_file)) throw MissingPanelKey("no configuration");
        const auto map = conf_file_to_dict(conf_file);
        if (!map) throw MissingPanelKey("unreadable configuration");
        model.conf_dicts.intf_repartiteur_dict(*map);
        fill_boxes(panel);
        const ConfigValue* batch = model.conf_dicts[ConfDicts::obs_file_dict].find("batch_name");
        const QString observation_name =
            QFileInfo::exists(QDir(state_.obs_file_dir).filePath(model.intf_obs_file + ".yaml"))
                ? model.intf_obs_file
                : (batch ? field_text(*batch) : QString());
        load_fixed_values(panel);
        load_target(panel, observation_name);
        show_target(panel);
        load_further_steps(panel);
        model.intf_obs_file = panel.obs_name;
    } catch (const MissingPanelKey&) {
        model.intf_obs_file.clear();
    }
    model.intf_conf_filename = panel.conf_name;
}

void GuidedPanels::fill_boxes(const GuidedPanel& panel) {
    // The site counts as known when the observation-information dictionary has any entry.
    const bool site_known = !model.conf_dicts[ConfDicts::infos_obs_dict].entries().empty();
    switch (panel.page) {
        case 0:
            // On page 0 the site box is filled only when the site is known; on the other pages it
            // is always filled.
            emit profile_box_config(false, true);
            set_geometry_state(panel, false);
            if (site_known) emit obs_infos_box_config();
            break;
        case 1:
            emit profile_box_config(true, true);
            emit obs_infos_box_config();
            break;
        default:
            emit profile_box_config(true, false);
            emit obs_infos_box_config();
            break;
    }
}

// Saves the panel being left before switching, then loads the new one; the stop flag of the save
// is ignored here.
void GuidedPanels::go_to(int page) {
    intf_conf_obs_save();
    stack_->setCurrentIndex(page);
    intf_checkset_panel_actif();
}

void GuidedPanels::LR_calib_back() { go_to(0); }
void GuidedPanels::LR_proc_next() { go_to(1); }
void GuidedPanels::HR_calib_back() { go_to(2); }
void GuidedPanels::HR_proc_next() { go_to(3); }

// The group signals for both the button leaving and the one entering; only the newly selected one
// acts. The page chosen is the preferred page of the new mode.
void GuidedPanels::on_calib_mode_toggled(QAbstractButton* button, bool selected) {
    if (!selected) return;
    state_.HR_mode = button == calib_hr_radio_;
    stack_->setCurrentIndex(state_.HR_mode ? preferred_HR_page : preferred_LR_page);
    intf_checkset_panel_actif();
}

void GuidedPanels::intf_open_working_dir() {
    const QString directory =
        QFileDialog::getExistingDirectory(form_, tr("Sélection répertoire"), state_.obs_file_dir);
    // A cancelled dialog returns an empty path and changes nothing.
    if (!directory.isEmpty()) set_working_dir(directory);
}

void GuidedPanels::set_directory_labels(const QString& directory) {
    for (int page = 0; page < 4; ++page) widgets(guided_panel(page)).directory->setText(directory);
}

// The labels are set first because `intf_update_obs_file` reads the directory from the shown
// panel's label; the state directories follow, then the signal.
void GuidedPanels::set_working_dir(const QString& directory) {
    set_directory_labels(directory);
    intf_update_obs_file();
    state_.working_dir = state_.obs_file_dir = state_.spc_file_dir = directory;
    emit directory_chosen(directory);
}

// Reloads the shown panel's target for a new directory. Page 0 clears its reference profile and
// page 3 its response file, since those came from the old directory. The target loads only when
// the panel's observation file exists there, else it is emptied. Any exception clears the
// observation file and is reported.
void GuidedPanels::intf_update_obs_file() {
    const GuidedPanel& panel = guided_panel(current_page());
    try {
        model.intf_obs_file = panel.obs_name;
        if (panel.page == 0) LRcalib_proref_text_->clear();
        if (panel.page == 3) HRproc_repfile_text_->clear();
        const bool present =
            QFileInfo::exists(QDir(widgets(panel).directory->text()).filePath(model.intf_obs_file + ".yaml"));
        load_target(panel, present ? model.intf_obs_file : QString());
        show_target(panel);
        set_geometry_state(panel, false);
        show_images(panel, panel_image_boxes(panel));
    } catch (const std::exception&) {
        model.intf_obs_file.clear();
        print_text(tr("Erreur mise à jour fichier observations"));
    }
}
