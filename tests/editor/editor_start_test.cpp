// The whole window's start and exit: a first start with an empty settings store and no ini file,
// the eleven ini keys and the settings written at the quit, the language stored and the English
// catalogue honoured at the next start, and a run asked through the window's local server.
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include "editor/common/paths.h"
#include "editor/common/yaml_file.h"
#include "editor/editors/conf_editor.h"
#include "editor/editors/obs_editor.h"
#include "editor/panels/guided_panels.h"
#include "editor/runner/runner.h"
#include "editor/shell/ini_file.h"
#include "editor/shell/main_wnd_UI.h"
#include "editor/shell/settings.h"
#include "editor/shell/translator.h"
#include "tests/support/demo_night.h"
#include "tests/support/editor_test_main.h"
#include "tests/support/message_boxes.h"
#include "tests/support/screenshot.h"

namespace {

// The ini file is looked up in the program's directory, so each test shares it with the window
// under test and must remove it first.
QString ini_path() { return QDir(korvane_test::program_directory()).filePath("korvane_ini.yaml"); }

// A missing or unreadable file yields an empty ConfigValue, which keys_of turns into an empty list
// and text_of into an empty string, so a comparison fails instead of crashing.
korvane::ConfigValue read_ini() {
    QFile file(ini_path());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return parse_yaml11(decode_utf8_or_latin1(file.readAll()));
}

// Keys come in the order of the map's entries, which lets the comparison with
// IniFile::default_keys check their order as well as their set; any value that is not a map gives
// no keys.
QStringList keys_of(const korvane::ConfigValue& map) {
    QStringList keys;
    if (map.is_map())
        for (const auto& entry : map.entries()) keys << QString::fromStdString(entry.first);
    return keys;
}

// An empty string stands for both a missing key and a value that is not text, so a test can't tell
// the two apart.
QString text_of(const korvane::ConfigValue& map, const char* key) {
    const korvane::ConfigValue* value = map.find(key);
    return value != nullptr && value->is_text() ? QString::fromStdString(value->as_text()) : QString();
}

}  // namespace

class EditorStartTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init before every test slot; clearing the settings store and deleting the ini
    // file makes each slot start as a first start.
    void init() {
        QSettings(settings_organisation, settings_application).clear();
        QFile::remove(ini_path());
    }

    void first_start_and_its_exit() {
        {
            main_wnd_UI window;
            QCOMPARE(window.state.langue, "Fr");
            QVERIFY(window.state.interface_std);
            QVERIFY(!window.state.HR_mode);
            QCOMPARE(window.widget<QStackedWidget>("interface_stacked")->currentIndex(), 0);
            QCOMPARE(window.widget<QTabWidget>("tab_main")->currentIndex(), 0);
            QCOMPARE(window.widget<QPushButton>("lang_button")->text(), "Fr");
            QVERIFY(window.widget<QTextEdit>("log_edit")
                        ->toPlainText()
                        .contains("Création du fichier korvane_ini.yaml: " + ini_path()));
            // At start the window only announces the ini file; nothing is on disk until the exit
            // below writes it.
            QVERIFY(!QFile::exists(ini_path()));
            // closeEvent is called directly to run the exit's saving; the enclosing block then
            // destroys the window before the ini file and the store are read.
            window.closeEvent();
        }
        QCOMPARE(keys_of(read_ini()), IniFile::default_keys());
        QCOMPARE(text_of(read_ini(), "lang"), "Fr");
        const QSettings store(settings_organisation, settings_application);
        QCOMPARE(store.value("interface/menu").toString(), "standard");
        QCOMPARE(store.value("App/lang").toString(), "Fr");
        QVERIFY(store.contains("MainWindow/geometry"));
    }

    void guided_exit_saves_the_panel_and_the_next_start_restores_it() {
        QTemporaryDir night;
        // Every file in _configuration is deleted so that no configuration is installed and the LR
        // panel starts with no observation file.
        const QString configurations = QDir(korvane_test::program_directory()).filePath("_configuration");
        for (const QString& name : QDir(configurations).entryList(QDir::Files))
            QFile::remove(QDir(configurations).filePath(name));
        {
            main_wnd_UI window;
            GuidedPanels* panels = window.guided_panels;
            // No configuration yet: the LR calibration panel has nothing to load.
            QCOMPARE(panels->model.intf_obs_file, QString());
            {
                // The watcher is given QMessageBox::Yes and lives only for the install call, so
                // only boxes raised by install_configuration meet it.
                korvane_test::MessageBoxWatcher boxes(QMessageBox::Yes);
                window.install_configuration("LR");
            }
            // Installing loads the shown panel again from the new files.
            QCOMPARE(panels->model.intf_obs_file, "obs_LR");
            QCOMPARE(field_text(*panels->model.conf_dicts[ConfDicts::panel_dict].find("calib_mode")), "-1");
            // The working directory, the image postfix and the three LR fields are set here so
            // that the exit has something to save and the next start has something to restore.
            panels->set_working_dir(night.path());
            panels->regle_noms_dict.postfix_img = "_";
            window.widget<QLineEdit>("LRcalib_obj_name_text")->setText("Alpha Lyr");
            window.widget<QLineEdit>("LRcalib_img_name_text")->setText("alpha_");
            window.widget<QLineEdit>("LRcalib_nb_img_text")->setText("3");
            window.closeEvent();
        }
        const QString obs_file = night.filePath("obs_LR.yaml");
        QVERIFY(QFile::exists(obs_file));
        QFile configuration(QDir(configurations).filePath("conf_LR_calib.yaml"));
        QVERIFY(configuration.open(QIODevice::ReadOnly));
        // The saved panel configuration must hold the working directory as a line of its own,
        // newline included.
        QVERIFY(configuration.readAll().contains("working_path: " + night.path().toUtf8() + "\n"));
        QCOMPARE(text_of(read_ini(), "obs_file"), obs_file);
        QCOMPARE(text_of(read_ini(), "config_file"), "conf_LR_calib.yaml");
        QCOMPARE(text_of(read_ini(), "postfix_img"), "_");

        // A second window, built after the first is gone, reads back only what the exit wrote to
        // the ini file and to the configuration.
        main_wnd_UI window;
        // One working directory set on the panels is shown by all four LR and HR labels.
        for (const char* label : {"rep_LRcalib_lbl", "rep_LRproc_lbl", "rep_HRcalib_lbl", "rep_HRproc_lbl"})
            QCOMPARE(window.widget<QLabel>(label)->text(), night.path());
        QCOMPARE(window.guided_panels->regle_noms_dict.postfix_img, "_");
        QCOMPARE(window.widget<QLineEdit>("LRcalib_obj_name_text")->text(), "Alpha Lyr");
        QCOMPARE(window.widget<QLineEdit>("LRcalib_nb_img_text")->text(), "3");
        // The object typed into the LR field must also have reached the observation editor's
        // dictionary.
        QVERIFY(window.obs_editor->dic_obs().find("Alpha Lyr") != nullptr);
        window.show();
        QVERIFY(!korvane_test::save_screenshot(window.ui, "window_guided_restored").isEmpty());
    }

    void language_is_stored_and_english_comes_at_the_next_start() {
        {
            // With no answer given, the watcher only records the texts of the boxes that appear.
            korvane_test::MessageBoxWatcher boxes;
            main_wnd_UI window;
            window.widget<QPushButton>("lang_button")->click();
            // QTRY_COMPARE processes events while it waits, since the box may appear only after
            // the click returns.
            QTRY_COMPARE(boxes.texts(), QStringList{"Restart application to change language"});
            // The running window keeps its language.
            QCOMPARE(window.widget<QTabWidget>("tab_main")->tabText(5), "Galerie");
            window.closeEvent();
        }
        // The language is toggled from Fr to En in the settings store and in the ini file at the
        // same time.
        QCOMPARE(stored_language(), "En");
        QCOMPARE(text_of(read_ini(), "lang"), "En");

        // The English catalogue is installed by the test before the window is built, so the new
        // window's texts are translated through the application's translators.
        EditorTranslator translator;
        QVERIFY(translator.load(resource_path("lang_EN.qm")));
        QCoreApplication::installTranslator(&translator);
        {
            main_wnd_UI window;
            QCOMPARE(window.state.langue, "En");
            QCOMPARE(window.widget<QPushButton>("lang_button")->text(), "En");
            auto* tabs = window.widget<QTabWidget>("tab_main");
            QCOMPARE(tabs->tabText(5), "Gallery");
            QCOMPARE(window.widget<QPushButton>("run_korvane_btn")->text(), "&Run");
            QVERIFY(window.widget<QTextEdit>("log_edit")->toPlainText().contains("Local server active"));
            window.show();
            QVERIFY(!korvane_test::save_screenshot(window.ui, "window_english").isEmpty());
        }
        // Removing the translator keeps later tests in the untranslated French texts that they
        // expect.
        QCoreApplication::removeTranslator(&translator);
    }

    void the_local_server_shows_and_runs_a_configuration() {
        korvane_test::DemoNight night;
        QVERIFY(night.ok());
        // The demo configuration is copied into _configuration as night.yaml, because the server
        // request names it only as "night", with no directory and no extension.
        const QString installed =
            QDir(korvane_test::program_directory()).filePath("_configuration/night.yaml");
        QFile::remove(installed);
        QVERIFY(QFile::copy(night.configuration(), installed));
        main_wnd_UI window;
        // The spy is attached before the request is sent, so a run that ends quickly is still
        // counted.
        QSignalSpy ended(window.runner, &Runner::run_ended);
        QLocalSocket client;
        client.connectToServer("MonAppli");
        QVERIFY(client.waitForConnected(5000));
        // The request is a JSON object whose cmd "traiter" asks for a run of the configuration
        // named by conf_file.
        client.write(R"({"cmd": "traiter", "conf_file": "night"})");
        client.flush();
        // busy turning true shows that the request was read and the run was started from the
        // server's event.
        QTRY_VERIFY(window.runner->busy());
        QCOMPARE(window.widget<QLineEdit>("conf_filename_text")->text(), "night");
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 120000);
        // One run of the night configuration is expected to leave exactly one entry in
        // racine_list.
        QCOMPARE(window.state.racine_list.size(), 1);
        QVERIFY(window.widget<QTextEdit>("log_edit")->toPlainText().contains("run serveur : " + installed));
        // The copied configuration is removed so that a later test does not find it installed.
        QFile::remove(installed);
    }
};

KORVANE_EDITOR_TEST_MAIN(EditorStartTest)
#include "editor_start_test.moc"
