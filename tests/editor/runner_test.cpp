// The runner room on a loaded form: an advanced run of a two-target night fills the gallery with
// one icon per target in order, and a later engine stop leaves that result; the Run button's
// messages and save rules; a guided run's Go-button styles; where each kind of result goes.
#include "editor/runner/runner.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest>
#include <memory>
#include <stdexcept>

#include "editor/boxes/form_loader.h"
#include "editor/common/editor_state.h"
#include "editor/common/paths.h"
#include "editor/runner/calibration_result.h"
#include "editor/runner/guided_run_panels.h"
#include "tests/support/console_lines.h"
#include "tests/support/demo_night.h"
#include "tests/support/editor_test_main.h"
#include "tests/support/screenshot.h"

namespace {

// Records what the runner asks of the guided panels.
class FakeGuidedPanels : public GuidedRunPanels {
public:
    QString conf_filename() const override { return name; }
    // Each call is counted before the optional throw, so a failing save still counts; a true
    // return makes the guided run stop before it starts, as guided_run_styles_the_go_buttons
    // checks.
    bool conf_obs_save() override {
        ++saves;
        if (fail) throw std::runtime_error("panel");
        return stop;
    }
    void set_just_lr_calib(bool value) override { just_lr_calib = value; }
    void set_go_buttons_style(const QString& value) override { styles << value; }
    void show_hr_calibration_profile(const QString& path) override { hr_profiles << path; }
    // Keeps the result's formatted lines rather than the raw list, so tests can check the runner's
    // number formatting, e.g. "0.0002" comes back as "2.0000e-04".
    void show_lr_calibration(const CalibrationResult& result) override {
        lr_results << result.result_lines();
    }

    // The default "demo" matches the demo.yaml written by Fixture::install.
    QString name = "demo";
    bool stop = false;
    bool fail = false;
    int saves = 0;
    bool just_lr_calib = false;
    // Each style call is appended in order, so tests can check either the last style or the full
    // sequence.
    QStringList styles, hr_profiles;
    QList<QStringList> lr_results;
};

// The runner gets callbacks that only append their names to calls, so tests can assert which rooms
// ran and in what order. The runner is declared last so it is destroyed first, while the form,
// state and panels it was built with still exist; keep that order.
struct Fixture {
    Fixture() : form(qobject_cast<QMainWindow*>(load_form(resource_path("editor_6.ui")))) {
        state.configuration_file_dir = data_path("_configuration");
        RunnerRooms rooms{[this] { calls << "obs_save"; },
                          [this] {
                              calls << "conf_save";
                              // A true return makes the Run button give up after the configuration
                              // save, as run_button_messages_and_save_rules checks.
                              return conf_save_stops;
                          },
                          [this](const QString& path) { calls << "read_conf:" + path; },
                          [this] { calls << "spc_efface"; }, [this] { calls << "spc_display"; }};
        runner = std::make_unique<Runner>(form.get(), state, rooms, guided);
    }
    template <class T>
    T* widget(const QString& name) const {
        // Returns null for a name absent from editor_6.ui, and the tests dereference the result
        // directly.
        return form->findChild<T*>(name);
    }
    // The night's configuration copied into the program's configuration directory.
    void install(const korvane_test::DemoNight& night, const QByteArray& from = {},
                 const QByteArray& to = {}) {
        QFile source(night.configuration());
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray text = source.readAll();
        // QByteArray::replace changes every occurrence; an empty from copies the file unchanged.
        if (!from.isEmpty()) text.replace(from, to);
        // Truncate lets a second install overwrite the first, which the engine-stop step relies
        // on; the name demo.yaml is what the "demo" filename resolves to.
        QFile target(state.configuration_file_dir + "/demo.yaml");
        QVERIFY(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        target.write(text);
    }

    std::unique_ptr<QMainWindow> form;
    EditorState state;
    FakeGuidedPanels guided;
    bool conf_save_stops = false;
    QStringList calls;
    std::unique_ptr<Runner> runner;
};

}  // namespace

class RunnerTest : public QObject {
    Q_OBJECT
private slots:
    void advanced_run_fills_the_gallery_and_a_stop_keeps_it() {
        // The targets are given out of alphabetical order, so the checks below show that
        // racine_list and the gallery follow the night's order, not a sorted one.
        korvane_test::DemoNight night({"Beta", "Alpha"});
        QVERIFY(night.ok());
        Fixture f;
        f.install(night);
        // A false value selects the advanced run, whose results go to the gallery rather than to
        // the guided panels.
        f.state.interface_std = false;
        f.form->show();
        korvane_test::ConsoleLines console;
        QSignalSpy ended(f.runner.get(), &Runner::run_ended);
        f.widget<QLineEdit>("conf_filename_text")->setText("demo");
        auto* run = f.widget<QPushButton>("run_korvane_btn");
        run->click();
        QVERIFY(f.runner->busy());
        QCOMPARE(f.calls, QStringList({"obs_save", "conf_save"}));
        // A click while busy is refused with a message and calls no room callbacks, so calls stays
        // at two.
        run->click();
        QCOMPARE(console.lines().count("Traitement en cours : demande refusée"), 1);
        QCOMPARE(f.calls.size(), 2);

        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 120000);
        QCOMPARE(f.state.racine_list.size(), 2);
        QVERIFY(f.state.racine_list[0].startsWith(night.path("_beta_")));
        QVERIFY(f.state.racine_list[1].startsWith(night.path("_alpha_")));
        auto* gallery = f.widget<QListWidget>("img_list_view");
        QCOMPARE(f.widget<QTabWidget>("tab_main")->currentWidget(), f.widget<QWidget>("galerie_tab"));
        QCOMPARE(gallery->count(), 2);
        for (int row = 0; row < 2; ++row) {
            // Asking for a 300×200 pixmap returns the icon scaled with its aspect ratio kept; a
            // 600×300 plot, for example, comes back as 300×150, which fitted reproduces.
            const QImage shown = gallery->item(row)->icon().pixmap(300, 200).toImage();
            const QImage plot(Runner::name_to_png(f.state.racine_list[row]));
            QVERIFY(!plot.isNull());
            const QSize fitted = plot.size().scaled(300, 200, Qt::KeepAspectRatio);
            QCOMPARE(shown.size(), fitted);
            QCOMPARE(gallery->item(row)->text(), QString());
        }
        QVERIFY(!korvane_test::save_screenshot(f.form.get(), "runner_gallery").isEmpty());

