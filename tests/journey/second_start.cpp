// The start after the first night's Exit: English, the advanced interface and the last files.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QUrl>
#include <QtTest>

#include "editor/shell/main_wnd_UI.h"
#include "tests/journey/journey.h"
#include "tests/journey/session.h"

namespace journey {
namespace {

// The help's A-star list: the shipped catalogue with its colour column turned into the visual
// extinction on the A-type rows.
void a_star_table(main_wnd_UI& window, const Places& places) {
    // The step begins after the previous step has closed, so its console baseline starts after
    // that step's lines.
    Step step(window, places.output, "07c_a_stars", "The help's A-star list with the extinction column");
    // Entry 4 of the help combo is the one that brings the star table up; the checks below verify
    // that.
    choose_entry(window.widget<QComboBox>("help_combo"), 4);
    auto* table = window.widget<QTableWidget>("help_stars_table");
    step.check(table->isVisible() && table->rowCount() > 100,
               QString("the A-star list is shown: %1 rows").arg(table->rowCount()));
    // Column 9 holds the value and column 10 the spectral type; a table with fewer columns gives
    // null items and fails the checks.
    const QTableWidgetItem* title = table->horizontalHeaderItem(9);
    step.check(title && title->text() == "E(B-V)", "its colour column is titled E(B-V)");
    int extinctions = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* type = table->item(row, 10);
        const QTableWidgetItem* value = table->item(row, 9);
        // A row counts only if its type starts with A and its value has exactly three decimals,
        // e.g. "0.123" or "-0.012"; "0.12" or an empty cell does not count.
        if (type && value && type->text().startsWith('A') &&
            QRegularExpression("^-?\\d+\\.\\d{3}$").match(value->text()).hasMatch())
            ++extinctions;
    }
    step.check(extinctions > 100,
               QString("%1 A-type rows show an extinction with three decimals").arg(extinctions));
    step.screenshot();
}

}  // namespace

// Every check here depends on what the first start's Exit stored: the language, the advanced
// interface, the configuration and its typed line, and the observation file.
void second_start(main_wnd_UI& window, const Places& places) {
    {
        // from_start is true, so the console lines printed while the window started are judged by
        // this step too.
        Step step(window, places.output, "07b_second_start",
                  "Started again: English, the advanced interface and the last configuration", true);
        // The braces close this step, running its destructor and writing its record line, before
        // the A-star step opens; otherwise the two records would be out of order.
        auto* tabs = window.widget<QTabWidget>("tab_main");
        step.check(window.widget<QPushButton>("lang_button")->text() == "En", "the language button shows En");
        const QString spectrum = tabs->tabText(tabs->indexOf(window.widget<QWidget>("Spc_tab")));
        step.check(spectrum == "Spectrum", "the tabs are in English: " + spectrum);
        // Besides the checked action, the advanced interface must also bring back the
        // configuration tab as the current tab.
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
    a_star_table(window, places);
    // Exit is the last action; start() in journey.cpp ends with status 3 if the window is still
    // running 15 s after the steps.
    click(window.widget<QPushButton>("Exit"));
}

}  // namespace journey
