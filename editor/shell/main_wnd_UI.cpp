/*
 * Builds the main window from editor_6.ui and wires every part of the editor into it. The
 * construction order matters. The form comes first, because each widget lookup needs ui.
 * GuidedPanels comes before the value boxes, which use its model. The editors and tabs come before
 * the runner, whose callbacks reach them. The local server is set up last. state is shared by
 * reference with each component. Quitting by any path runs closeEvent through aboutToQuit, and the
 * Exit button also saves before it quits.
 */
#include "editor/shell/main_wnd_UI.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include "editor/boxes/dof_box.h"
#include "editor/boxes/form_loader.h"
#include "editor/boxes/obsinfos_box.h"
#include "editor/boxes/profile_box.h"
#include "editor/boxes/reglenom_box.h"
#include "editor/common/paths.h"
#include "editor/common/print_text.h"
#include "editor/editors/conf_editor.h"
#include "editor/editors/obs_editor.h"
#include "editor/help/help_page.h"
#include "editor/panels/guided_panels.h"
#include "editor/runner/local_command_server.h"
#include "editor/runner/runner.h"
#include "editor/shell/ini_file.h"
#include "editor/shell/reference_configurations.h"
#include "editor/shell/stdout_redirector.h"
#include "editor/shell/version_check.h"
#include "editor/viewers/image_tab.h"
#include "editor/viewers/response_tab.h"
#include "editor/viewers/spectrum_tab.h"

namespace {
// Pages of tab_main that only the advanced interface shows.
constexpr int configuration_page = 1;
// Tabs 1 and 4 are hidden in the guided interface and shown in the advanced one, while tab 0 is
// the reverse.
constexpr int observation_page = 4;
}  // namespace

