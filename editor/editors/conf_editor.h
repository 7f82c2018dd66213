// The configuration editor of the advanced interface: the list of configuration files of the
// configuration directory with its mode filters, and the text of the file being edited.
#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

struct EditorState;
class MyListWidget;
class PlainPasteTextEdit;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidgetItem;
class QMainWindow;
class QMenu;
class QPoint;
class QWidget;

class ConfEditor : public QObject {
    Q_OBJECT
public:
    // Looks up the editor's widgets of form, wires them, fills the mode filter and the file list.
    ConfEditor(QMainWindow* form, EditorState& state, QObject* parent = nullptr);

    // Fills conf_list from the configuration directory, sorted; false (after printing
    // "Répertoire _configuration non trouvé") when the directory cannot be listed.
    bool conf_list_refresh();
    void conf_file_clicked(QListWidgetItem* item);
    void conf_list_menu(QListWidgetItem* item, const QPoint& position);
    // Read-only view of a file of the configuration directory in a window of its own.
    QWidget* conf_voir_fichier(const QString& name);
    void read_conf_file(const QString& path);
    // Writes conf_texte to its file. True when a run that called it must not start.
    bool conf_save_clicked();
    void conf_find_clicked();
    void conf_goto_line_clicked();
    void conf_context_menu(const QPoint& position);
    // The text view's standard menu with "Colorer la sélection" first; the caller owns it.
    QMenu* conf_make_context_menu(const QPoint& position);
    void conf_color_selection();
    void conf_radio_clicked(int id);
    void conf_modes_select(int index);
    // Replaces the line holding key (or appends one) by key + value, in sea green.
    void update_conf_file(const QString& key, const QString& value);

    // The library spectral types that calib_file may name (also for the guided panels).
    const QStringList& pickles_sptype() const { return pickles_sptype_; }

private:
    void wire();
    void fill_modes_combo(const QList<QPair<int, QString>>& labels);
    void show_names(const QStringList& names);

    QMainWindow* form_;
    EditorState& state_;
    MyListWidget* conf_list_;
    PlainPasteTextEdit* conf_texte_;
    QLineEdit* conf_filename_text_;
    QLineEdit* conf_find_text_;
    QLineEdit* conf_line_text_;
    QButtonGroup* radio_group_;
    QComboBox* conf_modes_combo_;
    QList<QPair<int, QString>> modes_label_;  // mode filter table: mode number, label
    QStringList pickles_sptype_;
};
