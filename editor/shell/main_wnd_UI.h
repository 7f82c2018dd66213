// The editor's main window: the form editor_6.ui loaded at run time, the state its rooms share,
// and the shell's own actions (console, interface and language switch, reference configurations,
// exit). Each room is a class of its own that the window makes and holds:
//   runner/                  engine runs, result gallery, local command server
//   panels/                  guided set-up panels and their value boxes
//   editors/                 configuration editor, observation editor
//   viewers/                 image tab, spectrum tab, response tab
//   help/                    help page
#pragma once

#include <QMainWindow>
#include <QObject>
#include <QString>
#include <exception>
#include <memory>

#include "editor/common/editor_state.h"
#include "editor/common/form_widget.h"
#include "editor/shell/settings.h"

class ConfEditor;
class GuidedPanels;
class ImageTab;
class IniFile;
class LocalCommandServer;
class ObsEditor;
class Runner;
class VersionCheck;
class HelpPage;
class ResponseTab;
class SpectrumTab;
class StdoutRedirector;
class REGLENOM_box;

// The configuration directory beside the program cannot be listed: the editor cannot start.
class NoConfigurationDirectory : public std::exception {
public:
    const char* what() const noexcept override { return "no configuration directory"; }
};

class main_wnd_UI : public QObject {
    Q_OBJECT
public:
    // Builds the window hidden, in the order of its construction steps. Throws FormLoadError when
    // editor_6.ui cannot be opened (the program then ends with status -1), and
    // NoConfigurationDirectory when the configuration directory cannot be listed (status 0).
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
    // The menu commands: the two reference configurations of mode ("HR" or "LR") installed.
    void install_configuration(const QString& mode);
    // Starts the version check; its answer comes later and only colours version_label.
    void check_version();

    QMainWindow* ui = nullptr;
    EditorState state;
    StdoutRedirector* redirector = nullptr;

    // ---- Settings store and ini file (shell/settings, shell/ini_file, shell/main_wnd_ini.cpp) ----
    // The ini file read at start, once the rooms exist: configuration list, the configuration
    // shown, the last observation file, the naming fields.
    void restore_from_ini();
    // Stores the exit's values into the ini file and writes it.
    void save_ini();

    std::unique_ptr<IniFile> ini;

    // ---- Local command server (runner/) and version check (shell/version_check) ----
    LocalCommandServer* local_server = nullptr;
    VersionCheck* version_check = nullptr;

    // ---- Rooms ----
    GuidedPanels* guided_panels = nullptr;
    ConfEditor* conf_editor = nullptr;
    ObsEditor* obs_editor = nullptr;
    Runner* runner = nullptr;

    // ---- Image tab (viewers/image_tab.h) ----
    ImageTab* image_tab = nullptr;

    // ---- Spectrum tab (viewers/spectrum_tab.h) ----
    SpectrumTab* spectrum_tab = nullptr;

    // ---- Response builder tab (viewers/response_tab.h) ----
    ResponseTab* response_tab = nullptr;

    // ---- Help page (help/help_page.h) ----
    HelpPage* help_page = nullptr;

private:
    REGLENOM_box* naming_box_ = nullptr;

    void load_form();
    void remove_console_capture();
    void connect_shell_actions();
    void make_runner();
    void restore_observation_file();
    // The guided panels' naming rules (regle_noms_dict) from the ini file, shown in the naming-rule
    // box.
    void make_naming_rules();
    void save_guided_panel_at_exit();
    // The master-files, profile, naming-rule and observation-info boxes, made hidden on the
    // panels' model and naming rules, linked to their hover buttons and filled on the panels'
    // signals.
    void make_value_boxes();
    void save_at_exit();
};
