// The first start on a fresh home: reference configuration installed, the HR night's
// configuration edited and run in the advanced interface, the image tab's automatic zones, a
// response built, a truncated image chosen by mistake, the language switched and Exit.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QUrl>
#include <QtTest>
#include <cmath>

#include "editor/shell/main_wnd_UI.h"
#include "editor/viewers/image_view.h"
#include "editor/viewers/plot_widget.h"
#include "tests/journey/journey.h"
#include "tests/journey/session.h"
#include "tests/support/shell_run.h"
#include "toolkit/fits_files.h"

namespace journey {

namespace {

// Returns an empty string when the file cannot be opened, so a check on its contents fails instead
// of throwing; the bytes are decoded as UTF-8.
QString read_text(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QTabWidget* tabs(main_wnd_UI& window) { return window.widget<QTabWidget>("tab_main"); }
// Compares widget pointers: true only when the main tab widget's current page is the widget of
// that object name.
bool on_page(main_wnd_UI& window, const char* page) {
    return tabs(window)->currentWidget() == window.widget<QWidget>(page);
}

// The number of points of the plot's largest graph, and its first and last wavelengths.
int graph_points(PlotWidget* plot, double* first = nullptr, double* last = nullptr) {
    // Only a strictly larger graph replaces the running one, so with no graphs the result is 0 and
    // first and last stay untouched. Example: graphs of 50 and 200 points give 200, with the keys
    // of the second.
    int most = 0;
    for (int i = 0; i < plot->graphCount(); ++i) {
        const auto data = plot->graph(i)->data();
        // Because most starts at 0, empty graphs are skipped here too, so constBegin is never read
        // on empty data.
        if (data->size() <= most) continue;
        most = data->size();
        if (first) *first = data->constBegin()->key;
        if (last) *last = (data->constEnd() - 1)->key;
    }
    return most;
}

// The samples with the header's CRVAL1 (first wavelength) and CDELT1 (step); both are 0 when the
// header lacks them.
struct Profile {
    std::vector<double> values;
    double crval1 = 0;
    double cdelt1 = 0;
};
Profile read_profile(const QString& path) {
    // Any std::exception from loading gives an empty Profile, so callers test values rather than
    // catch.
    try {
        auto [values, header] = korvane_util::load_spec_fits(path.toStdString());
        return {values, header.get_real("CRVAL1").value_or(0), header.get_real("CDELT1").value_or(0)};
    } catch (const std::exception&) {
        return {};
    }
}

void install_reference(main_wnd_UI& window, const Places& places) {
    // Before the menu is used, these checks pin down what a fresh home shows: French labels, the
    // guided interface, LR mode and no ini file.
    Step step(window, places.output, "01_first_start", "First start on a fresh home, HR reference installed",
              true);
    step.check(window.widget<QPushButton>("lang_button")->text() == "Fr", "the language button shows Fr");
    step.check(tabs(window)->tabText(tabs(window)->indexOf(window.widget<QWidget>("Spc_tab"))) == "Spectre",
               "the tabs are in French");
    step.check(window.widget<QAction>("actionStandard")->isChecked() && on_page(window, "intf_tab"),
               "the guided interface is shown");
    step.check(window.widget<QRadioButton>("calib_lr_radio")->isChecked(), "LR mode is chosen");
    step.check(!QFile::exists(places.program() + "/korvane_ini.yaml"), "there is no ini file yet");
    step.screenshot();

    BoxSeen question, done;
    // The two handlers answer the replacement question with Yes and the confirmation with Ok, and
    // record each box's text in question and done.
    with_dialogs([&] { click_action(window, window.widget<QAction>("actionConfiguration_Standard_HR")); },
                 {press(step, question, QMessageBox::Yes), press(step, done, QMessageBox::Ok)});
    step.check(question.opened && question.text.contains("Installer la configuration HR"),
               "the menu asks before replacing: " + question.text);
    step.check(done.text == "Configuration HR installée.", "the installation is confirmed: " + done.text);
    // Both reference files must land in the configurations directory; later steps list and run
    // them.
    for (const char* name : {"conf_HR_calib.yaml", "conf_HR_processing.yaml"}) {
        step.check(QFile::exists(places.configurations() + "/" + name), QString(name) + " is installed");
    }
}

}  // namespace

void compare_with_command_line(Step& step, const Places& places, const QString& configuration,
                               const QString& profile) {
    // The window's profile is read, then deleted, so the second read can only see what the
    // command-line engine writes, not a leftover file.
    const Profile window_profile = read_profile(profile);
    QFile::remove(profile);
    const korvane_test::ProgramRun cli =
        korvane_test::run_shell("cd '" + places.program().toStdString() +
                                "' && '" KORVANE_BIN_DIR "/korvane' " + configuration.toStdString());
    step.check(cli.status == 0, "the command-line engine runs " + configuration);
    const Profile cli_profile = read_profile(profile);
    // Equality is exact, sample by sample and for both header values; the non-empty test keeps two
    // failed reads from counting as a match.
    step.check(!window_profile.values.empty() && window_profile.values == cli_profile.values &&
                   window_profile.crval1 == cli_profile.crval1 && window_profile.cdelt1 == cli_profile.cdelt1,
               "the profile matches the command-line engine's sample for sample");
}

namespace {

void advanced_run(main_wnd_UI& window, const Places& places) {
    Step step(window, places.output, "03_advanced_run",
              "Advanced interface: crop_wave changed in the text, saved, Run, gallery, profile opened");
    // Switching to the advanced interface should bring up the configuration page; the wait lets
    // the window settle first.
    click_action(window, window.widget<QAction>("actionAdvanced"));
    QTest::qWait(300);
    step.check(on_page(window, "conf_tab"), "the configuration page is shown");
    auto* list = window.widget<QListWidget>("conf_list");
    QListWidgetItem* item = item_named(list, Places::hr_configuration() + ".yaml");
    // Later steps edit this configuration, so the step stops here without it.
    if (!step.check(item != nullptr, "the night's configuration is in the list")) return;
    click_item(list, item);
    auto* text = window.widget<QTextEdit>("conf_texte");
    step.check(window.widget<QLineEdit>("conf_filename_text")->text() == Places::hr_configuration() &&
                   text->toPlainText().contains("working_path"),
               "a click on it shows its text");

    // Refresh must pick up the files that install_reference put on disk.
    click(window.widget<QPushButton>("conf_refresh_btn"));
    step.check(item_named(list, "conf_HR_processing.yaml") != nullptr,
               "Refresh lists the reference configurations installed from the menu");

    choose_tab(tabs(window), window.widget<QWidget>("obs_tab"));
    step.check(choose_file(
                   step, [&] { click(window.widget<QPushButton>("obs_set_dir")); }, places.hr_night()),
               "the night's directory is chosen");
    auto* observations = window.widget<QListWidget>("obs_list");
    QListWidgetItem* object = item_named(observations, "object.yaml");
    if (!step.check(object != nullptr, "its observation file is listed")) return;
    click_item(observations, object);
    step.check(window.widget<QLineEdit>("nom_objet_text")->text() == "Vega" &&
                   window.widget<QLineEdit>("nom_image_text")->text() == "vega-",
               "a click on it fills the form");
    step.screenshot("observations");
    choose_tab(tabs(window), window.widget<QWidget>("conf_tab"));

    click(text);
    // Ctrl+End goes to the end of the text and Return opens a new line, so the typed key stands on
    // its own line, which the check below looks for with a leading newline.
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, "crop_wave: [6530, 6680]");
    click(window.widget<QPushButton>("conf_save_btn"));
    // Read from disk, not from the editor, so the check proves that Save wrote the file.
    const QString saved = read_text(places.configurations() + "/" + Places::hr_configuration() + ".yaml");
    step.check(saved.contains("\ncrop_wave: [6530, 6680]"), "Save writes the typed line into the file");