main_wnd_UI::main_wnd_UI(QObject* parent) : QObject(parent) {
    // Throws FormLoadError when the form is not a main window. The rest of the constructor needs
    // ui.
    load_form();
    // The preferred LR and HR pages read here are applied to guided_panels once that object
    // exists.
    const GuidedPreferences preferences = read_settings(ui, state);

    redirector = new StdoutRedirector(this);
    // Captured standard output comes back as new_text, which add_text appends to log_edit.
    redirector->install();
    connect(redirector, &StdoutRedirector::new_text, this, &main_wnd_UI::add_text);

    ui->setWindowIcon(QIcon(resource_path("Korvane_icon.png")));
    // This also runs after exit_clicked calls QApplication::quit, so Exit saves the ini file and
    // settings twice.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &main_wnd_UI::closeEvent);
    // Any language other than "En" is shown as "Fr".
    widget<QPushButton>("lang_button")->setText(state.langue == "En" ? "En" : "Fr");

    // Set before the shell actions, panels, runner and local server that use this directory.
    state.configuration_file_dir = data_path("_configuration");
    connect_shell_actions();

    // The lambdas capture this and read obs_editor and spectrum_tab only when called. Those two
    // are created further down, so the panels must not call the lambdas before then.
    guided_panels = new GuidedPanels(
        ui, state,
        PanelRooms{[this](const QString& path) {
                       return obs_editor->decode_dic_obs(obs_editor->read_obs_file(path));
                   },
                   [this](const QString& path) { return spectrum_tab->read_fits_spectre(path); }},
        this);
    guided_panels->preferred_LR_page = preferences.lr_panel;
    guided_panels->preferred_HR_page = preferences.hr_panel;
    connect(guided_panels, &GuidedPanels::directory_chosen, widget<QLabel>("obs_dir_label"),
            &QLabel::setText);
    auto* calib_group = new QButtonGroup(this);
    // Only one of the HR and LR radios can be checked, and each toggle reaches
    // on_calib_mode_toggled.
    calib_group->setExclusive(true);
    calib_group->addButton(widget<QRadioButton>("calib_hr_radio"));
    calib_group->addButton(widget<QRadioButton>("calib_lr_radio"));
    connect(calib_group, &QButtonGroup::buttonToggled, guided_panels, &GuidedPanels::on_calib_mode_toggled);
    // Needs guided_panels for its model and regle_noms_dict, so it must run after GuidedPanels is
    // created.
    make_value_boxes();

    conf_editor = new ConfEditor(ui, state, this);
    obs_editor = new ObsEditor(ui, state, *conf_editor, this);
    image_tab = new ImageTab(ui, state, this);
    // A value the image tab writes is passed to the configuration editor so the configuration file
    // is updated.
    connect(image_tab, &ImageTab::conf_value_written, conf_editor, &ConfEditor::update_conf_file);
    spectrum_tab = new SpectrumTab(ui, state, this);
    response_tab = new ResponseTab(ui, state, *spectrum_tab, this);
    // The response tab and the guided panels call each other only through these signals.
    connect(response_tab, &ResponseTab::response_saved, guided_panels, &GuidedPanels::response_saved);
    connect(guided_panels, &GuidedPanels::response_builder_requested, response_tab,
            &ResponseTab::rep_obj_read);
    help_page = new HelpPage(ui, state, this);
    // The runner takes guided_panels by reference and its callbacks reach the editors and tabs, so
    // it is built after all of them. run_requested can only be connected once it exists.
    make_runner();
    connect(guided_panels, &GuidedPanels::run_requested, runner, &Runner::run_korvane_std);

    widget<QTabWidget>("tab_main")->setCurrentIndex(0);
    widget<QStackedWidget>("panelWidget")->setCurrentIndex(0);
    widget<QLabel>("version_label")->setText("Version : " + state.version);
    help_page->show_help_start_page();

    connect(widget<QPushButton>("console_clear_btn"), &QPushButton::clicked, this,
            &main_wnd_UI::console_clear);
    connect(widget<QPushButton>("console_save_btn"), &QPushButton::clicked, this, &main_wnd_UI::console_save);

    // Runs after all components exist, and before the interface is chosen from
    // state.interface_std.
    restore_from_ini();

    guided_panels->intf_justLRcalib_flag = false;
    if (state.interface_std) {
        interface_standard();
    } else {
        interface_advanced();
    }
    make_naming_rules();
    check_version();
    // Started last, once the runner it feeds exists. If start fails, only a message is printed and
    // the editor goes on without the server.
    local_server = new LocalCommandServer(state.configuration_file_dir, "MonAppli", this);
    local_server->start();
    connect(local_server, &LocalCommandServer::traitement_recu, runner, &Runner::lancer_traitement);
}

void main_wnd_UI::make_value_boxes() {
    PanelModel& model = guided_panels->model;
    // The four boxes stay hidden until one of their linked hover buttons is used.
    auto* master_files = new DOF_box(ui, model.cible_dict, state, guided_panels->regle_noms_dict);
    auto* profile = new PROFILE_box(ui, model.conf_dicts[ConfDicts::profil_dict]);
    naming_box_ = new REGLENOM_box(ui, guided_panels->regle_noms_dict);
    auto* infos = new OBSINFOS_box(ui, model.conf_dicts[ConfDicts::infos_obs_dict]);
    for (BoxBase* box : std::initializer_list<BoxBase*>{master_files, profile, naming_box_, infos})
        box->hide();
    // One hover button per guided panel for the master files and profile boxes, and a single
    // button each for the naming and observation-info boxes.
    guided_panels->link_box(master_files, {"hover_DOF_LRcalib_btn", "hover_DOF_LRproc_btn",
                                           "hover_DOF_HRcalib_btn", "hover_DOF_HRproc_btn"});
    guided_panels->link_box(profile, {"hover_pro_LRcalib_btn", "hover_pro_LRproc_btn",
                                      "hover_pro_HRcalib_btn", "hover_pro_HRproc_btn"});
    guided_panels->link_box(naming_box_, {"hover_regle_btn"});
    guided_panels->link_box(infos, {"hover_obsinfos_btn"});
    connect(guided_panels, &GuidedPanels::profile_box_config, profile, &PROFILE_box::set_config);
    connect(guided_panels, &GuidedPanels::obs_infos_box_config, infos, &OBSINFOS_box::set_config);
    connect(guided_panels, &GuidedPanels::master_files_box_config, master_files, &DOF_box::set_config);
    connect(guided_panels, &GuidedPanels::directory_chosen, master_files, &DOF_box::setWorkingDir);
}

