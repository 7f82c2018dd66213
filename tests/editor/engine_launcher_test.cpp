// Engine runs from the editor: a run on its background thread returns the profiles in target
// order while the GUI thread goes on, a request during a run is refused, an engine stop delivers
// no result; and the response-calibration result as the calibration panel shows it.
#include "editor/runner/engine_launcher.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "editor/runner/calibration_result.h"
#include "tests/support/console_lines.h"
#include "tests/support/demo_night.h"
#include "tests/support/editor_test_main.h"

class EngineLauncherTest : public QObject {
    Q_OBJECT
private slots:
    void run_returns_the_profiles_in_target_order_while_the_window_goes_on() {
        // The targets are given as Beta then Alpha, so the profiles coming back in that order
        // shows they follow the targets' order and not the order of their names.
        korvane_test::DemoNight night({"Beta", "Alpha"});
        QVERIFY(night.ok());
        korvane_test::ConsoleLines console;
        EngineLauncher launcher(night.directory());
        QSignalSpy results(&launcher, &EngineLauncher::result_ready);
        QSignalSpy stops(&launcher, &EngineLauncher::stopped);
        // The timer runs on the GUI thread every 20 ms; its count only grows if the GUI event loop
        // keeps running while the engine works.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(20);

        QVERIFY(launcher.start(night.configuration()));
        QVERIFY(launcher.busy());
        // A second start during a run returns false and logs its refusal exactly once.
        QVERIFY(!launcher.start(night.configuration()));
        QCOMPARE(console.lines().count("Traitement en cours : demande refusée"), 1);

        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 120000);
        QTRY_VERIFY(!launcher.busy());
        QCOMPARE(stops.size(), 0);
        // The first argument of the single result_ready emission is the list of profile paths.
        const QStringList profiles = results.first().first().toStringList();
        QCOMPARE(profiles.size(), 2);
        QVERIFY2(profiles[0].startsWith(night.path("_beta_")), qPrintable(profiles.join(' ')));
        QVERIFY2(profiles[1].startsWith(night.path("_alpha_")), qPrintable(profiles.join(' ')));
        QVERIFY(QFile::exists(profiles[0]) && QFile::exists(profiles[1]));
        // The GUI thread's timer kept firing during the run, and the engine's lines reached the
        // console as they came.
        QVERIFY(ticks > 10);
        QVERIFY(console.lines().contains("End of the processing."));

        // Once the run has ended the next request starts.
        QVERIFY(launcher.start(night.configuration()));
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, 120000);
    }

    // calib_mode is rewritten from 0 to 2, a value this engine rejects in this run, so it reports
    // a configuration error and stops.
    void engine_stop_delivers_no_result() {
        korvane_test::DemoNight night;
        QVERIFY(night.ok());
        QFile configuration(night.configuration());
        QVERIFY(configuration.open(QIODevice::ReadOnly));
        const QByteArray text = configuration.readAll().replace("calib_mode: 0", "calib_mode: 2");
        configuration.close();
        QVERIFY(configuration.open(QIODevice::WriteOnly | QIODevice::Truncate));
        configuration.write(text);
        configuration.close();
        korvane_test::ConsoleLines console;
        EngineLauncher launcher(night.directory());
        QSignalSpy results(&launcher, &EngineLauncher::result_ready);
        QSignalSpy stops(&launcher, &EngineLauncher::stopped);
        QSignalSpy ended(&launcher, &EngineLauncher::run_ended);
        QVERIFY(launcher.start(night.configuration()));
        // run_ended comes once, whether the run gave a result or stopped; here stopped comes with
        // it, and result_ready never does.
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 60000);
        QCOMPARE(stops.size(), 1);
        QCOMPARE(results.size(), 0);
        QVERIFY(!launcher.busy());
        const QStringList expected{"CONFIGURATION ERROR: calib_mode value must be 1 or 2.", "End."};
        // The error line and "End." must be the last two console lines, in that order.
        QCOMPARE(console.lines().mid(console.lines().size() - 2), expected);
    }

    // Each coefficient is shown with four decimals; values as small as 1e-05 are written in
    // exponent form, while 0.5 and 6500.25 are written in fixed form.
    void coefficients_are_parsed_and_formatted() {
        struct Case {
            QString text;
            QStringList shown;
        };
        const QList<Case> cases{
            {"[-3.2e-06, 1.25e-05, 0.5, 6500.25]", {"-3.2000e-06", "1.2500e-05", "0.5000", "6500.2500"}},
            {"[1e-05,0.123456,6500.0]", {"1.0000e-05", "0.1235", "6500.0000"}},
            {" [ 0.5 , 6500.25 ] ", {"0.5000", "6500.2500"}},
            {"[6563.0]", {"6563.0000"}},
            {"[]", {}},
        };
        // Blanks around the list and around its items are ignored, and "[]" gives an empty list.
        for (const Case& c : cases) QCOMPARE(format_coefficients(parse_coefficients(c.text)), c.shown);
        // Rejected are a list with no brackets, an empty item, items that are not numbers, a nan
        // and a missing closing bracket.
        for (const char* bad : {"1e-05, 0.5", "[1e-05, , 0.5]", "[a, b]", "[nan, 1.0]", "[1.0"}) {
            QVERIFY_THROWS_EXCEPTION(BadCalibrationResult, parse_coefficients(bad));
        }
    }

    // A calibration result is the marker "results", then the coefficients, the root mean square
    // error and the response file path.
    void calibration_result_gives_the_panel_lines() {
        const QStringList result{"results", "[1.5e-06, 0.0002, 2.1, 3800.0]", "0.012345",
                                 "/night/_rep_vega.fits"};
        QVERIFY(is_calibration_result(result));
        // A bare list of profile paths, without the marker, is not taken for a calibration result.
        QVERIFY(!is_calibration_result({"/night/_vega.fits"}));
        const CalibrationResult read = read_calibration_result(result);
        QCOMPARE(read.result_lines(),
                 QStringList({"Coefficients loi dispersion :", "[1.5000e-06, 2.0000e-04, 2.1000, 3800.0000]",
                              "Root Mean Square Error = 0.0123 A"}));
        QCOMPARE(read.response_path, "/night/_rep_vega.fits");
        // Both a result with too few entries and an error that is not a number throw
        // BadCalibrationResult.
        QVERIFY_THROWS_EXCEPTION(BadCalibrationResult, read_calibration_result({"results", "[1.0]"}));
        QVERIFY_THROWS_EXCEPTION(BadCalibrationResult,
                                 read_calibration_result({"results", "[1.0]", "x", "/r.fits"}));
    }
};

KORVANE_EDITOR_TEST_MAIN(EngineLauncherTest)
#include "engine_launcher_test.moc"
