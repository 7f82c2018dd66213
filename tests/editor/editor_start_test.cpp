// The whole window's start and exit: a first start with an empty settings store and no ini file,
// the eleven ini keys and the settings written at the quit, the language stored and the English
// catalogue honoured at the next start, and a run asked through the window's local server.
#include <QLineEdit>
#include <QLocalSocket>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

#include "editor/common/paths.h"
#include "editor/common/yaml_file.h"
#include "editor/editors/conf_editor.h"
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

QString ini_path() { return QDir(korvane_test::program_directory()).filePath("korvane_ini.yaml"); }

korvane::ConfigValue read_ini() {
    QFile file(ini_path());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return parse_yaml11(decode_utf8_or_latin1(file.readAll()));
}

QStringList keys_of(const korvane::ConfigValue& map) {
    QStringList keys;
    if (map.is_map())
        for (const auto& entry : map.entries()) keys << QString::fromStdString(entry.first);
    return keys;
}

QString text_of(const korvane::ConfigValue& map, const char* key) {
    const korvane::ConfigValue* value = map.find(key);
    return value != nullptr && value->is_text() ? QString::fromStdString(value->as_text()) : QString();
}

}  // namespace

class EditorStartTest : public QObject {
    Q_OBJECT
private slots:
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
            QVERIFY(!QFile::exists(ini_path()));
            window.closeEvent();
        }
        QCOMPARE(keys_of(read_ini()), IniFile::default_keys());
        QCOMPARE(text_of(read_ini(), "lang"), "Fr");
        const QSettings store(settings_organisation, settings_application);
        QCOMPARE(store.value("interface/menu").toString(), "standard");
        QCOMPARE(store.value("App/lang").toString(), "Fr");
        QVERIFY(store.contains("MainWindow/geometry"));
    }

    void language_is_stored_and_english_comes_at_the_next_start() {
        {
            korvane_test::MessageBoxWatcher boxes;
            main_wnd_UI window;
            window.widget<QPushButton>("lang_button")->click();
            QTRY_COMPARE(boxes.texts(), QStringList{"Restart application to change language"});
            // The running window keeps its language.
            QCOMPARE(window.widget<QTabWidget>("tab_main")->tabText(5), "Galerie");
            window.closeEvent();
        }
        QCOMPARE(stored_language(), "En");
        QCOMPARE(text_of(read_ini(), "lang"), "En");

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
        QCoreApplication::removeTranslator(&translator);
    }

    void the_local_server_shows_and_runs_a_configuration() {
        korvane_test::DemoNight night;
        QVERIFY(night.ok());
        const QString installed =
            QDir(korvane_test::program_directory()).filePath("_configuration/night.yaml");
        QFile::remove(installed);
        QVERIFY(QFile::copy(night.configuration(), installed));
        main_wnd_UI window;
        QSignalSpy ended(window.runner, &Runner::run_ended);
        QLocalSocket client;
        client.connectToServer("MonAppli");
        QVERIFY(client.waitForConnected(5000));
        client.write(R"({"cmd": "traiter", "conf_file": "night"})");
        client.flush();
        QTRY_VERIFY(window.runner->busy());
        QCOMPARE(window.widget<QLineEdit>("conf_filename_text")->text(), "night");
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 120000);
        QCOMPARE(window.state.racine_list.size(), 1);
        QVERIFY(window.widget<QTextEdit>("log_edit")->toPlainText().contains("run serveur : " + installed));
        QFile::remove(installed);
    }
};

KORVANE_EDITOR_TEST_MAIN(EditorStartTest)
#include "editor_start_test.moc"
