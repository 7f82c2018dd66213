// The guided HR panels on the HR lamp night: the working directory, the first target image and
// the external lamp chosen with the file chooser, the master files typed into their box, HR
// calibration run, then HR processing; the profile in the spectrum tab, the telluric check, its
// shift applied and the profile saved.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest>
#include <cmath>

#include "editor/boxes/box_base.h"
#include "editor/boxes/hover_button.h"
#include "editor/shell/main_wnd_UI.h"
#include "editor/viewers/plot_widget.h"
#include "tests/journey/journey.h"
#include "tests/journey/session.h"

namespace journey {

namespace {

// The box that the hover button opened, pinned by its click.
BoxBase* open_box(main_wnd_UI& window, const char* button) {
    // Clicks the hover button, waits 300 ms and returns the first visible top-level BoxBase, or
    // nullptr if none is shown; callers close each box, so the next search does not find it again.
    auto* hover = window.widget<HoverButton>(button);
    click(hover);
    QTest::qWait(300);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<BoxBase*>(top); box != nullptr && box->isVisible()) return box;
    }
    return nullptr;
}

void fill(BoxBase* box, const char* field, const QString& text) {
    // A field that is not found is skipped without notice; only the later checks or the run reveal
    // it.
    if (auto* edit = box->findChild<QLineEdit*>(field)) type_line(edit, text);
}

int most_points(PlotWidget* plot) {
    // Size of the largest graph, 0 when the plot has none.
    int most = 0;
    for (int i = 0; i < plot->graphCount(); ++i) most = std::max(most, plot->graph(i)->data()->size());
    return most;
}

bool panel_run(main_wnd_UI& window, const char* go) {
    auto* button = window.widget<QPushButton>(go);
    // Only console lines written after the click are searched, so an end message from an earlier
    // run cannot end the wait.
    const int before = int(console_lines(window).size());
    click(button);
    // Either end message counts; the wait gives up after 120000 ms.
    return wait_for(
        [&] {
            const QStringList lines = console_lines(window).mid(before);
            return lines.contains("End of the processing.") || lines.contains("End.");
        },
        120000);
}

}  // namespace

void guided_hr(main_wnd_UI& window, const Places& places) {
    Step step(window, places.output, "02_guided_hr",
              "Guided HR calibration: directory, target, external lamp, master files, Go");
    // Choosing HR mode should switch the stacked panels to index 2.
    click(window.widget<QRadioButton>("calib_hr_radio"));
    auto* stack = window.widget<QStackedWidget>("interface_stacked");
    step.check(stack->currentIndex() == 2, "HR mode shows the HR calibration panel");
    step.check(
        choose_file(
            step, [&] { click(window.widget<QPushButton>("open_dir_HRcalib_btn")); }, places.hr_night()),
        "the night's directory is chosen");
    // Choosing the first image should fill in the series name and its count of 3 images.
    step.check(choose_file(
                   step, [&] { click(window.widget<QPushButton>("intf_open_files_HRcalib_btn")); },
                   places.hr_night() + "/vega-1.fits"),
               "the first target image is chosen");
    step.check(
        window.widget<QLineEdit>("HRcalib_img_name_text")->text() == "vega-" &&
            window.widget<QLineEdit>("HRcalib_nb_img_text")->text() == "3",
        "the series and its count fill in: " + window.widget<QLineEdit>("HRcalib_img_name_text")->text() +
            " " + window.widget<QLineEdit>("HRcalib_nb_img_text")->text());
    // The external-lamp radio comes first, so the file chooser below sets the lamp.
    click(window.widget<QRadioButton>("HRcalib_neon_ext_radio"));
    step.check(choose_file(
                   step, [&] { click(window.widget<QPushButton>("intf_open_calib_HRcalib_btn")); },
                   places.hr_night() + "/neon-1.fits"),
               "the external lamp is chosen");
    step.check(window.widget<QLineEdit>("HRcalib_calib_name_text")->text() == "neon-",
               "the lamp series fills in: " + window.widget<QLineEdit>("HRcalib_calib_name_text")->text());
    BoxBase* masters = open_box(window, "hover_DOF_HRcalib_btn");
    if (!step.check(masters != nullptr, "the master-files box opens")) return;
    // Each master type gets a name prefix and a count of 5 frames.
    fill(masters, "offset_text", "offset-");
    fill(masters, "offset_nb_text", "5");
    fill(masters, "dark_text", "dark-");
    fill(masters, "dark_nb_text", "5");
    fill(masters, "flat_text", "flat-");
    fill(masters, "flat_nb_text", "5");
    step.screenshot("masters");
    // Closed before the next box opens, so open_box cannot return this one again.
    masters->close();
    // The reference configuration's detector is wider than the night's: the limits of its lines.
    BoxBase* geometry = open_box(window, "hover_geom_HRcalib_btn");
    if (!step.check(geometry != nullptr, "the geometry box opens")) return;
    fill(geometry, "xlimit_text", "270, 1530");
    step.screenshot("geometry");
    geometry->close();
    // Runs the calibration and waits for its end in the console.
    step.check(panel_run(window, "HRcalib_go_btn"), "HR calibration runs to its end");
    step.check(
        stack->currentIndex() == 2 && most_points(window.widget<PlotWidget>("HRcalib_profile_view")) > 100,
        "its profile is drawn in the calibration panel");
    step.screenshot("calibration");
}

