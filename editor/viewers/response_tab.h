// The response builder tab (tab_rep): the observed profile of a reference star divided by a
// reference spectrum of its type, the quotient smoothed into an instrumental response (a
// polynomial through clicked continuum points, or a Savitzky-Golay smoothing after repairing
// spoiled zones) and saved as a FITS profile in the spectrum directory.
#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

#include "editor/viewers/profile_files.h"

struct EditorState;
class PlotWidget;
class QAbstractButton;
class QCPAbstractItem;
class QCPAbstractPlottable;
class QCPGraph;
class QDoubleSpinBox;
class QLineEdit;
class QMainWindow;
class QMouseEvent;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class SpectrumTab;

class ResponseTab : public QObject {
    Q_OBJECT
public:
    // Where rep_nimbra_btn leads unless the settings give another address.
    static constexpr const char* default_reference_search_url =
        "https://vizier.cds.unistra.fr/viz-bin/VizieR";

    // Reads FITS profiles through the spectrum tab's read_fits_spectre.
    ResponseTab(QMainWindow* form, EditorState& state, SpectrumTab& spectrum_tab, QObject* parent = nullptr);

    // Object: the dialog, then rep_obj_read.
    void rep_obj_open();
    // Loads a profile as the object (also for the guided panels with a run's first profile). A file
    // that cannot be read, a 2D file or a profile with undefined values shows a box naming the file
    // and leaves the tab as it was.
    void rep_obj_read(const QString& path);

    // Reference: the FITS dialog, the path typed in rep_ref_filename_text (Return), or a file of
    // the local reference directory (.dat two columns or FITS, by its extension).
    void rep_ref_open();
    void rep_ref_read(const QString& path);
    void rep_local();
    void rep_local_read(const QString& path);
    void rep_nimbra();

    // Cut to the object's range +-2 A, scaled to the object's mean, undefined values 1; drawn,
    // saved for the shift and the cancel, then divided. Returns false (after a box naming the
    // file) when the reference does not overlap the object.
    bool rep_process_ref(ProfileFile reference, const QString& file_name);
    void rep_divide();
    void rep_shift(double shift);
    void rep_valide();
    void rep_filter();
    void rep_filter_undo();
    void rep_clean_mode(bool on);
    void rep_clean();
    void rep_clean_cancel();
    void rep_blur();
    void rep_annuler();
    // Writes the response into the spectrum directory; false, after a box naming the file, when it
    // could not be written or has no valid name.
    bool rep_save();

    // The online search page for reference spectra, opened in the user's browser.
    QString reference_search_url = default_reference_search_url;

    // The tab's profiles and state; the tests read them.
    std::optional<ProfileFile> object, reference, saved_reference, division, response;
    ProfileData current_data;  // the last drawn or clicked curve, for point picking
    bool selection_mode = false;
    double division_min = 0.0, division_max = 0.0, division_step = 0.0;
    std::optional<ProfileData> clean_backup;
    std::vector<QCPAbstractItem*> markers;
    QString object_name, reference_name;

signals:
    // A response was written, in the guided interface: its name (without directory or extension)
    // for instrumental_response of conf_HR_processing.yaml.
    void response_saved(const QString& name);

private:
    void connect_widgets();
    void curve_clicked(QCPAbstractPlottable* plottable, QMouseEvent* event);
    void pick_point(double x);
    void clear_plot();
    QCPGraph* draw(const ProfileData& data, const QString& name, const QColor& colour);
    QCPGraph* draw(const ProfileFile& profile, const QString& name, const QColor& colour);
    void remove_curve(QCPGraph*& curve);
    void make_response(std::vector<double> values, const QString& name);
    std::optional<ProfileFile> read_fits_profile(const QString& path);
    void show_error(const QString& text);
    void set_enabled(std::initializer_list<QAbstractButton*> buttons, bool enabled);

    QMainWindow* form_;
    EditorState& state_;
    SpectrumTab& spectrum_tab_;
    PlotWidget* plot_;
    QLineEdit* obj_filename_text_;
    QLineEdit* ref_filename_text_;
    QLineEdit* lamb_list_text_;
    QLineEdit* repname_text_;
    QPushButton* obj_filename_btn_;
    QPushButton* ref_filename_btn_;
    QPushButton* local_btn_;
    QPushButton* nimbra_btn_;
    QPushButton* valide_btn_;
    QPushButton* filter_btn_;
    QPushButton* filter_undo_btn_;
    QPushButton* clean_mode_btn_;
    QPushButton* clean_btn_;
    QPushButton* clean_cancel_btn_;
    QPushButton* blur_btn_;
    QPushButton* hires_btn_;
    QPushButton* lowres_btn_;
    QPushButton* save_btn_;
    QPushButton* annuler_btn_;
    QDoubleSpinBox* trans_value_spin_;
    QSpinBox* blur_value_spin_;
    QStackedWidget* reponse_panel_;
    QCPGraph* object_curve_ = nullptr;
    QCPGraph* reference_curve_ = nullptr;
    QCPGraph* division_curve_ = nullptr;
    QCPGraph* response_curve_ = nullptr;
};