    click(window.widget<QPushButton>("run_korvane_btn"));
    auto* gallery = window.widget<QListWidget>("img_list_view");
    // The run may take up to 120000 ms (two minutes); success means the gallery page with exactly
    // one icon.
    const bool shown =
        wait_for([&] { return on_page(window, "galerie_tab") && gallery->count() == 1; }, 120000);
    step.check(shown, "the run ends on the gallery with one icon");
    step.check(step.new_console_lines().contains("End of the processing."),
               "the console shows the engine's end");
    // Without the gallery there is nothing to open, so the remaining checks are skipped.
    if (!shown) return;
    step.check(!gallery->item(0)->icon().isNull(), "the icon holds the plot");
    step.screenshot("gallery");

    double first = 0, last = 0;
    double_click_item(gallery, gallery->item(0));
    auto* plot = window.widget<PlotWidget>("profil_view");
    // Waits until the spectrum tab is shown and a graph holds more than 100 points.
    const bool opened =
        wait_for([&] { return on_page(window, "Spc_tab") && graph_points(plot) > 100; }, 5000);
    step.check(opened, "a double-click opens the profile in the spectrum tab");
    // A second call, now filling first and last from the largest graph.
    graph_points(plot, &first, &last);
    // The crop keeps the samples from the one nearest each end, the last one excluded.
    step.check(first > 6529.8 && last < 6680 && last - first > 140,
               QString("the profile runs within crop_wave (%1 to %2 A)").arg(first).arg(last));
    const QString profile = window.widget<QLineEdit>("spc_file_line")->text();
    step.check(QFileInfo(profile).absolutePath() == QDir(places.hr_night()).absolutePath(),
               "the profile is in the night's directory: " + profile);
    step.screenshot();
    // Runs last, since it deletes and rewrites the profile file.
    compare_with_command_line(step, places, Places::hr_configuration(), profile);
}

void image_zones(main_wnd_UI& window, const Places& places) {
    Step step(window, places.output, "04_image_zones",
              "Image tab: a target image opened, automatic zones written into the configuration");
    choose_tab(tabs(window), window.widget<QWidget>("img_tab"));
    const QString image = places.hr_night() + "/vega-1.fits";
    step.check(choose_file(
                   step, [&] { click(window.widget<QPushButton>("img_open_button")); }, image),
               "the file chooser takes the image's name");
    auto* view = window.widget<ImageView>("image_view");
    step.check(wait_for([&] { return view->image() != nullptr; }, 5000), "the image is shown");
    step.check(window.widget<QLineEdit>("img_file_text")->text() == image, "its name is above it");

    // The automatic zones are computed, given 500 ms, then written into the configuration text
    // that advanced_run left open.
    click(window.widget<QPushButton>("bin_auto_btn"));
    QTest::qWait(500);
    click(window.widget<QPushButton>("update_bin_conf_btn"));
    const QString text = window.widget<QTextEdit>("conf_texte")->toPlainText();
    // MultilineOption lets ^ and $ match whole lines: bin_size takes one integer, sky four
    // integers separated by commas without spaces.
    const QRegularExpressionMatch bin =
        QRegularExpression("^bin_size: \\d+$", QRegularExpression::MultilineOption).match(text);
    const QRegularExpressionMatch sky =
        QRegularExpression("^sky: \\[\\d+,\\d+,\\d+,\\d+\\]$", QRegularExpression::MultilineOption)
            .match(text);
    step.check(bin.hasMatch(), "the configuration text has the bin_size line: " + bin.captured());
    step.check(sky.hasMatch(), "the configuration text has the sky line: " + sky.captured());
    // Only the engine's exit status is checked, after the zones are saved to the configuration.
    click(window.widget<QPushButton>("conf_save_btn"));
    const korvane_test::ProgramRun cli = korvane_test::run_shell("cd '" + places.program().toStdString() +
                                                                 "' && '" KORVANE_BIN_DIR "/korvane' " +
                                                                 Places::hr_configuration().toStdString());
    step.check(cli.status == 0, "the command-line engine runs the configuration with these zones");
    step.screenshot();
}

void response(main_wnd_UI& window, const Places& places) {
    Step step(window, places.output, "05_response",
              "Response tab: a smoothed response from the LR star's profile and its reference, saved");
    choose_tab(tabs(window), window.widget<QWidget>("tab_rep"));
    step.check(
        choose_file(
            step, [&] { click(window.widget<QPushButton>("rep_obj_filename_btn")); }, places.lr_profile()),
        "the star's profile is chosen");
    step.check(
        choose_file(
            step, [&] { click(window.widget<QPushButton>("rep_ref_filename_btn")); }, places.lr_reference()),
        "its reference is chosen");
    // The response is validated before it is smoothed.
    click(window.widget<QPushButton>("rep_valide_btn"));
    click(window.widget<QPushButton>("rep_blur_btn"));
    auto* plot = window.widget<PlotWidget>("rep_profil_view");
    int response_graph = -1;
    // Looks for the graph named "Reponse"; the last match wins and -1 means none was drawn.
    for (int i = 0; i < plot->graphCount(); ++i) {
        if (plot->graph(i)->name() == "Reponse") response_graph = i;
    }
    step.check(response_graph >= 0 && plot->graph(response_graph)->data()->size() > 100,
               "the response is drawn");
    const QString name = window.widget<QLineEdit>("rep_repname_text")->text();
    step.check(!name.isEmpty(), "a response name is proposed: " + name);
    click(window.widget<QPushButton>("rep_save_btn"));
    // The saved response is expected beside the LR profile, under the proposed name with .fits.
    const QString file = QFileInfo(places.lr_profile()).absolutePath() + "/" + name + ".fits";
    const Profile saved = read_profile(file);
    // More than 100 samples, none NaN or infinite.
    step.check(saved.values.size() > 100 && std::all_of(saved.values.begin(), saved.values.end(),
                                                        [](double v) { return std::isfinite(v); }),
               "the response is saved beside the profile: " + file);
    step.screenshot();
}

void truncated_image(main_wnd_UI& window, const Places& places) {
    Step step(window, places.output, "06_truncated_image",
              "A truncated FITS file chosen by mistake, then the right one");
    choose_tab(tabs(window), window.widget<QWidget>("img_tab"));
    step.expect_console(places.truncated_image());
    BoxSeen box;
    bool typed = false;
    const auto open = [&] { click(window.widget<QPushButton>("img_open_button")); };
    // The file chooser gets the truncated file's path typed in, then the error box is answered
    // with Ok.
    with_dialogs(open, {type_file(step, places.truncated_image(), typed), press(step, box, QMessageBox::Ok)});
    step.check(box.opened && box.text.contains(places.truncated_image()),
               "a message names the truncated file: " + box.text);
    // The window must still be up after the failed load.
    step.check(window.ui->isVisible(), "the window goes on");
    const QString image = places.hr_night() + "/vega-2.fits";
    // The same open action is reused, so the chooser now gets the right file.
    step.check(choose_file(step, open, image), "the next choice is taken");
    // Waits for the name field to update, then requires the view to hold an image.
    step.check(wait_for([&] { return window.widget<QLineEdit>("img_file_text")->text() == image; }, 5000) &&
                   window.widget<ImageView>("image_view")->image() != nullptr,
               "the right image is shown");
    step.screenshot();
}

void language_and_exit(main_wnd_UI& window, const Places& places) {
    Step step(window, places.output, "07a_language_exit", "Language switched to English, Exit");
    // Clicks the language button and answers its box with Ok, keeping the box's text.
    const BoxSeen box = answer_box(
        step, [&] { click(window.widget<QPushButton>("lang_button")); }, QMessageBox::Ok);
    step.check(box.text == "Restart application to change language", "the box says: " + box.text);
    // The button shows the new language at once, although the rest of the window keeps the old
    // one.
    step.check(window.widget<QPushButton>("lang_button")->text() == "En", "the button shows En");
    // The window keeps its language until the next start, and so does its help.
    open_manual(window, step, "manuel_ref_param.html");
    // Exit closes the window, so this must stay the last step of the journey.
    click(window.widget<QPushButton>("Exit"));
}

}  // namespace

// The order matters: install_reference puts in the reference files that guided_hr_processing runs
// and Refresh lists, guided_hr fills the target that guided_hr_processing takes over, advanced_run
// leaves open the configuration text that image_zones writes into, and language_and_exit ends with
// Exit.
void first_start(main_wnd_UI& window, const Places& places) {
    install_reference(window, places);
    guided_hr(window, places);
    guided_hr_processing(window, places);
    advanced_run(window, places);
    image_zones(window, places);
    response(window, places);
    truncated_image(window, places);
    language_and_exit(window, places);
}

}  // namespace journey
