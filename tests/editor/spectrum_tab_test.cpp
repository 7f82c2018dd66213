// The spectrum tab on small FITS profiles written by the test: curves, colours, titles, clicks and
// marked points, export, the checks drawn on the plot and the editing operations.
#include "editor/viewers/spectrum_tab.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

#include "editor/boxes/form_loader.h"
#include "editor/common/editor_state.h"
#include "editor/common/form_widget.h"
#include "editor/common/paths.h"
#include "editor/viewers/header_table.h"
#include "editor/viewers/plot_widget.h"
#include "editor/viewers/spectrum_title.h"
#include "tests/support/capture.h"
#include "tests/support/editor_test_main.h"
#include "tests/support/screenshot.h"
#include "toolkit/dispersion.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"
#include "toolkit/image.h"
#include "toolkit/spectrum_checks.h"
#include "toolkit/telluric_lines.h"

using korvane_util::FitsHeader;
using korvane_util::kWaterVapourLines;
using korvane_util::spectrum_checks::kBalmerLinesMeasured;

namespace {
// One header keyword and its value, set on top of the minimal profile header.
struct Card {
    const char* key;
    korvane_util::FitsValue value;
};

// Builds the minimal 1D header from the sample count, CRVAL1 and CDELT1, then sets each card in
// turn, so a card can replace a minimal one.
FitsHeader profile_header(std::size_t samples, double crval1, double cdelt1, const std::vector<Card>& cards) {
    FitsHeader header = korvane_util::minimal_profile_header(samples, crval1, cdelt1);
    for (const Card& card : cards) header.set(card.key, card.value);
    return header;
}

// EXPTIME 300.7 appears as "300s" in the title; DATE-OBS at 21:36 gives day 15.900.
const std::vector<Card> vega_cards = {{"OBJNAME", std::string("Vega")},
                                      {"DATE-OBS", std::string("2024-03-15T21:36:00.000")},
                                      {"BSS_INST", std::string("SLIT2400")},
                                      {"EXPTIME", 300.7},
                                      {"OBSERVER", std::string("Moi")}};

// A profile from 6500 to 6700 A at 0.1 A with the telluric lines at catalogue - offset.
std::vector<double> telluric_profile(double offset, double level = 1.0) {
    // Gives 2001 samples from 6500 to 6700 Å. The Gaussian variance 0.0625 means sigma 0.25, and
    // the lines sit at catalogue minus offset, so a telluric check should measure about offset.
    std::vector<double> values;
    for (int i = 0; i < 2001; ++i) {
        const double w = 6500 + 0.1 * i;
        double value = level;
        for (double theo : kWaterVapourLines)
            value -= 0.4 * std::exp(-std::pow(w - (theo - offset), 2) / (2 * 0.0625));
        values.push_back(value);
    }
    return values;
}

// Closes every modal box that opens, keeping its title and text.
struct ModalBoxes {
    QStringList seen;
    QTimer timer;
    ModalBoxes() {
        // Every 20 ms the active modal widget is polled; only a QMessageBox is recorded, as
        // "title: text", and closed. The watcher must exist before the call that opens a box,
        // since the box's loop blocks the test until it closes.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen << box->windowTitle() + ": " + box->text();
                box->close();
            }
        });
        timer.start(20);
    }
};

// Members are initialised in declaration order: room needs form and state, and plot looks up
// profil_view on form, so both must come after form.
struct Tab {
    QTemporaryDir directory;
    std::unique_ptr<QMainWindow> form{qobject_cast<QMainWindow*>(load_form(resource_path("editor_6.ui")))};
    EditorState state;
    SpectrumTab room{form.get(), state};
    PlotWidget* plot = widget<PlotWidget>("profil_view");