void main_wnd_UI::make_runner() {
    // The lambdas must follow the field order of RunnerRooms: observation save, configuration
    // save, configuration read, spectrum clear, spectrum display.
    RunnerRooms rooms{
        [this] { obs_editor->obs_save_clicked(); }, [this] { return conf_editor->conf_save_clicked(); },
        [this](const QString& path) { conf_editor->read_conf_file(path); },
        [this] { spectrum_tab->spc_efface_clicked(); }, [this] { spectrum_tab->spc_display_clicked(); }};
    runner = new Runner(ui, state, std::move(rooms), *guided_panels, this);
}

void main_wnd_UI::check_version() {
    // The check writes its outcome into version_label, which the constructor has just filled with
    // the current version.
    version_check = new VersionCheck(widget<QLabel>("version_label"), state.version, this);
    version_check->start();
}

void main_wnd_UI::install_configuration(const QString& mode) {
    // The free install_configuration writes the reference configuration. On success in the guided
    // interface, the active panel is set up and checked again.
    if (::install_configuration(ui, data_path("_configuration"), mode) && state.interface_std)
        guided_panels->intf_checkset_panel_actif();
}

main_wnd_UI::~main_wnd_UI() {
    // The capture is removed before the form is deleted, because captured text is written into
    // log_edit, which belongs to ui.
    remove_console_capture();
    delete ui;
}

void main_wnd_UI::load_form() {
    // qobject_cast gives null when the loaded root widget is not a QMainWindow.
    ui = qobject_cast<QMainWindow*>(::load_form(resource_path("editor_6.ui")));
    if (ui == nullptr) {
        throw FormLoadError(
            ("Cannot open " + resource_path("editor_6.ui") + ": not a main window").toStdString());
    }
}

void main_wnd_UI::connect_shell_actions() {
    auto* interface_group = new QActionGroup(this);
    // Makes Standard and Advanced mutually exclusive, so checking one unchecks the other.
    interface_group->setExclusive(true);
    auto* standard = widget<QAction>("actionStandard");
    auto* advanced = widget<QAction>("actionAdvanced");
    interface_group->addAction(standard);
    interface_group->addAction(advanced);
    connect(standard, &QAction::triggered, this, &main_wnd_UI::interface_standard);
    connect(advanced, &QAction::triggered, this, &main_wnd_UI::interface_advanced);
    connect(widget<QPushButton>("lang_button"), &QPushButton::clicked, this,
            &main_wnd_UI::lang_switch_clicked);
    connect(widget<QPushButton>("Exit"), &QPushButton::clicked, this, &main_wnd_UI::exit_clicked);
    connect(widget<QAction>("actionConfiguration_Standard_HR"), &QAction::triggered, this,
            [this] { install_configuration("HR"); });
    connect(widget<QAction>("actionConfiguration_Standard_LR"), &QAction::triggered, this,
            [this] { install_configuration("LR"); });
}

void main_wnd_UI::show() {
    ui->show();
    widget<QDockWidget>("dock_console")->show();
}

void main_wnd_UI::remove_console_capture() { redirector->remove(); }

void main_wnd_UI::save_at_exit() {
    save_ini();
    write_settings(ui, state);
}

void main_wnd_UI::closeEvent() {
    remove_console_capture();
    while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
    try {
        // Any exception from saving is ignored, so quitting goes on.
        save_at_exit();
    } catch (const std::exception&) {
        // The program ends whatever the saving met.
    }
}