void guided_hr_processing(main_wnd_UI& window, const Places& places) {
    Step step(window, places.output, "02b_guided_hr_processing",
              "HR processing: the profile in the spectrum tab, the telluric check, its shift applied, saved");
    // The processing panel, index 3, takes the target name from the calibration, so guided_hr must
    // have run before.
    click(window.widget<QPushButton>("HR_proc_btn"));
    auto* stack = window.widget<QStackedWidget>("interface_stacked");
    step.check(stack->currentIndex() == 3, "the HR processing panel is shown");
    step.check(window.widget<QLineEdit>("HRproc_img_name_text")->text() == "vega-",
               "it takes the target of the calibration: " +
                   window.widget<QLineEdit>("HRproc_img_name_text")->text());
    // The reference processing expects lateral lamp bands; the night has an external lamp.
    click(window.widget<QRadioButton>("HRproc_neon_ext_radio"));
    step.check(choose_file(
                   step, [&] { click(window.widget<QPushButton>("intf_open_calib_HRproc_btn")); },
                   places.hr_night() + "/neon-1.fits"),
               "the external lamp is chosen");
    // The processing panel has its own geometry box, so the limits are typed again.
    BoxBase* geometry = open_box(window, "hover_geom_HRproc_btn");
    if (!step.check(geometry != nullptr, "the geometry box opens")) return;
    fill(geometry, "xlimit_text", "270, 1530");
    geometry->close();
    step.check(panel_run(window, "HRproc_go_btn"), "HR processing runs to its end");
    auto* plot = window.widget<PlotWidget>("profil_view");
    auto* tabs = window.widget<QTabWidget>("tab_main");
    step.check(wait_for(
                   [&] {
                       return tabs->currentWidget() == window.widget<QWidget>("Spc_tab") &&
                              most_points(plot) > 100;
                   },
                   5000),
               "the profile appears in the spectrum tab");
    step.screenshot("profile");
    // The comparison deletes the profile file and lets the command-line engine write it again
    // before the telluric check.
    compare_with_command_line(step, places, "conf_HR_processing",
                              window.widget<QLineEdit>("spc_file_line")->text());
    click(window.widget<QPushButton>("check_atm_btn"));
    const QString shift = window.widget<QLineEdit>("spc_shift_text")->text();
    bool number = false;
    // The ok flag is true only when the whole field reads as a number.
    shift.toDouble(&number);
    step.check(number, "the telluric check proposes a shift: " + shift);
    click(window.widget<QPushButton>("spc_shift_apply_btn"));
    const QString after = window.widget<QLineEdit>("spc_shift_text")->text();
    // The field holds the accumulated shift: the check after the shift measures what is left.
    const double left = after.toDouble() - shift.toDouble();
    // Example: a proposed shift of 0.120 and a field of 0.125 after applying leave 0.005, which is
    // below 0.120, so the check passes.
    step.check(std::abs(left) < std::abs(shift.toDouble()),
               QString("applied, the shift leaves less to the next check: %1 A").arg(left, 0, 'f', 4));
    step.screenshot("telluric");
    const QString saved = places.hr_night() + "/vega_checked.fits";
    // Saving goes through the file chooser; the check also requires the file to exist on disk.
    step.check(choose_file(
                   step, [&] { click(window.widget<QPushButton>("save_spc_btn")); }, saved) &&
                   QFile::exists(saved),
               "the profile is saved: " + saved);
}

}  // namespace journey
