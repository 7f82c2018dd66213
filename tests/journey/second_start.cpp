// The start after the first night's Exit: English, the advanced interface and the last files.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QUrl>
#include <QtTest>

#include "editor/shell/main_wnd_UI.h"
#include "tests/journey/journey.h"
#include "tests/journey/session.h"

namespace journey {

void second_start(main_wnd_UI& window, const Places& places) {
    {
        Step step(window, places.output, "07b_second_start",
                  "Started again: English, the advanced interface and the last configuration", true);
        auto* tabs = window.widget<QTabWidget>("tab_main");
        step.check(window.widget<QPushButton>("lang_button")->text() == "En", "the language button shows En");
        const QString spectrum = tabs->tabText(tabs->indexOf(window.widget<QWidget>("Spc_tab")));
        step.check(spectrum == "Spectrum", "the tabs are in English: " + spectrum);
        step.check(window.widget<QAction>("actionAdvanced")->isChecked() &&
                       tabs->currentWidget() == window.widget<QWidget>("conf_tab"),
                   "the advanced interface comes back");
        step.check(
            window.widget<QLineEdit>("conf_filename_text")->text() == Places::hr_configuration(),
            "the last configuration is shown: " + window.widget<QLineEdit>("conf_filename_text")->text());
        step.check(window.widget<QTextEdit>("conf_texte")->toPlainText().contains("crop_wave: [6530, 6680]"),
                   "with the line typed in the first night");
        step.check(
            window.widget<QLineEdit>("obs_filename_text")->text() == "object",
            "the last observation file comes back: " + window.widget<QLineEdit>("obs_filename_text")->text());
        step.screenshot();
        open_manual(window, step, "manuel_ref_param_EN.html");
    }
    click(window.widget<QPushButton>("Exit"));
}

}  // namespace journey