void main_wnd_UI::exit_clicked() {
    save_at_exit();
    remove_console_capture();
    print_text("exit");
    // Floating docks are top-level windows, so they are closed one by one; docked ones go with the
    // main window.
    for (QDockWidget* dock : ui->findChildren<QDockWidget*>()) {
        if (dock->isFloating()) dock->close();
    }
    widget<QDockWidget>("dock_console")->hide();
    QApplication::quit();
}

void main_wnd_UI::lang_switch_clicked() {
    auto* button = widget<QPushButton>("lang_button");
    // The button switches between the two languages. The new language takes effect only after a
    // restart, and the warning is written in the language just chosen.
    if (button->text() == "Fr") {
        button->setText("En");
        state.langue = "En";
        QMessageBox::warning(ui, "Message", "Restart application to change language");
    } else {
        button->setText("Fr");
        state.langue = "Fr";
        QMessageBox::warning(ui, "Message", "Redémarrer l'application pour changer la langue");
    }
}

void main_wnd_UI::add_text(const QString& text) {
    auto* log_edit = widget<QTextEdit>("log_edit");
    QTextCursor cursor(log_edit->document());
    cursor.movePosition(QTextCursor::End);
    // A new paragraph is started only after existing text, so the log never opens with an empty
    // line.
    if (!log_edit->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(text);
    // Moves the view to the new end so the latest text is visible.
    log_edit->setTextCursor(cursor);
    log_edit->ensureCursorVisible();
}

void main_wnd_UI::console_clear() { widget<QTextEdit>("log_edit")->clear(); }

namespace {
bool write_console_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    // Counts as success only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}
}  // namespace

void main_wnd_UI::console_save() {
    const QByteArray content = widget<QTextEdit>("log_edit")->toPlainText().toUtf8();
    // The file goes into the observation directory, or the current directory when no observation
    // directory is set.
    const QString path =
        QDir(state.obs_file_dir.isEmpty() ? QDir::currentPath() : state.obs_file_dir).filePath("console.txt");
    if (write_console_file(path, content)) {
        print_text(tr("fichier ") + path + tr(" enregistré"));
        return;
    }
    // If the first write fails, the file is written to the current directory.
    write_console_file(QDir::current().filePath("console.txt"), content);
    print_text(tr("fichier console.txt enregistré dans le repertoire de korvane"));
}

void main_wnd_UI::interface_standard() {
    state.interface_std = true;
    auto* tabs = widget<QTabWidget>("tab_main");
    // Tab 0 is shown first, so that the tabs hidden next are not the only visible ones.
    tabs->setTabVisible(0, true);
    tabs->setTabVisible(configuration_page, false);
    tabs->setTabVisible(observation_page, false);
    tabs->setCurrentIndex(0);
    widget<QStackedWidget>("panelWidget")->setCurrentIndex(0);
    widget<QAction>("actionStandard")->setChecked(true);
    // The calibration mode in state.HR_mode is applied again, as if its radio button had just been
    // toggled on.
    guided_panels->on_calib_mode_toggled(
        widget<QRadioButton>(state.HR_mode ? "calib_hr_radio" : "calib_lr_radio"), true);
}

void main_wnd_UI::interface_advanced() {
    state.interface_std = false;
    auto* tabs = widget<QTabWidget>("tab_main");
    tabs->setTabVisible(0, false);
    tabs->setTabVisible(configuration_page, true);
    tabs->setTabVisible(observation_page, true);
    // The switch to the configuration tab runs on a later event-loop turn, after this call
    // returns.
    QTimer::singleShot(0, tabs, [tabs] { tabs->setCurrentIndex(configuration_page); });
    // Page 1 of panelWidget is the advanced panel; interface_standard selects page 0.
    widget<QStackedWidget>("panelWidget")->setCurrentIndex(1);
    widget<QAction>("actionAdvanced")->setChecked(true);
}
