// The observation file editor of the advanced interface: one list of object names and, in step
// with it, comma-separated lists of image and calibration base names, counts, transmission
// profiles and flat shifts, with one set of master files shared by all objects.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>

#include "engine/config_value.h"

class ConfEditor;
struct EditorState;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMainWindow;
class QWidget;

class ObsEditor : public QObject {
    Q_OBJECT
public:
    // Looks up the form's fields and wires them; obs_filename_text loses any style. Saving points
    // the configuration text of conf_editor at the file written.
    ObsEditor(QMainWindow* form, EditorState& state, ConfEditor& conf_editor, QObject* parent = nullptr);

    // Writes the observation file of the form and points the configuration text at it.
    void obs_save_clicked();
    void obs_set_dir_clicked();
    // The chosen observation directory: the labels, the directories and obs_list take it.
    void obs_set_directory(const QString& directory);
    // Opens the "Fichiers FITS" window, or closes the one open.
    void obs_dirlist_clicked();
    void obs_file_clicked(QListWidgetItem* item);
    // The file read into dic_obs and shown in the form (empty fields for a file without entries);
    // false when it holds no entry.
    bool open_obs_file(const QString& path);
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

    // The entries being edited: object name -> 13 values.
    const korvane::ConfigValue& dic_obs() const { return dic_obs_; }
    // The "Fichiers FITS" window while it is open, else nullptr.
    QWidget* obs_fits_window() const { return obs_fits_window_; }

    // Positions of an observation entry, each with its form field.
    enum Position {
        kObject,
        kImage,
        kImageCount,
        kCalibration,
        kCalibrationCount,
        kFlat,
        kFlatCount,
        kDark,
        kDarkCount,
        kOffset,
        kOffsetCount,
        kTransmission,
        kFlatShift,
        kPositions
    };

private:
    void wire();
    QLineEdit* field(Position position) const { return entry_fields_[position]; }
    QString separator() const;

    QMainWindow* form_;
    EditorState& state_;
    ConfEditor& conf_editor_;
    QLabel* obs_dir_label_;
    QListWidget* obs_list_;
    QLineEdit* obs_filename_text_;
    std::array<QLineEdit*, kPositions> entry_fields_;
    QLineEdit* image_postfix_text_;
    QLineEdit* calib_postfix_text_;
    QLineEdit* calib_prefix_text_;
    QComboBox* image_sep_combo_;
    korvane::ConfigValue dic_obs_ = korvane::ConfigValue::map({});
    QPointer<QWidget> obs_fits_window_;
};
