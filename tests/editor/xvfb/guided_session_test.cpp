// A guided session on the real window under Xvfb, driven by mouse and keyboard events on its
// widgets, on two simulated nights: an LR night of an A star and an HR night with an external
// neon lamp. The reference configurations are installed from the menu; then, panel by panel, the
// working directory and the images are chosen with the choosers, the master files are named and
// counted in their box, the geometry box is given the detector's limits, and the Go button runs
// the panel: LR calibration (its coefficients and response in the LR panels), LR processing (the
// profile in the spectrum tab), HR calibration (its profile in its panel) and HR processing (the
// profile in the spectrum tab). Each run's files, as the panels wrote them, give byte-identical
// results when the command-line engine runs them. Screenshots of each panel before and after its
// run, and of its boxes, go to build/test-artifacts.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include "editor/boxes/dof_box.h"
#include "editor/boxes/geom_box.h"
#include "editor/boxes/hover_button.h"
#include "editor/panels/guided_panels.h"
#include "editor/runner/runner.h"
#include "editor/shell/main_wnd_UI.h"
#include "editor/viewers/plot_widget.h"
#include "tests/support/editor_test_main.h"
#include "tests/support/file_choosers.h"
#include "tests/support/message_boxes.h"
#include "tests/support/screenshot.h"

namespace {

QByteArray bytes_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString program_path(const QString& name) { return QDir(korvane_test::program_directory()).filePath(name); }

// The command-line engine on a configuration of the program directory: its exit status (-1 when
// it did not end normally) and what it printed. The engine takes its calibration data beside its
// own program file, so it runs from a copy in the program directory.
std::pair<int, QString> run_command_line(const QString& configuration) {
    QProcess engine;
    engine.setWorkingDirectory(korvane_test::program_directory());
    engine.setProcessChannelMode(QProcess::MergedChannels);
    engine.start(program_path("korvane"), {configuration});
    const bool ended = engine.waitForFinished(300000);
    const QString output = QString::fromUtf8(engine.readAll());
    return {ended && engine.exitStatus() == QProcess::NormalExit ? engine.exitCode() : -1, output};
}

}  // namespace

// A step of the session that may fail inside a helper: the session stops there.
#define SESSION_STEP(step)                      \
    do {                                        \
        step;                                   \
        if (QTest::currentTestFailed()) return; \
    } while (false)

class GuidedSessionTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir nights_;
    std::unique_ptr<main_wnd_UI> window_;

    template <class T>
    T* w(const QString& name) {
        return window_->widget<T>(name);
    }
    QString night(const QString& name) const { return nights_.filePath(name); }

    void click(const QString& button) {
        auto* widget = w<QAbstractButton>(button);
        QVERIFY2(widget->isVisible() && widget->isEnabled(), qPrintable(button));
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    void type(const QString& field, const QString& text) {
        auto* edit = w<QLineEdit>(field);
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    void choose(const QString& button, const QString& path) {
        korvane_test::FileChooserWatcher chooser(path);
        click(button);
        QVERIFY2(chooser.answered(), qPrintable(button));
    }
    void install(const QString& mode) {
        korvane_test::MessageBoxWatcher boxes(QMessageBox::Yes);
        w<QAction>("actionConfiguration_Standard_" + mode)->trigger();
        QCOMPARE(boxes.titles(), QStringList({"Remplacement de configuration", "Configuration"}));
    }
    // The geometry box of the panel, opened from its hover button, given the detector's limits.
    void set_limits(const QString& panel, const QString& xlimit) {
        w<HoverButton>("hover_geom_" + panel + "_btn")->showLinkedWidget();
        GEOM_box* box = window_->guided_panels->geom_box();
        QTRY_VERIFY(box->isVisible());
        auto* field = box->ui->findChild<QLineEdit*>("xlimit_text");
        QVERIFY(field != nullptr);
        field->selectAll();
        QTest::keyClicks(field, xlimit);
        korvane_test::save_screenshot(box, "guided_session_" + panel + "_geometry");
        box->close();
    }
    // The master-files box of the panel, opened from its hover button: the night's offset, dark
    // and flat series named and counted by its buttons, stored when the box is closed.
    void fill_masters(const QString& panel) {
        w<HoverButton>("hover_DOF_" + panel + "_btn")->showLinkedWidget();
        auto* box = window_->ui->findChild<DOF_box*>();
        QVERIFY(box != nullptr);
        QTRY_VERIFY(box->isVisible());
        for (const QString master : {"offset", "dark", "flat"}) {
            auto* name = box->findChild<QLineEdit*>(master + "_text");
            QVERIFY(name != nullptr);
            name->selectAll();
            QTest::keyClicks(name, master + "-");
            QTest::mouseClick(box->findChild<QPushButton*>("nb_" + master + "_btn"), Qt::LeftButton);
            QCOMPARE(box->findChild<QLineEdit*>(master + "_nb_text")->text(), QString("5"));
        }
        korvane_test::save_screenshot(box, "guided_session_" + panel + "_masters");
        box->close();
    }
    // The panel's Go button, and the run to its end; the console is saved as a screenshot too.
    void run(const QString& panel) {
        korvane_test::save_screenshot(window_->ui, "guided_session_" + panel + "_before");
        QSignalSpy ended(window_->runner, &Runner::run_ended);
        click(panel + "_go_btn");
        QVERIFY2(window_->runner->busy(), qPrintable(w<QTextEdit>("log_edit")->toPlainText()));
        QCOMPARE(w<QPushButton>(panel + "_go_btn")->styleSheet(), QString(Runner::go_running_style));
        QVERIFY(ended.wait(300000) || !ended.isEmpty());
        QCOMPARE(w<QPushButton>(panel + "_go_btn")->styleSheet(), QString(Runner::go_idle_style));
        QTest::qWait(300);
        korvane_test::save_screenshot(window_->ui, "guided_session_" + panel + "_after");
    }
    // The output file of the window's run against the command line's run of the same files.
    void same_as_command_line(const QString& configuration, const QString& output) {
        const QByteArray from_window = bytes_of(output);
        QVERIFY2(!from_window.isEmpty(), qPrintable(output));
        QVERIFY(QFile::remove(output));
        const auto [status, printed] = run_command_line(configuration);
        QVERIFY2(status == 0, qPrintable(printed));
        QVERIFY2(bytes_of(output) == from_window, qPrintable(output));
    }
    // A processing run of the night's target: its first profile shown in the spectrum tab, and the
    // same profile from the command line.
    void profile_in_spectrum_tab(const QString& night_name, const QString& configuration) {
        const QString profile = window_->state.racine_list.value(0);
        QVERIFY2(profile.startsWith(night(night_name + "/_vega_")), qPrintable(log()));
        QCOMPARE(w<QTabWidget>("tab_main")->currentWidget(), w<QWidget>("Spc_tab"));
        QCOMPARE(w<QLineEdit>("spc_file_line")->text(), profile);
        QVERIFY(w<PlotWidget>("profil_view")->graphCount() >= 1);
        same_as_command_line(configuration, profile);
    }
    void make_night(const QString& scenario, const QString& name) {
        QProcess simulator;
        simulator.start(QString(KORVANE_BIN_DIR) + "/korvane-sim", {scenario, night(name)});
        QVERIFY(simulator.waitForFinished(120000));
        QCOMPARE(simulator.exitCode(), 0);
    }
    QString log() { return w<QTextEdit>("log_edit")->toPlainText(); }
    void save_console(const QString& name) {
        QFile file(QDir(KORVANE_TEST_ARTIFACTS).filePath(name + ".txt"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(log().toUtf8());
    }

private slots:
    void initTestCase() {
        make_night("lr-star-a", "lr");
        make_night("hr-lamp", "hr");
        // The star's reference spectrum among the program's calibration data.
        QDir().mkpath(program_path("_calib"));
        QVERIFY(QFile::copy(night("lr/_calib/sim_a1v.fits"), program_path("_calib/sim_a1v.fits")));
        QVERIFY(QFile::copy(QString(KORVANE_BIN_DIR) + "/korvane", program_path("korvane")));
        QFile::setPermissions(program_path("korvane"), QFile::ReadOwner | QFile::ExeOwner);
        window_ = std::make_unique<main_wnd_UI>();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_->ui));
        window_->ui->activateWindow();
    }
    void cleanup() { save_console(QString("guided_session_console_") + QTest::currentTestFunction()); }
    void cleanupTestCase() { window_.reset(); }

    void lr_calibration_then_lr_processing() {
        QVERIFY(w<QRadioButton>("calib_lr_radio")->isChecked());
        SESSION_STEP(install("LR"));
        QCOMPARE(window_->guided_panels->current_page(), 0);

        SESSION_STEP(choose("open_dir_LRcalib_btn", night("lr")));
        for (const char* label : {"rep_LRcalib_lbl", "rep_LRproc_lbl", "rep_HRcalib_lbl", "rep_HRproc_lbl"})
            QCOMPARE(w<QLabel>(label)->text(), night("lr"));
        SESSION_STEP(choose("intf_open_files_LRcalib_btn", night("lr/vega-2.fits")));
        QCOMPARE(w<QLineEdit>("LRcalib_img_name_text")->text(), QString("vega-"));
        QCOMPARE(w<QLineEdit>("LRcalib_nb_img_text")->text(), QString("3"));
        QCOMPARE(w<QLineEdit>("LRcalib_obj_name_text")->text(), QString("Vega"));
        SESSION_STEP(fill_masters("LRcalib"));
        SESSION_STEP(type("LRcalib_proref_text", "sim_a1v"));
        SESSION_STEP(set_limits("LRcalib", "30, 1970"));
        SESSION_STEP(run("LRcalib"));
        const QStringList result = window_->state.racine_list;
        QCOMPARE(result.value(0), QString("results"));
        QVERIFY(
            w<QTextEdit>("LRcalib_results_text")->toPlainText().startsWith("Coefficients loi dispersion :"));
        const QString response = result.value(3);
        QCOMPARE(w<QLineEdit>("LRcalib_repname_text")->text(), QFileInfo(response).fileName());
        QCOMPARE(w<PlotWidget>("LRcalib_reponse_view")->graphCount(), 1);
        const QString coefficients = w<QLineEdit>("LRproc_coef_text")->text();
        QCOMPARE(coefficients.split(", ").size(), 3);
        QVERIFY(bytes_of(night("lr/obs_LR.yaml")).contains("- flat-\n- 5\n- dark-\n- 5\n- offset-\n- 5\n"));
        SESSION_STEP(same_as_command_line("conf_LR_calib", response));

        SESSION_STEP(click("LR_proc_btn"));
        QCOMPARE(window_->guided_panels->current_page(), 1);
        // The calibration's coefficients and response, not the file's empty ones.
        QCOMPARE(w<QLineEdit>("LRproc_coef_text")->text(), coefficients);
        QCOMPARE(w<QLineEdit>("LRproc_rep_text")->text(), QFileInfo(response).completeBaseName());
        QCOMPARE(w<QLineEdit>("LRproc_obj_name_text")->text(), QString("Vega"));
        SESSION_STEP(set_limits("LRproc", "300, 1700"));
        SESSION_STEP(run("LRproc"));
        SESSION_STEP(profile_in_spectrum_tab("lr", "conf_LR_processing"));
    }

    void hr_calibration_then_hr_processing() {
        SESSION_STEP(install("HR"));
        w<QTabWidget>("tab_main")->setCurrentIndex(0);
        SESSION_STEP(click("calib_hr_radio"));
        QCOMPARE(window_->guided_panels->current_page(), 2);

        SESSION_STEP(choose("open_dir_HRcalib_btn", night("hr")));
        SESSION_STEP(choose("intf_open_files_HRcalib_btn", night("hr/vega-1.fits")));
        QCOMPARE(w<QLineEdit>("HRcalib_img_name_text")->text(), QString("vega-"));
        SESSION_STEP(click("HRcalib_neon_ext_radio"));
        SESSION_STEP(choose("intf_open_calib_HRcalib_btn", night("hr/neon-1.fits")));
        QCOMPARE(w<QLineEdit>("HRcalib_calib_name_text")->text(), QString("neon-"));
        QCOMPARE(w<QLineEdit>("HRcalib_nb_calib_text")->text(), QString("2"));
        SESSION_STEP(fill_masters("HRcalib"));
        SESSION_STEP(set_limits("HRcalib", "270, 1530"));
        SESSION_STEP(run("HRcalib"));
        const QString calibration = window_->state.racine_list.value(0);
        QVERIFY2(calibration.startsWith(night("hr/_vega_")), qPrintable(log()));
        // Shown in its panel, the page unchanged.
        QCOMPARE(w<QTabWidget>("tab_main")->currentIndex(), 0);
        QCOMPARE(window_->guided_panels->current_page(), 2);
        QCOMPARE(w<PlotWidget>("HRcalib_profile_view")->graphCount(), 1);
        SESSION_STEP(same_as_command_line("conf_HR_calib", calibration));

        SESSION_STEP(click("HR_proc_btn"));
        QCOMPARE(window_->guided_panels->current_page(), 3);
        QCOMPARE(w<QLineEdit>("HRproc_obj_name_text")->text(), QString("Vega"));
        SESSION_STEP(click("HRproc_neon_ext_radio"));
        SESSION_STEP(choose("intf_open_calib_HRproc_btn", night("hr/neon-1.fits")));
        SESSION_STEP(set_limits("HRproc", "270, 1530"));
        SESSION_STEP(run("HRproc"));
        SESSION_STEP(profile_in_spectrum_tab("hr", "conf_HR_processing"));
    }
};

KORVANE_EDITOR_TEST_MAIN(GuidedSessionTest)
#include "guided_session_test.moc"
