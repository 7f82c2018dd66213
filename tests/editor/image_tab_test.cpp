// The image tab on small synthetic images: display and levels, the header table, numbered
// series, clicks, the bin zones and the smile measurement; bad files.
#include "editor/viewers/image_tab.h"

#include <qcustomplot.h>

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "editor/boxes/form_loader.h"
#include "editor/common/editor_state.h"
#include "editor/common/form_widget.h"
#include "editor/common/paths.h"
#include "editor/viewers/image_regions.h"
#include "editor/viewers/image_view.h"
#include "tests/support/capture.h"
#include "tests/support/editor_test_main.h"
#include "tests/support/fits_fixtures.h"
#include "tests/support/image_clicks.h"
#include "tests/support/message_boxes.h"

namespace {

// A Gaussian line along the rows, at column centre(row), on a background of 100.
double line_pixel(double column, double centre) {
    // A Gaussian of width 1.5 columns peaking at 5100. At the centre the pixel is 5100, and 1.5
    // columns away it is about 100 + 5000 × 0.607 ≈ 3133.
    return 100.0 + 5000.0 * std::exp(-0.5 * std::pow((column - centre) / 1.5, 2));
}

// The image tab alone on a loaded form.
struct ImageRoom {
    // Members are built in declaration order, so form and state exist before tab is constructed on
    // them, and tab is destroyed before the form. qobject_cast gives null if the loaded root is
    // not a QMainWindow.
    std::unique_ptr<QMainWindow> form{qobject_cast<QMainWindow*>(load_form(resource_path("editor_6.ui")))};
    EditorState state;
    ImageTab tab{form.get(), state};

    template <class T>
    T* widget(const QString& name) const {
        // Looks a widget up by name on the loaded form through form_widget.
        return form_widget<T>(form.get(), name);
    }
};

// Displays a file in the tab and waits for it.
bool display(ImageRoom& window, const QString& file) {
    // The spy exists before img_display starts. The path field is filled too because img_plus and
    // img_moins step from its text.
    QSignalSpy shown(&window.tab, &ImageTab::img_displayed);
    window.widget<QLineEdit>("img_file_text")->setText(file);
    window.tab.img_display(file);
    return shown.wait(10000);
}

}  // namespace

// Each slot builds a fresh ImageRoom and writes small FITS files into dir_.
class ImageTabTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    QString file(const QString& name) const { return dir_.filePath(name); }

