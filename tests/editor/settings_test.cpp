// What the editor remembers between two runs: the settings store on a loaded form (first start,
// a round trip, the preferred guided panels, a console dock left off screen), the ini file (the
// eleven keys of a first start, the file's own order kept, YAML 1.1 values, unreadable and
// unwritable files), and the installation of the reference configurations byte for byte.
#include "editor/shell/settings.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QtTest>
#include <memory>

#include "editor/boxes/form_loader.h"
#include "editor/common/editor_state.h"
#include "editor/common/naming_rules.h"
#include "editor/common/paths.h"
#include "editor/shell/ini_file.h"
#include "editor/shell/reference_configurations.h"
#include "tests/support/console_lines.h"
#include "tests/support/editor_test_main.h"
#include "tests/support/message_boxes.h"

namespace {

std::unique_ptr<QMainWindow> loaded_form() {
    return std::unique_ptr<QMainWindow>(qobject_cast<QMainWindow*>(load_form(resource_path("editor_6.ui"))));
}

QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY here records the failure but returns only from this helper, so the calling test
// keeps running with whatever was written.
void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Builds a path inside the program directory given by the test support; the ini file and the
// installed configurations in these tests live there.
QString program_file(const QString& name) { return QDir(korvane_test::program_directory()).filePath(name); }

}  // namespace

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    // init runs before every test slot, and clearing the store under the editor's organisation and
    // application names makes each test begin as a first start.
    void init() { QSettings(settings_organisation, settings_application).clear(); }

    // With an empty store, read_settings has to give French, the standard interface, low
    // resolution and page 0 of the stack. The preferred guided panels come out as 0 for LR and 2
    // for HR, and stored_language reports Fr afterwards.
    void first_start_is_french_guided_lr_on_page_zero() {
        auto form = loaded_form();
        EditorState state;
        const GuidedPreferences preferences = read_settings(form.get(), state);
        QCOMPARE(state.langue, "Fr");
        QVERIFY(state.interface_std);
        QVERIFY(!state.HR_mode);
        QCOMPARE(form->findChild<QStackedWidget*>("interface_stacked")->currentIndex(), 0);
        QVERIFY(form->findChild<QAction*>("actionStandard")->isChecked());
        QVERIFY(form->findChild<QRadioButton*>("calib_lr_radio")->isChecked());
        QCOMPARE(preferences.lr_panel, 0);
        QCOMPARE(preferences.hr_panel, 2);
        QCOMPARE(stored_language(), "Fr");
    }

    // The inner block destroys the first form before the second one is loaded, so the second read
    // can only see what write_settings put in the store.
    void settings_come_back_at_the_next_start() {
        {
            auto form = loaded_form();
            EditorState state;
            read_settings(form.get(), state);
            state.langue = "En";
            state.local_data_dir = "/data/references";
            form->findChild<QLineEdit*>("soustitre_graph_text")->setText("SC 280 + Littrow");
            form->findChild<QAction*>("actionAdvanced")->setChecked(true);
            form->findChild<QAction*>("actionStandard")->setChecked(false);
            form->findChild<QStackedWidget*>("interface_stacked")->setCurrentIndex(3);
            form->findChild<QRadioButton*>("calib_hr_radio")->setChecked(true);
            auto* main_dock = form->findChild<QDockWidget*>("main_dock");
            // The main dock is made floating before the write so the test can check that
            // write_settings docks it back into the right dock area.
            main_dock->setFloating(true);
            write_settings(form.get(), state);
            QVERIFY(!main_dock->isFloating());
            QCOMPARE(form->dockWidgetArea(main_dock), Qt::RightDockWidgetArea);
        }
        // The menu choice is kept as the text "advanced", not as a flag, under interface/menu.
        const QSettings store(settings_organisation, settings_application);
        QCOMPARE(store.value("interface/menu").toString(), "advanced");
        QCOMPARE(stored_language(), "En");
        auto form = loaded_form();
        EditorState state;
        const GuidedPreferences preferences = read_settings(form.get(), state);
        QCOMPARE(state.langue, "En");
        QCOMPARE(state.local_data_dir, "/data/references");
        QCOMPARE(form->findChild<QLineEdit*>("soustitre_graph_text")->text(), "SC 280 + Littrow");
        QVERIFY(!state.interface_std);
        QVERIFY(form->findChild<QAction*>("actionAdvanced")->isChecked());
        QVERIFY(state.HR_mode);
        QVERIFY(form->findChild<QRadioButton*>("calib_hr_radio")->isChecked());
        QCOMPARE(form->findChild<QStackedWidget*>("interface_stacked")->currentIndex(), 3);
        // In HR mode with stack index 3, the HR preferred panel follows the saved page while the
        // LR panel stays at its default of 0.
        QCOMPARE(preferences.hr_panel, 3);
        QCOMPARE(preferences.lr_panel, 0);
    }

    void preferred_panels_follow_the_mode() {
        struct Case {
            bool hr;
            int stack_index;
            int lr_panel, hr_panel;
        };
        // In HR mode, index 0 leaves hr_panel at its default 2 while index 3 gives 3. In LR mode,
        // indexes 1 and 2 give lr_panel 1 and 2. The other mode's panel keeps its default in every
        // case.
        for (const Case& c :
             {Case{true, 0, 0, 2}, Case{true, 3, 0, 3}, Case{false, 1, 1, 2}, Case{false, 2, 2, 2}}) {
            QSettings store(settings_organisation, settings_application);
            store.setValue("interface/radio_LRHR", c.hr);
            store.setValue("interface/stack_index", c.stack_index);
            // sync flushes the values before the form's own QSettings object reads them.
            store.sync();
            auto form = loaded_form();
            EditorState state;
            const GuidedPreferences preferences = read_settings(form.get(), state);
            QCOMPARE(preferences.lr_panel, c.lr_panel);
            QCOMPARE(preferences.hr_panel, c.hr_panel);
        }
    }

    void a_console_dock_left_off_screen_comes_back() {
        auto form = loaded_form();
        form->show();
        // As a layout saved on a screen that is no longer attached puts it.
        auto* console = form->findChild<QDockWidget*>("dock_console");
        console->setFloating(true);
        // The point 20000,20000 lies outside any available geometry. read_settings has to move the
        // dock to the primary screen's available top-left plus (50, 50), leaving it floating and
        // keeping its 300x200 size.
        console->setGeometry(20000, 20000, 300, 200);
        EditorState state;
        read_settings(form.get(), state);
        QVERIFY(console->isFloating());
        QCOMPARE(console->pos(),
                 QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(50, 50));
        QCOMPARE(console->size(), QSize(300, 200));
    }

    void first_ini_file_has_the_eleven_keys_in_order() {
        korvane_test::ConsoleLines console;
        const QString path = program_file("korvane_ini.yaml");
        QFile::remove(path);
        IniFile ini(path);
        // When the file is missing, load returns false and prints one creation line naming the
        // full path.
        QVERIFY(!ini.load());
        QCOMPARE(console.lines(), QStringList{"Création du fichier korvane_ini.yaml: " + path});
        QVERIFY(ini.save());
        // Eleven keys are written in default order, and empty strings are written as '' so they
        // read back as text.
        QCOMPARE(file_bytes(path),
                 QByteArray("config_file: ''\nobs_file: ''\nreponse_dir: ''\npostfix_img: '-'\n"
                            "postfix_cal: _neon-\nprefix_cal: ''\nkeep_space: false\n"
                            "autosave_obs: true\nparvex_dir: ''\nlang: Fr\nfile_sep: ''\n"));
        IniFile again(path);
        QVERIFY(again.load());
        // On reading back, the key order equals default_keys exactly.
        QCOMPARE(again.keys(), IniFile::default_keys());
        QCOMPARE(again.text("postfix_img"), "-");
        // The fallback passed here is false, so a true result can only come from the file.
        QVERIFY(again.flag("autosave_obs", false));
    }

    void ini_round_trip_keeps_the_files_order() {
        const QString path = program_file("korvane_ini.yaml");
        // The file mixes YAML 1.1 booleans (no, yes), an unknown key holding a flow list and known
        // keys out of default order.
        write_bytes(path,
                    "lang: En\nautosave_obs: no\nmy_key: [1, 2]\nfile_sep: ' '\npostfix_img: _\n"
                    "obs_file: /nights/n1/obs.yaml\nkeep_space: yes\n");
        IniFile ini(path);
        QVERIFY(ini.load());
        QCOMPARE(ini.text("lang"), "En");
        QVERIFY(!ini.flag("autosave_obs", true));
        QVERIFY(ini.flag("keep_space", false));
        QCOMPARE(ini.text("file_sep"), " ");
        ini.set_text("config_file", "demo.yaml");
        ini.set_flag("autosave_obs", true);
        QVERIFY(ini.save());
        // The file's keys keep their places, yes/no come back as true/false, and the flow list is
        // written in block style. Default keys absent from the file are appended in default order:
        // config_file (now demo.yaml), reponse_dir, postfix_cal, prefix_cal, parvex_dir.
        QCOMPARE(file_bytes(path),
                 QByteArray("lang: En\nautosave_obs: true\nmy_key:\n- 1\n- 2\nfile_sep: ' '\npostfix_img: _\n"
                            "obs_file: /nights/n1/obs.yaml\nkeep_space: true\nconfig_file: demo.yaml\n"
                            "reponse_dir: ''\npostfix_cal: _neon-\nprefix_cal: ''\nparvex_dir: ''\n"));
        IniFile again(path);
        QVERIFY(again.load());
        QCOMPARE(again.keys(), ini.keys());
    }

    void unreadable_and_unwritable_ini_files() {
        korvane_test::ConsoleLines console;
        const QString path = program_file("korvane_ini.yaml");
        for (const QByteArray& bad :
             {QByteArray("lang: [Fr\n"), QByteArray("- a\n- b\n"), QByteArray("lang: Fr\nlang: En\n")}) {
            write_bytes(path, bad);
            IniFile ini(path);
            QVERIFY2(!ini.load(), bad.constData());
            QCOMPARE(ini.keys(), IniFile::default_keys());
            QCOMPARE(ini.text("lang"), "Fr");
        }
        // Each failed load prints the creation line once, so three bad files give exactly three
        // such lines.
        QCOMPARE(console.lines().count("Création du fichier korvane_ini.yaml: " + path), 3);

        // A directory in the ini file's place: the write fails, is told, and leaves it whole.
        const QString blocked = program_file("blocked_ini");
        // A non-empty directory stands where the ini file would be written.
        QDir().mkpath(blocked + "/inside");
        IniFile ini(blocked);
        QVERIFY(!ini.save());
        QVERIFY(console.lines().contains("Erreur à la sauvegarde de korvane_ini.yaml : " + blocked));
        QVERIFY(QFileInfo(blocked + "/inside").isDir());
        // After the failed save, no hidden file matching .~* may be left in the program directory.
        QCOMPARE(QDir(korvane_test::program_directory()).entryList({".~*"}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    void separator_texts() {
        // "Aucun", "None" and the empty text all mean no separator and give a null QString; any
        // other text, including a single space, is kept as it is.
        QCOMPARE(separator_value("Aucun"), QString());
        QCOMPARE(separator_value("None"), QString());
        QCOMPARE(separator_value(""), QString());
        QCOMPARE(separator_value("_"), "_");
        QCOMPARE(separator_value(" "), " ");
    }

    void reference_configurations_are_installed_byte_for_byte() {
        const QString directory = program_file("new_configuration");
        const QDir sources(QDir::cleanPath(QString(KORVANE_TEST_DATA) + "/../../resources/config"));
        {
            // The watcher answers No to the confirmation box, so install returns false and the
            // target directory is never created.
            korvane_test::MessageBoxWatcher boxes(QMessageBox::No);
            QVERIFY(!install_configuration(nullptr, directory, "HR"));
            QCOMPARE(boxes.titles(), QStringList{"Remplacement de configuration"});
            QCOMPARE(boxes.texts().first(),
                     "Installer la configuration HR va remplacer les fichiers existants.\n\n"
                     "Cette action écrasera la configuration actuelle.\n\nContinuer ?");
            QVERIFY(!QFileInfo::exists(directory));
        }
        // For each mode an old calib file already exists and the watcher answers Yes. Two boxes
        // follow: the confirmation, then the notice that the install is done.
        for (const QString mode : {"HR", "LR"}) {
            korvane_test::MessageBoxWatcher boxes(QMessageBox::Yes);
            QDir().mkpath(directory);
            write_bytes(QDir(directory).filePath("conf_" + mode + "_calib.yaml"), "old: 1\n");
            QVERIFY(install_configuration(nullptr, directory, mode));
            QCOMPARE(boxes.titles(), QStringList({"Remplacement de configuration", "Configuration"}));
            QCOMPARE(boxes.texts().last(), "Configuration " + mode + " installée.");
            for (const QString kind : {"calib", "processing"}) {
                const QByteArray installed =
                    file_bytes(QDir(directory).filePath("conf_" + mode + "_" + kind + ".yaml"));
                // Installed files must contain CRLF line ends and match the *_ref.yaml sources
                // byte for byte, so no line-end conversion happens on the way.
                QVERIFY(installed.contains("\r\n"));
                QCOMPARE(installed, file_bytes(sources.filePath("conf_" + mode + "_" + kind + "_ref.yaml")));
            }
        }
        // Four files remain, calib and processing for HR and LR; the old calib files were
        // overwritten rather than kept beside the new ones.
        QCOMPARE(QDir(directory).entryList(QDir::Files | QDir::Hidden).size(), 4);
        // Copying a missing resource throws CopyResourceError; the second call catches it only to
        // check its message.
        QVERIFY_THROWS_EXCEPTION(CopyResourceError,
                                 copy_resource(":/config/nothing.yaml", directory + "/x.yaml"));
        try {
            copy_resource(":/config/nothing.yaml", directory + "/x.yaml");
        } catch (const CopyResourceError& error) {
            QCOMPARE(QString(error.what()), "Impossible d'ouvrir :/config/nothing.yaml");
        }
    }
};

KORVANE_EDITOR_TEST_MAIN(SettingsTest)
#include "settings_test.moc"
