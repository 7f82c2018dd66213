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

#include <QMainWindow>
#include <QObject>
#include <QString>
#include <QStringList>

#include "editor/shell/form_widget.h"

class QAbstractButton;
class StdoutRedirector;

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

    QString version;
    QMainWindow* ui = nullptr;
    QString langue = "Fr";
    bool interface_std = true;
    bool HR_mode = false;
    QString configuration_file_dir;
    QString obs_file_dir;
    QString spc_file_dir;
    QString working_dir;
    QStringList racine_list;
    bool obs_fields_bool = true;
    QStringList filename_separator_list;
    StdoutRedirector* redirector = nullptr;

    // ---- Guided set-up panels (panels/) ----
    // Wires the four panels, creates the parameter boxes hidden and links them to their hover
    // buttons, hides the binning frames of the two processing panels.
    void setup_guided_panels();
    // The LR/HR choice: shows the preferred panel of the mode whose button became selected.
    void on_calib_mode_toggled(QAbstractButton* button, bool selected);

    bool intf_justLRcalib_flag = false;

    // ---- Configuration editor (editors/conf_editor.cpp) ----
    // Wires the configuration list and text, fills the mode filter and the library types.
    void setup_conf_editor();

    // ---- Observation editor (editors/obs_editor.cpp) ----
    // Wires the observation form; obs_filename_text loses any style.
    void setup_obs_editor();

    // ---- Image tab (viewers/image_tab.cpp) ----
    void setup_image_tab();

    // ---- Spectrum tab (viewers/spectrum_tab.cpp) ----
    void setup_spectrum_tab();

    // ---- Response builder tab (viewers/response_tab.cpp) ----
    void setup_response_tab();

    // ---- Help page (help/help_page.cpp) ----
    // Wires the help page; display_help shows its start page at the end of construction.
    void setup_help();
    void show_help_start_page();

private:
    void load_form();
    void remove_console_capture();
    void connect_shell_actions();
};

// editor_6.ui could not be opened; what() is the console message.
class FormLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