        // An engine stop: its messages, no result, the gallery and racine_list as they were.
        const QStringList previous = f.state.racine_list;
        // The replaced value makes the engine report a configuration error instead of producing
        // results.
        f.install(night, "calib_mode: 0", "calib_mode: 2");
        run->click();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, 60000);
        QCOMPARE(f.state.racine_list, previous);
        QCOMPARE(gallery->count(), 2);
        QVERIFY(console.lines().contains("CONFIGURATION ERROR: calib_mode value must be 1 or 2."));
        // Across both advanced runs the Go buttons were styled once, with the idle style.
        QCOMPARE(f.guided.styles, QStringList{Runner::go_idle_style});
    }

    void run_button_messages_and_save_rules() {
        Fixture f;
        korvane_test::ConsoleLines console;
        // With no configuration filename the click only prints a message and calls no callbacks.
        f.runner->run_korvane_clicked();
        QCOMPARE(console.lines(), QStringList{"pas de fichier de config"});
        QVERIFY(f.calls.isEmpty());

        f.widget<QLineEdit>("conf_filename_text")->setText("demo");
        // With the observation fields flag off, obs_save is skipped and only conf_save runs.
        f.runner->obs_fields_bool = false;
        f.conf_save_stops = true;
        f.runner->run_korvane_clicked();
        QCOMPARE(console.lines().last(), "obs file not saved");
        QCOMPARE(f.calls, QStringList{"conf_save"});
        QVERIFY(!f.runner->busy());
    }

    void guided_run_styles_the_go_buttons() {
        korvane_test::DemoNight night;
        QVERIFY(night.ok());
        Fixture f;
        f.install(night);
        korvane_test::ConsoleLines console;
        QSignalSpy ended(f.runner.get(), &Runner::run_ended);

        f.guided.stop = true;
        // A guided run asks the panels to save first; with stop set it prints the config name and
        // goes no further, leaving the buttons unstyled.
        f.runner->run_korvane_std();
        QCOMPARE(console.lines(), QStringList{"fichier config : demo"});
        QVERIFY(!f.runner->busy());
        QVERIFY(f.guided.styles.isEmpty());

        f.guided.stop = false;
        f.guided.fail = true;
        // A throwing panel save is caught, reported as "Std Erreur", and the buttons go back to
        // idle.
        f.runner->run_korvane_std();
        QCOMPARE(console.lines().last(), "Std Erreur");
        QCOMPARE(f.guided.styles, QStringList{Runner::go_idle_style});

        f.guided.fail = false;
        f.guided.just_lr_calib = true;
        f.runner->run_korvane_std();
        QVERIFY(f.runner->busy());
        // Starting a guided run clears the LR-calibration flag set in the previous step.
        QVERIFY(!f.guided.just_lr_calib);
        QCOMPARE(f.guided.styles.last(), Runner::go_running_style);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 120000);
        QCOMPARE(f.guided.styles.last(), Runner::go_idle_style);
        // The LR calibration panel is shown: the profile goes to the spectrum viewer.
        QCOMPARE(f.state.racine_list.size(), 1);
        QCOMPARE(f.widget<QTabWidget>("tab_main")->currentWidget(), f.widget<QWidget>("Spc_tab"));
        QCOMPARE(f.widget<QLineEdit>("spc_file_line")->text(), f.state.racine_list.first());
        QCOMPARE(f.widget<QLabel>("nom_spc_label")->text(),
                 QFileInfo(f.state.racine_list.first()).completeBaseName());
        // The spectrum viewer is cleared before it is drawn, in that order.
        QCOMPARE(f.calls, QStringList({"spc_efface", "spc_display"}));
    }

    void results_go_to_their_places() {
        Fixture f;
        auto* tabs = f.widget<QTabWidget>("tab_main");
        auto* gallery = f.widget<QListWidget>("img_list_view");
        const QStringList calibration{"results", "[1.5e-06, 0.0002, 2.1, 3800.0]", "0.012345",
                                      "/n/_rep_vega.fits"};

        // Guided, HR calibration panel shown: its profile view, no page change.
        f.widget<QStackedWidget>("interface_stacked")->setCurrentIndex(2);
        tabs->setCurrentIndex(0);
        f.runner->korvane_result({"/n/_vega_1.fits", "/n/_vega_2.fits"});
        QCOMPARE(f.guided.hr_profiles, QStringList{"/n/_vega_1.fits"});
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(f.calls.isEmpty());

        // Guided, a response calibration: the LR panels, and the flag that keeps them.
        f.runner->korvane_result(calibration);
        QCOMPARE(f.guided.lr_results.size(), 1);
        QCOMPARE(f.guided.lr_results.first()[1], "[1.5000e-06, 2.0000e-04, 2.1000, 3800.0000]");
        QVERIFY(f.guided.just_lr_calib);
        QCOMPARE(f.state.racine_list, calibration);

        // Advanced: a response calibration changes nothing but racine_list; an empty list nothing more.
        f.state.interface_std = false;
        gallery->addItem("kept");
        f.runner->korvane_result(calibration);
        // An empty result resets racine_list to empty and leaves the gallery and tabs alone.
        f.runner->korvane_result({});
        QCOMPARE(f.state.racine_list, QStringList());
        QCOMPARE(gallery->count(), 1);
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(f.guided.lr_results.size(), 1);

        // A missing plot gives an empty icon in its row.
        f.runner->korvane_result({"/n/_missing.fits"});
        QCOMPARE(gallery->count(), 1);
        QVERIFY(gallery->item(0)->icon().isNull());
    }

    void server_request_shows_and_runs_the_configuration() {
        Fixture f;
        korvane_test::ConsoleLines console;
        QSignalSpy ended(f.runner.get(), &Runner::run_ended);
        const QString path = f.state.configuration_file_dir + "/absent.yaml";
        // The name is turned into configuration_file_dir + "/absent.yaml"; it is printed and read,
        // and the run still starts and ends even though the file does not exist.
        f.runner->lancer_traitement("absent");
        QCOMPARE(console.lines().first(), "run serveur : " + path);
        QCOMPARE(f.calls, QStringList{"read_conf:" + path});
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 60000);
        QVERIFY(console.lines().contains("ERROR: File " + path + " not found."));
    }

    void png_beside_the_profile() {
        // Only the suffix after the last dot of the file name is replaced; dots in directory names
        // are ignored, and a name with no suffix gets ".png" appended.
        QCOMPARE(Runner::name_to_png("/n/_vega_20240801_865.fits"), "/n/_vega_20240801_865.png");
        QCOMPARE(Runner::name_to_png("/n.d/_vega.fit"), "/n.d/_vega.png");
        QCOMPARE(Runner::name_to_png("/n.d/_vega"), "/n.d/_vega.png");
        QCOMPARE(Runner::name_to_png("/n/a.b.fits"), "/n/a.b.png");
    }
};

// The .moc include after this line is needed because the Q_OBJECT test class is defined in this
// .cpp file.
KORVANE_EDITOR_TEST_MAIN(RunnerTest)
#include "runner_test.moc"