private slots:
    // Before any image is displayed, the view's upper level is 1.
    void first_display_takes_automatic_levels_and_later_ones_keep_the_observers() {
        ImageRoom window;
        auto* view = window.widget<ImageView>("image_view");
        QCOMPARE(view->levels().high, 1.0);
        // Pixels -50 .. 149 by column: the 99th percentile lies at 0.99 * 199 = 197.01.
        const QString first = korvane_test::write_test_image(
            file("ramp-1.fits"), 4, 200, [](std::size_t, std::size_t c) { return c - 50.0; });
        // The first display takes automatic levels. The upper level is the 99th percentile, −50 +
        // 197.01 = 147.01, and the lower level is 0.
        QVERIFY(display(window, first));
        QCOMPARE(view->levels().low, 0.0);
        QCOMPARE(view->levels().high, 147.01);
        // Levels set by hand are kept when the next image is displayed.
        view->set_levels({10.0, 20.0});
        const QString second = korvane_test::write_test_image(
            file("ramp-2.fits"), 4, 200, [](std::size_t, std::size_t c) { return 3.0 * c; });
        QVERIFY(display(window, second));
        QCOMPARE(view->levels().low, 10.0);
        QCOMPARE(view->levels().high, 20.0);
        // Automatic levels are worked out again on the second image, 3 c: the upper level is 3 ×
        // 197.01 = 591.03.
        window.tab.seuils_auto_clicked();
        QCOMPARE(view->levels().low, 0.0);
        QCOMPARE(view->levels().high, 3.0 * 197.01);
    }

    // A normalised first image has an upper level of exactly 1; the next image still keeps it.
    void levels_of_a_normalised_first_image_stay_for_the_next() {
        ImageRoom window;
        auto* view = window.widget<ImageView>("image_view");
        const QString normalised = korvane_test::write_test_image(
            file("norm-1.fits"), 4, 200, [](std::size_t, std::size_t c) { return std::min(1.0, c / 150.0); });
        QVERIFY(display(window, normalised));
        QCOMPARE(view->levels().low, 0.0);
        // The first image's upper level is exactly 1. It stays 0..1 for the brighter image that
        // follows.
        QCOMPARE(view->levels().high, 1.0);
        const QString bright = korvane_test::write_test_image(
            file("norm-2.fits"), 4, 200, [](std::size_t, std::size_t c) { return 3.0 * c; });
        QVERIFY(display(window, bright));
        QCOMPARE(view->levels().low, 0.0);
        QCOMPARE(view->levels().high, 1.0);
    }

    void header_table_holds_all_cards_but_the_last() {
        ImageRoom window;
        // SIMPLE, BITPIX, NAXIS, NAXIS1, NAXIS2 and 15 cards of our own.
        QVERIFY(
            display(window, korvane_test::write_test_image(
                                file("cards.fits"), 3, 3, [](std::size_t, std::size_t) { return 1.0; }, 15)));
        auto* table = window.widget<QTableWidget>("header_img_table");
        // Five structural cards plus 15 own cards make 20, and the table shows 19 of them, all but
        // the last.
        QCOMPARE(window.tab.curr_img_header.cards().size(), std::size_t(20));
        QCOMPARE(table->rowCount(), 19);
        QCOMPARE(table->item(0, 0)->text(), QString("SIMPLE"));
        // The logical value of SIMPLE is shown as True, and NAXIS1 in row 3 is the column count,
        // 3.
        QCOMPARE(table->item(0, 1)->text(), QString("True"));
        QCOMPARE(table->item(3, 0)->text(), QString("NAXIS1"));
        QCOMPARE(table->item(3, 1)->text(), QString("3"));
    }

    void series_steps_and_stops_at_its_ends() {
        ImageRoom window;
        for (const char* name : {"m57-1.fits", "m57-2.fits"})
            korvane_test::write_test_image(file(name), 3, 3, [](std::size_t, std::size_t) { return 1.0; });
        QVERIFY(display(window, file("m57-1.fits")));
        auto* path = window.widget<QLineEdit>("img_file_text");
        // Stepping back from index 1 leaves the path unchanged and prints nothing.
        korvane_test::Captured printed = korvane_test::capture([&] { window.tab.img_moins(); });
        QCOMPARE(path->text(), file("m57-1.fits"));
        QVERIFY(printed.lines.empty());
        // img_plus updates the path and prints at once, while the image itself arrives later, so
        // the spy must exist before the call.
        QSignalSpy shown(&window.tab, &ImageTab::img_displayed);
        printed = korvane_test::capture([&] { window.tab.img_plus(); });
        QCOMPARE(path->text(), file("m57-2.fits"));
        QCOMPARE(printed.lines,
                 std::vector<std::string>{("Fichier image : " + file("m57-2.fits")).toStdString()});
        QVERIFY(shown.wait(10000));
        printed = korvane_test::capture([&] { window.tab.img_plus(); });
        QCOMPARE(printed.lines, std::vector<std::string>{"Dernier fichier image"});
        // A name with no trailing index cannot be stepped.
        path->setText(file("flat.fits"));
        printed = korvane_test::capture([&] { window.tab.img_plus(); });
        QCOMPARE(printed.lines, std::vector<std::string>{"Indice non détecté"});
    }

    void clicks_mark_points_and_lines_and_remove_a_clicked_line() {
        ImageRoom window;
        window.form->resize(1400, 900);
        window.form->show();
        auto* view = window.widget<ImageView>("image_view");
        QVERIFY(display(window,
                        korvane_test::write_test_image(file("wide.fits"), 100, 1200,
                                                       [](std::size_t r, std::size_t c) { return r + c; })));
        QTest::qWait(50);
        // Shift-clicks append columns to the point list and add markers. The status line reports
        // the intensity r + c = 50 + 1020 = 1070.
        for (int x : {12, 340, 1020}) korvane_test::click_pixel(view, x, 50, Qt::ShiftModifier);
        QCOMPARE(window.widget<QLineEdit>("img_list_point_text")->text(), QString("12,340,1020"));
        QCOMPARE(view->marker_count(), 3);
        QVERIFY(window.form->statusBar()->currentMessage().startsWith("click x : 1020 , y : 50 , I : 1070"));
        // Erasing the markers leaves the point list as it was.
        window.tab.img_effacer_point();
        QCOMPARE(view->marker_count(), 0);
        QCOMPARE(window.widget<QLineEdit>("img_list_point_text")->text(), QString("12,340,1020"));

        // A plain click and Ctrl+Shift add nothing. A Ctrl-click draws a line at column 600.
        korvane_test::click_pixel(view, 600, 50, Qt::NoModifier);
        QCOMPARE(window.tab.image_overlays.size(), qsizetype(0));
        korvane_test::click_pixel(view, 600, 50, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(window.tab.image_overlays.size(), qsizetype(0));
        korvane_test::click_pixel(view, 600, 50, Qt::ControlModifier);
        QCOMPARE(window.tab.image_overlays.size(), qsizetype(1));
        // A Ctrl-click on the same column, at another row, removes that line, leaving only the
        // image item on the plot.
        korvane_test::click_pixel(view, 600, 20, Qt::ControlModifier);
        QCOMPARE(window.tab.image_overlays.size(), qsizetype(0));
        QCOMPARE(view->plot()->itemCount(), 1);  // the image itself
        // An Alt-click records its row as last_hor_line. After recall_hor_line two overlays are
        // present.
        korvane_test::click_pixel(view, 300, 70, Qt::AltModifier);
        QCOMPARE(window.tab.last_hor_line, 70);
        window.tab.recall_hor_line();
        QCOMPARE(window.tab.image_overlays.size(), qsizetype(2));
    }

    void default_zones_drawn_and_erased() {
        ImageRoom window;
        QVERIFY(
            display(window, korvane_test::write_test_image(file("tall.fits"), 1000, 600,
                                                           [](std::size_t, std::size_t) { return 10.0; })));
        // On a 1000 × 600 image the default zone is posy 500 and bin size 83, and its binning band
        // is 500 ± 41 = 459..541.
        window.tab.show_reticule();
        QCOMPARE(window.widget<QLabel>("bin_posy_label")->text(), QString("500"));
        QCOMPARE(window.widget<QLabel>("bin_size_label")->text(), QString("83"));
        QCOMPARE(window.widget<QLabel>("bin_liste_label")->text(), QString("227,61,61,227"));
        QCOMPARE(window.tab.image_overlays.size(), qsizetype(3));
        auto* binning = qobject_cast<BandRegion*>(window.tab.image_overlays[0]);
        QVERIFY(binning != nullptr);
        QCOMPARE(binning->lo(), 459.0);
        QCOMPARE(binning->hi(), 541.0);

        QSignalSpy written(&window.tab, &ImageTab::conf_value_written);
        // Emits one (key prefix, value) pair for bin_size and one for sky, whose value closes the
        // bracket.
        window.tab.update_bin_conf();
        QCOMPARE(written.size(), 2);
        QCOMPARE(written[0], QVariantList({"bin_size: ", "83"}));
        QCOMPARE(written[1], QVariantList({"sky: [", "227,61,61,227]"}));

        window.tab.erase_bin_zone();
        QCOMPARE(window.tab.image_overlays.size(), qsizetype(0));
    }

    void smile_of_straight_and_curved_lines() {
        ImageRoom window;
        auto* smile = window.widget<QLineEdit>("smile_text");
        // A sentinel: a straight line gives no smile value, so the field keeps this text.
        smile->setText("keep");
        QVERIFY(display(window, korvane_test::write_test_image(
                                    file("straight.fits"), 400, 1000,
                                    [](std::size_t, std::size_t c) { return line_pixel(c, 520.0); })));
        // The ROI spans columns 500..560 around the line at 520, and rows 40..360 of the 400.
        window.tab.img_compute_smile();
        QVERIFY(window.tab.smile_roi != nullptr);
        QCOMPARE(window.tab.smile_roi->region(), QRectF(500, 40, 60, 320));
        window.tab._on_smile_roi_final();
        QCOMPARE(smile->text(), QString("keep"));

        // A circle of radius 2000 whose centre lies 2000 columns right of the line's middle:
        // column = 2520 - sqrt(2000^2 - (row - 200)^2).
        auto curved = [](std::size_t r, std::size_t c) {
            const double t = static_cast<double>(r) - 200.0;
            return line_pixel(c, 2520.0 - std::sqrt(2000.0 * 2000.0 - t * t));
        };
        QVERIFY(display(window, korvane_test::write_test_image(file("curved.fits"), 400, 1000, curved)));
        // The ROI from the straight image is reused on the curved one.
        window.tab._on_smile_roi_final();
        const int radius = smile->text().toInt();
        // The fitted radius must fall within ±200 of 2000 and be negative.
        QVERIFY2(radius < -1800 && radius > -2200, qPrintable(smile->text()));
        // A second call removes the ROI.
        window.tab.img_compute_smile();
        QVERIFY(window.tab.smile_roi == nullptr);
    }

    void bad_files_name_themselves_and_keep_the_image() {
        ImageRoom window;
        const QString good = korvane_test::write_test_image(file("good.fits"), 5, 7,
                                                            [](std::size_t, std::size_t) { return 3.0; });
        QVERIFY(display(window, good));
        // Kept so the test can check that no bad file replaces the displayed image.
        const auto* shown = window.tab.curr_img.get();
        // Four kinds of broken file are tried in turn, each with its own watcher.
        for (auto kind : {korvane_test::SpoiledFits::cube, korvane_test::SpoiledFits::truncated,
                          korvane_test::SpoiledFits::table, korvane_test::SpoiledFits::text}) {
            const QString bad =
                korvane_test::write_spoiled_fits(file(QString("bad%1.fits").arg(int(kind))), kind);
            korvane_test::MessageBoxWatcher boxes;
            korvane_test::capture([&] {
                window.tab.img_display(bad);
                // Reading happens away from the call, so the test polls up to 10 s for exactly one
                // box.
                QTRY_COMPARE_WITH_TIMEOUT(boxes.texts().size(), qsizetype(1), 10000);
            });
            QCOMPARE(boxes.titles(), QStringList({"Erreur"}));
            // Each error message names the file that failed.
            QVERIFY2(boxes.texts().first().contains(bad), qPrintable(boxes.texts().first()));
            QCOMPARE(window.tab.curr_img.get(), shown);
            QCOMPARE(window.widget<ImageView>("image_view")->image(), shown);
        }
    }
};

// Builds the main function that runs these slots.
KORVANE_EDITOR_TEST_MAIN(ImageTabTest)
#include "image_tab_test.moc"
