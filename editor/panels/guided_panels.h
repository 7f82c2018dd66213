// The guided interface: four panels on the pages of interface_stacked (LR calibration, LR
// processing, HR calibration, HR processing), each owning one configuration file and one
// observation file, with the floating parameter boxes their hover buttons open.
//
// The model (groups, target, checks) is PanelModel; this room moves values between it and the
// panels' widgets, loads and saves the panels, and drives their controls. Runs, the spectrum
// viewer and the response builder belong to other rooms: the room asks for them by its signals.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

#include "editor/common/naming_rules.h"
#include "editor/panels/panel_model.h"
#include "editor/runner/guided_run_panels.h"
#include "editor/viewers/profile_files.h"

struct EditorState;
class HoverButton;
class PinnableWindow;
struct PanelWidgets;
class PlotWidget;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTextEdit;
class GEOM_box;
class RECAL_box;
class BIN_box;
struct PanelImages;

// What the panels ask of the observation editor and the spectrum tab.
struct PanelRooms {
    // The texts of the first entry of an observation file, as the observation editor decodes them
    // (read_obs_file, then decode_dic_obs); its messages name the file when it cannot be read.
    std::function<QStringList(const QString& path)> read_observation;
    // A FITS profile (read_fits_spectre); throws ProfileReadError.
    std::function<ProfileFile(const QString& path)> read_profile;
};

class GuidedPanels : public QObject, public GuidedRunPanels {
    Q_OBJECT
public:
    // Looks up the panels' widgets, wires their controls, creates the geometry, recalibration and
    // binning boxes hidden and links them to their hover buttons, hides the binning frames.
    GuidedPanels(QMainWindow* form, EditorState& state, PanelRooms rooms, QObject* parent = nullptr);
    ~GuidedPanels() override;

    // Links a parameter box to its hover buttons (the master-files, profile, naming-rule and
    // observation-info boxes are made elsewhere and handed in here).
    void link_box(PinnableWindow* box, const QStringList& hover_buttons);

    // ---- Loading, storing, saving ----
    // Loads the page shown by interface_stacked from its configuration and observation files.
    void intf_checkset_panel_actif();
    // The widgets of panel ("LRcalib", "LRproc", "HRcalib", "HRproc") into the model.
    void intf_store_config(const QString& panel);
    // intf_store_config of the page shown, and its configuration name.
    void intf_checkget_panel_actif();
    // True, after its message, when a run of the active panel must not start.
    bool intf_check_conf_before_run();
    // Stores, checks and writes the active panel's files; returns the check's result (true as
    // well when the panel has a target but no working directory to hold its observation file).
    bool intf_conf_obs_save();
    // At exit: the active panel stored ("No obs" when that fails) and, when it has a target, its
    // observation and configuration files written. Returns the observation file's path, empty
    // when nothing was written.
    QString intf_save_at_exit();

    // ---- Navigation, mode, working directory ----
    void LR_calib_back();
    void LR_proc_next();
    void HR_calib_back();
    void HR_proc_next();
    // The LR/HR switch: only the button that becomes selected counts.
    void on_calib_mode_toggled(QAbstractButton* button, bool selected);
    // "Sélection répertoire" at obs_file_dir, then set_working_dir.
    void intf_open_working_dir();
    // The four directory labels show directory; the active target is reloaded; working_dir,
    // obs_file_dir and spc_file_dir take it and directory_chosen is emitted.
    void set_working_dir(const QString& directory);
    // rep_LRcalib_lbl, rep_LRproc_lbl, rep_HRcalib_lbl and rep_HRproc_lbl show directory.
    void set_directory_labels(const QString& directory);
    void intf_update_obs_file();

    // ---- Controls ----
    // "Ouvrir fichier FITS 2D", then images_chosen.
    void intf_open_files_img(const QString& panel);
    void images_chosen(const QString& panel, const QStringList& files);
    // The lamp series' chooser, then calib_files_chosen.
    void intf_open_calibfiles_img(const QString& panel);
    void calib_files_chosen(const QString& panel, const QStringList& files);
    void intf_autofill(const QString& panel);
    void intf_noms_finished(const QString& panel);
    void frame_HRcalib_external_on(QAbstractButton* button, bool selected);
    void frame_HRproc_external_on(QAbstractButton* button, bool selected);
    void hover_bin_on(const QString& panel, QAbstractButton* button, bool selected);
    void intf_HRcalib_autocal_changed(bool ticked);
    void intf_HRproc_autocal_changed(bool ticked);
    void intf_LRproc_recal_linetype();
    // Asks SIMBAD for the LR calibration star's spectral type on a worker thread; the answer sets
    // the reference profile when it arrives (spectral_type_done follows).
    void intf_LRcalib_typesp();
    void intf_goto_rep(const QString& page);
    // Sets key to value in the configuration file file_name of the configuration directory, the
    // keys written sorted; a file that cannot be read or written is told in a box.
    bool intf_conf_file_update(const QString& file_name, const QString& key, const QString& value);
    // A response saved by the response builder becomes the HR processing panel's
    // instrumental_response, in its file and, while that panel is shown, in its field (which a
    // later store of the panel would otherwise write back over the file).
    void response_saved(const QString& name);

