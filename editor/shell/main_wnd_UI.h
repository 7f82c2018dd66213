// The editor's main window: the form editor_6.ui loaded at run time, the state its tabs share,
// and one operation per user action. Each room of the editor defines its own operations in its
// own source file; the sections below follow the rooms:
//   shell/main_wnd_UI.cpp    construction, console, interface and language switch, exit
//   runner/                  engine runs, result gallery, local command server
//   panels/                  guided set-up panels
//   editors/                 configuration editor, observation editor
//   viewers/                 image tab, spectrum tab, response tab
//   help/                    help page
#pragma once

#include <QList>
#include <QMainWindow>
#include <QObject>
#include <QPair>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "editor/common/editor_state.h"
#include "editor/common/form_widget.h"
#include "editor/help/help_search.h"
#include "editor/viewers/profile_files.h"
#include "engine/config_value.h"
#include "toolkit/fits_header.h"
#include "toolkit/image.h"

class ConfEditor;
class QAbstractButton;
class QCPGraph;
class QCPTextElement;
class QListWidgetItem;
class QMenu;
class QMouseEvent;
class QPoint;
class PlotCursor;
class PlotWidget;
class StdoutRedirector;
class QCPAbstractItem;
class QCPItemLine;
class RectRegion;
class QUrl;

class main_wnd_UI : public QObject {
    Q_OBJECT
public:
    // Builds the window hidden, in the order of its construction steps. Throws FormLoadError when
    // editor_6.ui cannot be opened (the program then ends with status -1).
    explicit main_wnd_UI(QObject* parent = nullptr);
    ~main_wnd_UI() override;

    // The typed accessor of the form's objects: fails loudly with the name when one is missing.
    template <class T>
    T* widget(const QString& object_name) const {
        return form_widget<T>(ui, object_name);
    }

    // ---- Shell ----
    void show();
    // The application's quit: capture removed, busy cursor restored, ini file and settings saved
    // (errors ignored, so that the program always ends).
    void closeEvent();
    void exit_clicked();
    void lang_switch_clicked();
    void add_text(const QString& text);
    void console_clear();
    void console_save();
    void interface_standard();
    void interface_advanced();

    QMainWindow* ui = nullptr;
    EditorState state;
    bool obs_fields_bool = true;
    StdoutRedirector* redirector = nullptr;

    // ---- Guided set-up panels (panels/) ----
    // Wires the four panels, creates the parameter boxes hidden and links them to their hover
    // buttons, hides the binning frames of the two processing panels.
    void setup_guided_panels();
    // The LR/HR choice: shows the preferred panel of the mode whose button became selected.
    void on_calib_mode_toggled(QAbstractButton* button, bool selected);

    bool intf_justLRcalib_flag = false;

    // ---- Rooms ----
    ConfEditor* conf_editor = nullptr;

    // ---- Observation editor (editors/obs_editor.cpp) ----
    // Wires the observation form; obs_filename_text loses any style.
    void setup_obs_editor();
    // Writes the observation file of the form and points the configuration text at it.
    void obs_save_clicked();
    void obs_set_dir_clicked();
    // The chosen observation directory: the labels, the directories and obs_list take it.
    void obs_set_directory(const QString& directory);
    // Opens the "Fichiers FITS" window, or closes the one open.
    void obs_dirlist_clicked();
    void obs_file_clicked(QListWidgetItem* item);
    korvane::ConfigValue read_obs_file(const QString& path);
    // The 13 form texts of the entries (only the first entry in the guided interface).
    QStringList decode_dic_obs(const korvane::ConfigValue& entries);
    void fill_obs_ui(const QStringList& texts);
    // Adds to dic_obs the entries built from the form.
    void build_dict_obs();
    void obs_clear_clicked();
    void obs_autofill_clicked();
    void obs_nuit_clicked();
    void obs_fields_changed();
    void obs_filename_changed();
    // Counts of the base names in the observation directory, by image_postfix_text, as texts.
    QStringList get_nb_image(const QStringList& names);

    korvane::ConfigValue dic_obs = korvane::ConfigValue::map({});  // object name -> 13 values
    QPointer<QWidget> obs_fits_window;

    // ---- Image tab (viewers/image_tab.cpp) ----
    void setup_image_tab();
    void img_open();
    void new_img_name();
    // Reads the file on a worker thread and shows it; a file that cannot be read leaves the image
    // shown and says why in a message box. img_displayed follows a display.
    void img_display(const QString& file_name);
    void img_plus();
    void img_moins();
    void img_effacer_point();
    void recall_hor_line();
    void zoom11_clicked();
    void seuils_auto_clicked();
    void img_compute_smile();
    void _on_smile_roi_final();
    void bin_auto();
    void show_reticule();
    void display_bin_zone(const std::array<int, 4>& sky, int bin_size, int posy);
    void update_region_change();
    void erase_bin_zone();
    // bin_size and sky into the configuration text (update_conf_file); posy is not written.
    void update_bin_conf();
    void saveas_img_clicked();
    void img_export();
    void on_mouse_move(const QPointF& position);
    void on_mouse_click(const QPointF& position, Qt::KeyboardModifiers modifiers, QCPItemLine* line);