    Tab() {
        form->show();
        widget<QDockWidget>("dock_console")->show();
        form->resize(1400, 900);
        widget<QTabWidget>("tab_main")->setCurrentWidget(widget<QWidget>("Spc_tab"));
        // Waiting for the window to be exposed makes the axes' pixel coordinates valid before any
        // click.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    template <class T>
    T* widget(const char* name) {
        return form_widget<T>(form.get(), name);
    }
    // Writes a 1D FITS profile into the temporary directory and returns its path for plot_file.
    QString write(const QString& name, const std::vector<double>& values, double crval1, double cdelt1,
                  const std::vector<Card>& cards = vega_cards) {
        const QString path = directory.filePath(name + ".fits");
        korvane_util::save_spec_fits(path.toStdString(), values,
                                     profile_header(values.size(), crval1, cdelt1, cards));
        return path;
    }
    void plot_file(const QString& path) {
        widget<QLineEdit>("spc_file_line")->setText(path);
        room.spc_display_clicked();
        // Replotting applies the new ranges, so a later coordToPixel in click uses them.
        plot->replot();
    }
    QString text(const char* name) { return widget<QLineEdit>(name)->text(); }
    QCPGraph* curve(int n) {  // the n-th curve plotted (graph 0 holds the point markers)
        // Graph 0 holds the point markers, so the n-th curve is graph n + 1.
        return plot->graph(n + 1);
    }
    void click(double x, double y, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Plot coordinates are turned into pixels through the current axis ranges and rounded to
        // the nearest pixel.
        const QPoint at(qRound(plot->xAxis->coordToPixel(x)), qRound(plot->yAxis->coordToPixel(y)));
        QTest::mouseClick(plot, Qt::LeftButton, modifiers, at);
    }
};

bool legend_bold(QCPLegend* legend, int i) {
    return static_cast<QCPPlottableLegendItem*>(legend->item(i))->font().bold();
}

std::vector<double> flat(std::size_t n, double level) { return std::vector<double>(n, level); }
}  // namespace

