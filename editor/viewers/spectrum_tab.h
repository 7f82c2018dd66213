// The spectrum tab (Spc_tab): profiles plotted over each other, the active profile's header and
// title, the cursor, marked points, clearing and PNG export, the gallery's double-click, the
// wavelength checks drawn on the plot (spectrum_check_marks.cpp) and the editing of the active
// curve (spectrum_editing.cpp).
#pragma once

#include <QObject>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "editor/viewers/profile_files.h"
#include "toolkit/fits_header.h"

struct EditorState;
class PlotCursor;
class PlotWidget;
class QCPAbstractItem;
class QCPGraph;
class QCPTextElement;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMainWindow;
class QMouseEvent;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QWidget;

class SpectrumTab : public QObject {
    Q_OBJECT
public:
    // The PNG export's width when none is asked for.
    static constexpr int export_width = 1200;

    // Looks up the tab's widgets on form, styles profil_view, adds its cursor and marker set and
    // wires the tab's widgets and the gallery's double-click (which reads state.racine_list).
    SpectrumTab(QMainWindow* form, EditorState& state, QObject* parent = nullptr);

    // A FITS profile (also for the runner and the response builder): its short name goes into
    // nom_spc_label. A 2D file shows "Fichier fits 2D" and gives the arrays [0] and [0] with its
    // header. Throws ProfileReadError, naming the file, when it cannot be read as a profile.
    ProfileFile read_fits_spectre(const QString& file_name);
    void spc_open();
    void new_spc_name();
    void spc_display_clicked();
    // Adds the profile of a file as a new curve and makes it active; a file that cannot be read
    // adds nothing and says why in a message box.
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
    void spc_export(std::optional<int> width = export_width);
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

    // The tab's state; the tests read it.
    PlotCursor* linecursor = nullptr;
    QCPGraph* spc_markers = nullptr;
    QCPTextElement* spc_title_element = nullptr;
    QCPTextElement* spc_subtitle_element = nullptr;
    ProfileData curr_data;
    korvane_util::FitsHeader curr_header;
    QString curr_spc_name;
    // The curve that editing changes, last plotted or clicked; its pixel size scales the check
    // labels.
    QCPGraph* mycurve = nullptr;
    std::map<QString, CurveEntry> curve_table;
    std::vector<double> spcpx, spcpy;
    std::vector<QCPAbstractItem*> g_line, g_label;
    std::optional<CropBackup> spc_crop_backup;

private:
    void connect_widgets();

    QMainWindow* form_;
    EditorState& state_;
    PlotWidget* profil_view_;
    QLabel* nom_spc_label_;
    QLineEdit* spc_file_line_;
    QLineEdit* spc_list_point_text_;
    QLineEdit* titre_graph_text_;
    QLineEdit* soustitre_graph_text_;
    QLineEdit* spc_shift_text_;
    QTableWidget* header_table_;
    QPushButton* affiche_curseur_btn_;
    QPushButton* legend_btn_;
    QPushButton* spc_export_btn_;
    QStatusBar* statusbar_;
    QListWidget* img_list_view_;
    QTabWidget* tab_main_;
    QWidget* spc_tab_page_;
};