    std::shared_ptr<const korvane_util::Image> curr_img;
    korvane_util::FitsHeader curr_img_header;
    double img_seuil_bas = 0.0;
    double img_seuil_haut = 1.0;
    QVector<double> imgpx, imgpy;
    QList<QCPAbstractItem*> image_overlays;
    int last_hor_line = 0;
    RectRegion* smile_roi = nullptr;

    // ---- Spectrum tab (viewers/spectrum_tab.cpp, spectrum_check_marks.cpp, spectrum_editing.cpp) ----
    // Styles profil_view, adds its cursor and marker set, wires the tab's widgets and the
    // gallery's double-click.
    void setup_spectrum_tab();

    // A FITS profile (also for the runner and the response builder): its short name goes into
    // nom_spc_label. A 2D file shows "Fichier fits 2D" and gives the arrays [0] and [0] with its
    // header. Throws ProfileReadError when the file cannot be read as a profile.
    ProfileFile read_fits_spectre(const QString& file_name);
    void spc_open();
    void new_spc_name();
    void spc_display_clicked();
    // Adds the profile of a file as a new curve and makes it active; a file that cannot be read
    // adds nothing.
    void spc_plot(const QString& file_name);
    void activate_curve(QCPGraph* curve);
    void handle_curve_click(QCPGraph* curve, const QString& name);
    void spc_display_header(const korvane_util::FitsHeader& header);
    void spc_title_build(const korvane_util::FitsHeader& header);
    void update_graph_title();
    void linecursor_sig_dragged();
    void affiche_curseur_clicked();
    void affiche_legend_clicked();
    // A left click that a curve accepted: Shift marks the nearest sample by its wavelength, Alt by
    // its index, in spc_list_point_text.
    void plot_scene_clicked(QMouseEvent* event);
    void spc_effacer_point();
    void spc_efface_clicked();
    void clear_labels_clicked();
    void spc_autoscale_clicked();
    // Asks for a PNG file and exports the plot `width` pixels wide (the displayed width when
    // absent) through export_spectrum_png.
    void spc_export(std::optional<int> width = 1200);
    // Returns false, after a message box naming the file, when the PNG cannot be written.
    bool export_spectrum_png(const QString& file_name, std::optional<int> width);
    void img_item_doubleclicked(QListWidgetItem* item);

    // Wavelength checks: ticks and deviations drawn under the measured lines.
    void check_atm_clicked();
    void check_balmer_clicked();

    // Editing of the active curve.
    void spc_norm();
    void spc_crop();
    void spc_crop_undo();
    void spec_shift_ang();
    // Asks for the file, then save_spectrum_to.
    void save_spc_clicked();
    // The active data written with curr_header, whose seven identification keywords are taken
    // from the header table, through a temporary file and a rename. Returns false, after a
    // message box naming the file, when nothing could be written.
    bool save_spectrum_to(const QString& file_name);

    struct CurveEntry {
        korvane_util::FitsHeader header;  // as read
        std::vector<double> pro;          // intensities as read
        std::vector<double> lamb;         // wavelengths as computed at reading
        double shift = 0.0;               // accumulated shift estimate, angstroms
    };
    struct CropBackup {
        ProfileData data;
        korvane_util::FitsHeader header;
    };
    PlotWidget* profil_view = nullptr;
    PlotCursor* linecursor = nullptr;
    QCPGraph* spc_markers = nullptr;
    QCPTextElement* spc_title_element = nullptr;
    QCPTextElement* spc_subtitle_element = nullptr;
    ProfileData curr_data;
    korvane_util::FitsHeader curr_header;
    QString curr_spc_name;
    QCPGraph* mycurve = nullptr;
    QCPGraph* myplot = nullptr;
    std::map<QString, CurveEntry> curve_table;
    std::vector<double> spcpx, spcpy;
    std::vector<QCPAbstractItem*> g_line, g_label;
    std::optional<CropBackup> spc_crop_backup;

    // ---- Response builder tab (viewers/response_tab.cpp) ----
    void setup_response_tab();

    // ---- Help page (help/) ----
    // Wires the help page; display_help shows its start page at the end of construction.
    void setup_help();
    void show_help_start_page();
    // A built-in page (resource path such as /help/diag.html) in help_browser.
    void display_help(const QString& path);
    // Links of the help pages: manual links within the manual, everything else on the start page.
    void anchor_clicked(const QUrl& link);
    void help_combo_selection(int index);
    // A star table file of the help folder into help_stars_table (empty when it cannot be read).
    void help_load_stars(const QString& file);
    void help_find_clicked();
    void parvex_dir_clicked();
    // Starts the external viewer with the profiles of racine_list as its arguments.
    void parvex_run_clicked();

    HelpSearch help_search;

signals:
    // The image tab shows file_name.
    void img_displayed(const QString& file_name);

private:
    void load_form();
    void remove_console_capture();
    void img_remove_overlays();
    int img_display_request = 0;
    void help_show_pdf(const QString& file);
    void help_find_html(const QString& text);
    void help_find_pdf(const QString& text);
    void help_find_star(const QString& text);
    void connect_shell_actions();
};