    // ---- What a guided run needs (GuidedRunPanels) ----
    QString conf_filename() const override { return model.intf_conf_filename; }
    bool conf_obs_save() override { return intf_conf_obs_save(); }
    void set_just_lr_calib(bool value) override { intf_justLRcalib_flag = value; }
    void set_go_buttons_style(const QString& style) override;
    void show_hr_calibration_profile(const QString& path) override;
    // The result lines in LRcalib_results_text, the response file name in LRcalib_repname_text,
    // the coefficients and the response name (cut at its first ".") in the LR processing panel,
    // which keeps them at its next load; the response drawn in LRcalib_reponse_view.
    void show_lr_calibration(const CalibrationResult& result) override;

    // The object name of a FITS image's header (OBJECT, OBJNAME, TARGET, TARGNAME, NAME), empty
    // when none is held or the name ends with "-".
    static QString get_fits_object_name(const QString& path);

    PanelModel model;
    NamingRules regle_noms_dict;
    bool intf_justLRcalib_flag = false;
    int preferred_LR_page = 0;
    int preferred_HR_page = 2;

    int current_page() const;
    GEOM_box* geom_box() const { return geom_box_; }
    RECAL_box* recal_box() const { return recal_box_; }
    BIN_box* bin_box() const { return bin_box_; }

signals:
    // A Go button was pressed: run the active panel (the runner's run_korvane_std).
    void run_requested();
    // The working directory changed (obs_dir_label shows it).
    void directory_chosen(const QString& directory);
    // The response builder with the profile of the last run (empty when none).
    void response_builder_requested(const QString& profile_path);
    // The spectral-type query ended (its messages printed, the reference set when found).
    void spectral_type_done();
    // The value boxes made elsewhere are filled: the profile box with its two flags (hide the
    // response smoothing, hide the lamp cleaning), the observation-info box from infos_obs_dict,
    // the master-files box from the target.
    void profile_box_config(bool hide_response, bool hide_cleaning);
    void obs_infos_box_config();
    void master_files_box_config();

private:
    // Which image boxes show_images refreshes, and whether they are filled from the groups first.
    enum BoxSet { geometry_box = 1, recalibration_box = 2, binning_box = 4, config = 8 };

    void wire_controls();
    void create_boxes();
    PanelWidgets& widgets(const GuidedPanel& panel) const;
    PanelFields read_fields(const GuidedPanel& panel) const;
    QString target_text(const char* name) const;
    void show_target(const GuidedPanel& panel);
    void load_target(const GuidedPanel& panel, const QString& observation_name);
    void fill_boxes(const GuidedPanel& panel);
    void load_fixed_values(const GuidedPanel& panel);
    void load_further_steps(const GuidedPanel& panel);
    void tick_auto_calibration(const GuidedPanel& panel);
    void go_to(int page);
    // The observation file of the stored target into its working directory; false, after
    // "Pas de répertoire sélectionné", when the panel names no working directory.
    bool write_observation_file();
    void write_configuration_file();
    void show_images(const GuidedPanel& panel, int boxes);
    void recal_set_config(const GuidedPanel& panel);
    // The panel's directory and series base names, the lamp series' only with an external lamp
    // and a lamp count that is neither empty nor -1.
    PanelImages panel_images(const GuidedPanel& panel) const;
    // The image boxes that show a panel's images: geometry, and recalibration and binning where
    // the panel has them.
    static int panel_image_boxes(const GuidedPanel& panel);
    struct ChosenSeries {
        QString directory;
        QString file_name;
        QString base;  // the file's series base name by the image postfix
    };
    ChosenSeries chosen_series(const QString& file) const;
    // The geometry box's fields for a point source or an extended source (tilt and slant shown),
    // the smile field shown on the HR panels.
    void set_geometry_state(const GuidedPanel& panel, bool extended);
    void set_lamp(const GuidedPanel& panel, QAbstractButton* button, bool selected);
    void set_auto_calibration(const GuidedPanel& panel, bool ticked);
    void spectral_type_answer(const QString& error, bool found, const QString& type);
    void take_spectral_type(const QString& type);

    QMainWindow* form_;
    EditorState& state_;
    PanelRooms rooms_;
    std::array<std::unique_ptr<PanelWidgets>, 4> panels_;
    QStackedWidget* stack_;
    QRadioButton* calib_hr_radio_;
    QCheckBox* check_mode_;
    QLineEdit* LRcalib_proref_text_;
    QLineEdit* LRproc_coef_text_;
    QLineEdit* LRproc_rep_text_;
    QLineEdit* HRproc_repfile_text_;
    QComboBox* LRproc_recal_combo_;
    QLabel* LRproc_recal_lbl_;
    QTextEdit* LRcalib_results_text_;
    QLineEdit* LRcalib_repname_text_;
    PlotWidget* LRcalib_reponse_view_;
    PlotWidget* HRcalib_profile_view_;
    GEOM_box* geom_box_ = nullptr;
    RECAL_box* recal_box_ = nullptr;
    BIN_box* bin_box_ = nullptr;
    bool spectral_type_running_ = false;
};
