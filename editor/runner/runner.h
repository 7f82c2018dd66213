// The runner: the three ways a run is asked for (the advanced Run button, a guided panel's Go
// button, the local command server), the engine run itself through the launcher (one at a time),
// and the display of its result: the gallery of output plots in the advanced interface, the
// first profile in the spectrum viewer or the HR calibration panel, or the coefficients and
// response of a response calibration in the LR panels.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class EngineLauncher;
class GuidedRunPanels;
class QLabel;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QWidget;
struct EditorState;

// What the runner asks of the configuration and observation editors and of the spectrum tab.
struct RunnerRooms {
    std::function<void()> obs_save_clicked;
    // True when the run must not start (the configuration was not saved).
    std::function<bool()> conf_save_clicked;
    std::function<void(const QString&)> read_conf_file;
    std::function<void()> spc_efface_clicked;
    std::function<void()> spc_display_clicked;
};

class Runner : public QObject {
    Q_OBJECT
public:
    static constexpr const char* go_idle_style = "background-color: steelblue;";
    static constexpr const char* go_running_style = "background-color: skyblue;";

    Runner(QMainWindow* form, EditorState& state, RunnerRooms rooms, GuidedRunPanels& guided,
           QObject* parent = nullptr);

    // The advanced interface's Run button: the observation form (when obs_fields_bool) and the
    // configuration text are saved, then the configuration of conf_filename_text is run.
    void run_korvane_clicked();
    // A guided Go button: the active panel is checked and written, then its configuration runs.
    void run_korvane_std();
    // A local command: the configuration conf_file (without ".yaml") is shown and run as it is.
    void lancer_traitement(const QString& conf_file);
    // A run's result, in the GUI thread.
    void korvane_result(const QStringList& result);
    // The profile's PNG plot: the path with its last extension replaced by ".png".
    static QString name_to_png(const QString& path);

    bool busy() const;

    // Save the observation file before an advanced run (ini key autosave_obs).
    bool obs_fields_bool = true;

signals:
    // A run has ended, with a result or by an engine stop.
    void run_ended();

private:
    QString configuration_path(const QString& name) const;
    void start_engine(const QString& configuration_file);
    void engine_stopped();
    void show_processing_result();
    void show_gallery();

    EditorState& state_;
    RunnerRooms rooms_;
    GuidedRunPanels& guided_;
    EngineLauncher* launcher_;
    QLineEdit* conf_filename_text_;
    QTabWidget* tab_main_;
    QWidget* galerie_tab_;
    QListWidget* img_list_view_;
    QStackedWidget* interface_stacked_;
    QWidget* spc_tab_;
    QLineEdit* spc_file_line_;
    QLabel* nom_spc_label_;
};