class SpectrumTabTest : public QObject {
    Q_OBJECT
private slots:
    void title_from_the_header_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("exptime2");
        QTest::addColumn<QString>("title");
        // 21:36 is 0.9 of a day, hence 15.900; 06:00 gives 5.250. EXPTIME 300.7 is shown as 300s,
        // and EXPTIME2 replaces it as written. A date without fractional seconds gives an empty
        // title, while a single fractional digit is accepted.
        QTest::newRow("EXPTIME 300.7") << "2024-03-15T21:36:00.000"
                                       << ""
                                       << "Vega - 15.900/03/2024 - SLIT2400 - 300s";
        QTest::newRow("EXPTIME2 as written") << "2024-03-05T06:00:00.000"
                                             << "10x60s"
                                             << "Vega - 5.250/03/2024 - SLIT2400 - 10x60s";
        QTest::newRow("no fractional seconds") << "2024-03-05T06:00:00"
                                               << ""
                                               << "";
        QTest::newRow("microseconds") << "2024-03-05T06:00:00.5"
                                      << ""
                                      << "Vega - 5.250/03/2024 - SLIT2400 - 300s";
    }
    void title_from_the_header() {
        QFETCH(QString, date);
        QFETCH(QString, exptime2);
        QFETCH(QString, title);
        FitsHeader header = profile_header(10, 6500, 0.1, vega_cards);
        header.set("DATE-OBS", date.toStdString());
        if (!exptime2.isEmpty()) header.set("EXPTIME2", exptime2.toStdString());
        QCOMPARE(spc_title_text(header), title);
        // Without BSS_INST no title is built at all.
        header.remove("BSS_INST");
        QCOMPARE(spc_title_text(header), QString());
    }

    // The one value formatting of the image and spectrum header tables.
    void card_values_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        // A logical shows as True, a whole real keeps ".0", 1e-5 shows as 1e-05, text loses its
        // FITS quotes and a comment card shows its comment.
        QTest::newRow("logical") << "SIMPLE"
                                 << "True";
        QTest::newRow("integer") << "NAXIS1"
                                 << "12";
        QTest::newRow("whole real") << "CRVAL1"
                                    << "6500.0";
        QTest::newRow("real") << "EXPTIME"
                              << "300.7";
        QTest::newRow("small real") << "SMALL"
                                    << "1e-05";
        QTest::newRow("text, no quotes") << "OBJNAME"
                                         << "Vega";
        QTest::newRow("comment card") << "COMMENT"
                                      << "written by the test";
    }
    void card_values() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        FitsHeader header = profile_header(12, 6500, 0.1, vega_cards);
        header.set("SMALL", 1e-5);
        header.append({"COMMENT", std::monostate{}, "written by the test", ""});
        // The header goes through a real file so the formatting is checked on cards as they are
        // loaded.
        const QString path = QDir(QDir::tempPath()).filePath("card_values.fits");
        korvane_util::save_spec_fits(path.toStdString(), flat(12, 1.0), header);
        const FitsHeader read = korvane_util::load_fits_header(path.toStdString());
        QFile::remove(path);
        const korvane_util::FitsCard* card = read.find(key.toStdString());
        QVERIFY(card != nullptr);
        QCOMPARE(card_value_text(*card), text);
    }

    void curves_cycle_six_colours_and_share_names() {
        Tab tab;
        const QString path = tab.write("vega", flat(200, 1.0), 6500, 1.0);
        // The same file is plotted seven times, with the current name cleared between plots,
        // giving seven curves that share the name vega.
        for (int i = 0; i < 7; ++i) {
            tab.plot_file(path);
            tab.room.curr_spc_name.clear();
        }
        // The colours cycle through six, so the seventh curve is blue again.
        const QStringList colours = {"blue",       "red",       "seagreen", "orangered",
                                     "blueviolet", "chocolate", "blue"};
        for (int i = 0; i < 7; ++i) QCOMPARE(tab.curve(i)->pen().color(), QColor(colours[i]));
        // QTRY_COMPARE polls until the active curve's pen reaches width 1.5.
        QTRY_COMPARE(tab.curve(0)->pen().widthF(), 1.5);
        QCOMPARE(tab.plot->legend->itemCount(), 7);
        QCOMPARE(tab.plot->yAxis->label(), QString("Relative Intensity"));
        QCOMPARE(tab.plot->xAxis->label(), QString("Wavelength in Angströms"));
        QCOMPARE(tab.text("titre_graph_text"), QString("Vega - 15.900/03/2024 - SLIT2400 - 300s"));
        // The header table: every card but the last.
        const FitsHeader header = korvane_util::load_fits_header(path.toStdString());
        auto* table = tab.widget<QTableWidget>("header_table");
        // The table has one row fewer than the header has cards.
        QCOMPARE(table->rowCount(), int(header.cards().size()) - 1);
        QCOMPARE(table->item(0, 0)->text(), QString("SIMPLE"));
        // Only the newest entry is bold at plotting; a click bolds every entry of that name.
        QVERIFY(legend_bold(tab.plot->legend, 6) && !legend_bold(tab.plot->legend, 0));
        tab.room.handle_curve_click(tab.curve(2), "vega");
        for (int i = 0; i < 7; ++i) QVERIFY(legend_bold(tab.plot->legend, i));
    }

    void uncalibrated_profile_and_2d_file() {
        Tab tab;
        ModalBoxes boxes;
        // CRVAL1 0 with CDELT1 1 is shown as uncalibrated, with Intensity against pixels.
        tab.plot_file(tab.write("raw", flat(300, 5.0), 0, 1));
        QCOMPARE(tab.plot->yAxis->label(), QString("Intensity"));
        QCOMPARE(tab.plot->xAxis->label(), QString("pixels"));
        const QString image = tab.directory.filePath("image.fits");
        // chopped(5) drops ".fits" because save_fits_image takes the extension as a separate
        // argument.
        korvane_util::save_fits_image(image.chopped(5).toStdString(), korvane_util::Image(4, 30),
                                      FitsHeader(), ".fits");
        const int before = tab.plot->graphCount();
        tab.plot_file(image);
        // A 2D image adds no curve and opens one error box.
        QCOMPARE(tab.plot->graphCount(), before);
        QCOMPARE(boxes.seen, QStringList{"Erreur: Fichier fits 2D"});
        // A file that cannot be read says why, naming itself, in a box of its own.
        const QString missing = tab.directory.filePath("missing.fits");
        tab.plot_file(missing);
        QCOMPARE(tab.plot->graphCount(), before);
        QCOMPARE(boxes.seen.size(), 2);
        QCOMPARE(boxes.seen[1], "Erreur: Le fichier " + missing +
                                    " ne peut pas être lu comme profil FITS (détails dans la console).");
    }

    void clicking_a_curve_activates_it_and_marks_points() {
        Tab tab;
        std::vector<Card> deneb = vega_cards;
        deneb[0].value = std::string("Deneb");
        // Two flat curves at 0.5 and 1.0 share the wavelength grid; vega is activated first so
        // that the click below has to switch to deneb.
        tab.plot_file(tab.write("vega", flat(2001, 0.5), 6500, 0.1));
        tab.plot_file(tab.write("deneb", flat(2001, 1.0), 6500, 0.1, deneb));
        tab.room.activate_curve(tab.curve(0));
        QCOMPARE(tab.widget<QLabel>("nom_spc_label")->text(), QString("vega"));
        tab.plot->xAxis->setRange(6555, 6570);
        tab.plot->yAxis->setRange(0, 1.5);
        tab.plot->replot();

        // The click lands on deneb's level of 1.0. It makes deneb the active curve, takes its
        // title, bolds only its legend entry and loads its data.
        tab.click(6562.83, 1.0);
        QCOMPARE(tab.widget<QLabel>("nom_spc_label")->text(), QString("deneb"));
        QVERIFY(tab.text("titre_graph_text").startsWith("Deneb - "));
        QVERIFY(legend_bold(tab.plot->legend, 1) && !legend_bold(tab.plot->legend, 0));
        QCOMPARE(tab.room.curr_data.pro[0], 1.0);
        QTRY_COMPARE(tab.curve(1)->pen().widthF(), 1.5);

        // Shift and Alt clicks each add a point: spcpy collects both y values and two markers are
        // drawn.
        tab.click(6562.83, 1.0, Qt::ShiftModifier);
        tab.click(6562.83, 1.0, Qt::AltModifier);
        QCOMPARE(tab.text("spc_list_point_text"), QString("6562.80,628"));
        QCOMPARE(tab.room.spcpy, (std::vector<double>{1.0, 1.0}));
        QCOMPARE(tab.room.spc_markers->dataCount(), 2);
        // Clearing the labels removes the markers but leaves the point list text as it was.
        tab.room.clear_labels_clicked();
        QCOMPARE(tab.room.spc_markers->dataCount(), 0);
        QCOMPARE(tab.text("spc_list_point_text"), QString("6562.80,628"));
    }

    void cursor_reads_the_active_curve() {
        Tab tab;
        std::vector<double> values(2001);
        // A ramp of 0.001 per sample runs from 6500 Å at 0.1 Å per step.
        for (int i = 0; i < 2001; ++i) values[i] = 0.001 * i;
        tab.plot_file(tab.write("ramp", values, 6500, 0.1));
        QVERIFY(tab.room.linecursor->in_plot());
        QCOMPARE(tab.room.linecursor->value(), 6501.0);
        // 6600.04 lies 1000.4 samples in; the value near sample 1000 is 1.000, which is what the
        // status bar shows.
        tab.room.linecursor->set_value(6600.04);
        tab.room.linecursor_sig_dragged();
        QCOMPARE(tab.widget<QStatusBar>("statusbar")->currentMessage(), QString("x : 6600.04 , y : 1.000"));
    }

    void export_widths() {
        Tab tab;
        tab.plot_file(tab.write("vega", flat(200, 1.0), 6500, 1.0));
        const QString fixed = tab.directory.filePath("fixed.png"),
                      shown = tab.directory.filePath("shown.png");
        // With a fixed width the PNG is 1200 pixels wide; with std::nullopt it takes the plot's
        // current width.
        QVERIFY(tab.room.export_spectrum_png(fixed, 1200));
        QVERIFY(tab.room.export_spectrum_png(shown, std::nullopt));
        QCOMPARE(QImage(fixed).width(), 1200);
        QCOMPARE(QImage(shown).width(), tab.plot->width());
        ModalBoxes boxes;
        // A path in a missing directory makes the export fail with exactly one box.
        QVERIFY(!tab.room.export_spectrum_png(tab.directory.filePath("no/such/dir.png"), 1200));
        QCOMPARE(boxes.seen.size(), 1);
    }

    void telluric_check_accumulates_the_shift() {
        Tab tab;
        tab.plot_file(tab.write("vega", telluric_profile(0.2), 6500, 0.1));
        // The profile's lines sit 0.2 Å below catalogue, so the first check reports a shift near
        // 0.2 and draws one line and one label per water vapour line.
        korvane_test::capture([&] { tab.room.check_atm_clicked(); });
        const double first = tab.text("spc_shift_text").toDouble();
        QVERIFY2(std::abs(first - 0.2) < 0.01, qPrintable(tab.text("spc_shift_text")));
        QCOMPARE(tab.room.g_line.size(), kWaterVapourLines.size());
        QCOMPARE(tab.room.g_label.size(), kWaterVapourLines.size());
        korvane_test::capture([&] { tab.room.check_atm_clicked(); });
        // A second check on the unshifted profile adds the same amount again, giving twice the
        // first value.
        QVERIFY(std::abs(tab.text("spc_shift_text").toDouble() - 2 * first) < 2e-4);
        tab.room.clear_labels_clicked();
        QVERIFY(tab.room.g_line.empty() && tab.room.g_label.empty());
    }

    void shift_applies_to_the_profile_as_read() {
        Tab tab;
        const std::vector<double> read = telluric_profile(0.2);
        const QString path = tab.write("vega", read, 6500, 0.1);
        tab.plot_file(path);
        korvane_test::capture([&] { tab.room.check_atm_clicked(); });
        const double first = tab.text("spc_shift_text").toDouble();
        // Windows centred on the catalogue wavelengths, two samples off the lines, bias the first
        // estimate a little; once the profile is shifted by it the lines sit in the middle.
        QVERIFY2(std::abs(first - 0.2) < 0.02, qPrintable(tab.text("spc_shift_text")));
        // Applying the measured shift re-centres the lines, so the total shown moves closer to
        // 0.2.
        korvane_test::capture([&] { tab.room.spec_shift_ang(); });
        const double total = tab.text("spc_shift_text").toDouble();
        QVERIFY2(std::abs(total - 0.2) < std::abs(first - 0.2) && std::abs(total - 0.2) < 0.005,
                 qPrintable(tab.text("spc_shift_text")));
        // Entering 0.5 twice must give the profile as read shifted once by 0.5, not by 1.0: the
        // shift applies to the data as read each time.
        for (int twice = 0; twice < 2; ++twice) {
            tab.widget<QLineEdit>("spc_shift_text")->setText("0.5");
            korvane_test::capture([&] { tab.room.spec_shift_ang(); });
        }
        const std::vector<double> expected =
            korvane_util::shift_spec_one(read, korvane_util::load_fits_header(path.toStdString()), 0.5, 0);
        for (std::size_t i = 0; i < expected.size(); i += 97)
            QVERIFY(std::abs(tab.room.curr_data.pro[i] - expected[i]) < 1e-5);
        tab.widget<QLineEdit>("spc_shift_text")->setText("abc");
        const std::vector<double> before = tab.room.curr_data.pro;
        // Text that is not a number leaves the data untouched.
        tab.room.spec_shift_ang();
        QCOMPARE(tab.room.curr_data.pro, before);
    }

    void balmer_check_labels_the_four_lines() {
        Tab tab;
        std::vector<double> values;
        for (int i = 0; i <= 3000; ++i) {
            const double w = 4000 + i;
            double value = 1.0;
            for (double theo : kBalmerLinesMeasured)
                value -= 0.5 * std::exp(-std::pow(w - (theo - 0.3), 2) / (2 * 6.25));
            values.push_back(value);
        }
        tab.plot_file(tab.write("star", values, 4000, 1.0));
        korvane_test::capture([&] { tab.room.check_balmer_clicked(); });
        QStringList labels;
        for (QCPAbstractItem* item : tab.room.g_label) labels << static_cast<QCPItemText*>(item)->text();
        QCOMPARE(labels.size(), 4);
        QVERIFY2(labels[0].startsWith("4101.74\n0.3") && labels[3].startsWith("6562.85\n0.3"),
                 qPrintable(labels.join(" | ")));
        QVERIFY(QFileInfo(korvane_test::save_screenshot(tab.form.get(), "spectrum_tab_balmer")).exists());
    }

    void crop_undo_and_crop_again() {
        Tab tab;
        tab.plot_file(tab.write("vega", telluric_profile(0.0), 6500, 0.1));
        CustomViewBox* box = tab.plot->view_box();
        // The region is given high end first. Cropping 6550 to 6600 keeps 50 / 0.1 = 500 samples,
        // sets CRVAL1 to 6550 and clears the region.
        box->activate_region({6600, 6550});
        tab.room.spc_crop();
        QVERIFY(!box->region());
        QCOMPARE(tab.room.curr_header.get_int("NAXIS1").value_or(0), std::int64_t(500));
        QVERIFY(std::abs(*tab.room.curr_header.get_real("CRVAL1") - 6550) < 1e-6);
        QCOMPARE(tab.curve(0)->dataCount(), 500);
        box->activate_region({6560, 6580});
        // The second crop, 6560 to 6580, keeps 200 samples.
        tab.room.spc_crop();
        QCOMPARE(tab.room.curr_data.lamb.size(), std::size_t(200));
        // Two undos leave 500 samples, not 2001.
        tab.room.spc_crop_undo();
        tab.room.spc_crop_undo();
        QCOMPARE(tab.room.curr_data.lamb.size(), std::size_t(500));
        QCOMPARE(tab.room.curr_header.get_int("NAXIS1").value_or(0), std::int64_t(500));
        QCOMPARE(tab.curve(0)->dataCount(), 500);
        // The curve table keeps the profile as read: a click brings it back.
        tab.room.handle_curve_click(tab.curve(0), "vega");
        QCOMPARE(tab.room.curr_data.lamb.size(), std::size_t(2001));
        QCOMPARE(tab.room.curr_header.get_int("NAXIS1").value_or(0), std::int64_t(2001));
    }

    void normalising_changes_every_curve() {
        Tab tab;
        tab.plot_file(tab.write("a", flat(2001, 2.0), 6500, 0.1));
        tab.plot_file(tab.write("b", flat(2001, 4.0), 6500, 0.1));
        tab.plot->view_box()->activate_region({6550, 6600});
        // Two flat curves at 2 and 4 are normalised over 6550 to 6600; both curves and the current
        // data become 1.0, and the region is cleared.
        tab.room.spc_norm();
        QCOMPARE(tab.curve(0)->data()->at(10)->value, 1.0);
        QCOMPARE(tab.curve(1)->data()->at(10)->value, 1.0);
        QCOMPARE(tab.room.curr_data.pro[5], 1.0);
        QVERIFY(!tab.plot->view_box()->region());
    }

    void saving_takes_the_edited_identification_keywords() {
        Tab tab;
        tab.plot_file(tab.write("vega", flat(300, 1.0), 6500, 1.0));
        auto* table = tab.widget<QTableWidget>("header_table");
        for (int row = 0; row < table->rowCount(); ++row) {
            // Both OBJNAME and EXPTIME are edited in the table, but only OBJNAME reaches the saved
            // file; EXPTIME keeps 300.7.
            if (table->item(row, 0)->text() == "OBJNAME") table->item(row, 1)->setText("Vega edited");
            if (table->item(row, 0)->text() == "EXPTIME") table->item(row, 1)->setText("1");
        }
        const QString saved = tab.directory.filePath("saved.fits");
        QVERIFY(tab.room.save_spectrum_to(saved));
        auto [values, header] = korvane_util::load_spec_fits(saved.toStdString());
        QCOMPARE(header.get_text("OBJNAME").value_or(""), std::string("Vega edited"));
        QCOMPARE(header.get_real("EXPTIME").value_or(0.0), 300.7);
        QCOMPARE(values.size(), std::size_t(300));

        ModalBoxes boxes;
        const QString blocked = tab.directory.filePath("no/such/dir/saved.fits");
        bool written = true;
        // A save into a missing directory returns false, opens one box naming the path and leaves
        // the plotted curve as it was.
        korvane_test::capture([&] { written = tab.room.save_spectrum_to(blocked); });
        QVERIFY(!written);
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY(boxes.seen[0].contains(blocked));
        QCOMPARE(tab.curve(0)->dataCount(), 300);
    }

    void screenshot_of_two_profiles_with_cursor_and_check_labels() {
        Tab tab;
        std::vector<Card> second = vega_cards;
        second[0].value = std::string("Vega, night 2");
        tab.widget<QLineEdit>("soustitre_graph_text")->setText("Littrow 2400 t/mm, SC 280");
        tab.plot_file(tab.write("vega_night2", telluric_profile(0.0, 1.1), 6500, 0.1, second));
        tab.plot_file(tab.write("vega", telluric_profile(0.2), 6500, 0.1));
        tab.plot->xAxis->setRange(6515, 6605);
        tab.plot->yAxis->setRange(0.25, 1.25);
        tab.plot->replot();
        korvane_test::capture([&] { tab.room.check_atm_clicked(); });
        tab.room.linecursor->set_value(6562.8);
        tab.room.linecursor_sig_dragged();
        tab.plot->replot();
        // A subtitle typed before plotting has to produce a subtitle element on the plot.
        QVERIFY(tab.room.spc_subtitle_element != nullptr);
        QVERIFY(QFileInfo(korvane_test::save_screenshot(tab.form.get(), "spectrum_tab")).exists());
        QVERIFY(QFileInfo(korvane_test::save_screenshot(tab.plot, "spectrum_plot")).exists());
    }

    void clearing_keeps_the_curve_table_and_the_points() {
        Tab tab;
        tab.plot_file(tab.write("vega", flat(2001, 1.0), 6500, 0.1));
        tab.plot->yAxis->setRange(0, 2);
        tab.plot->replot();
        tab.click(6562.83, 1.0, Qt::ShiftModifier);
        tab.plot->view_box()->activate_region({6550, 6600});
        // Clearing leaves only the marker graph and keeps the marked point, but empties the
        // region, the cursor and the current name. The curve table still holds vega.
        tab.room.spc_efface_clicked();
        QCOMPARE(tab.plot->graphCount(), 1);
        QCOMPARE(tab.room.spc_markers->dataCount(), 1);
        QVERIFY(!tab.plot->view_box()->region());
        QVERIFY(!tab.room.linecursor->in_plot());
        QVERIFY(tab.room.curr_spc_name.isEmpty());
        QVERIFY(tab.room.curve_table.count("vega") == 1);
        // Displaying again plots the file still named in spc_file_line, giving two graphs.
        tab.room.spc_display_clicked();
        QCOMPARE(tab.plot->graphCount(), 2);
    }
};

KORVANE_EDITOR_TEST_MAIN(SpectrumTabTest)
#include "spectrum_tab_test.moc"
