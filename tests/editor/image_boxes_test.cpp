// The geometry, recalibration and binning boxes: their fields from and back into the panels'
// groups, clicks on their images, the recalibration table and the binning bands.
#include <qcustomplot.h>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "editor/boxes/bin_box.h"
#include "editor/boxes/box_values.h"
#include "editor/boxes/geom_box.h"
#include "editor/boxes/recal_box.h"
#include "editor/common/yaml_file.h"
#include "editor/viewers/image_regions.h"
#include "editor/viewers/image_view.h"
#include "tests/support/capture.h"
#include "tests/support/editor_test_main.h"
#include "tests/support/fits_fixtures.h"
#include "tests/support/image_clicks.h"
#include "tests/support/message_boxes.h"

namespace {

// Creates the spy before running the action so that an image_displayed emitted while the event
// loop runs is recorded. Returns false if no such signal arrives within 10 s, so each caller wraps
// it in QVERIFY.
bool wait_shown(ImageBox& box, const std::function<void()>& action) {
    QSignalSpy shown(&box, &ImageBox::image_displayed);
    action();
    return shown.wait(10000);
}

// Finds a child of the box's ui by its object name. findChild gives nullptr when no child matches,
// and the tests dereference the result directly, so a renamed widget turns into a crash rather
// than a failed comparison.
template <class T>
T* field(BoxBase& box, const char* name) {
    return box.ui->findChild<T*>(name);
}

}  // namespace

// Each slot builds one box on its own config group, drives it through its fields or through clicks
// on an image, then checks the group the box wrote back or the messages it printed.
class ImageBoxesTest : public QObject {
    Q_OBJECT
private:
    // Holds every FITS file the slots write. It lives as long as the test object, so a series
    // written in one slot stays on disk for the next.
    QTemporaryDir dir_;
    // Parent widget handed to every box; it is never shown itself.
    QWidget owner_;

    // Writes root1.fits … rootcount.fits with pixel (r, c) = 1000 n + r + c, so frames of a series
    // differ. For example, write_series("star-", 1) gives star-1.fits, 300 × 2400, whose pixel (0,
    // 5) is 1005.
    void write_series(const QString& root, int count, std::size_t rows = 300, std::size_t columns = 2400) {
        for (int n = 1; n <= count; ++n)
            korvane_test::write_test_image(dir_.filePath(root + QString::number(n) + ".fits"), rows, columns,
                                           [n](std::size_t r, std::size_t c) { return n * 1000.0 + r + c; });
    }

private slots:
    // The flags given to set_config decide which fields show, and closing the box stores the
    // fields back into the same group.
    void geometry_fields_follow_the_flags_and_store_by_their_rules() {
        korvane::ConfigValue geometry =
            parse_yaml11("{xlimit: [100, 2000], tilt: 0.3, smile_radius: -25000}");
        GEOM_box box(&owner_, geometry);
        QCOMPARE(box.windowTitle(), QString("Géométrie du spectre"));
        // With these flags the tilt/slant frame shows. The absent ylimit reads empty, tilt reads
        // Auto even though the group holds 0.3, and the absent slant reads 0.0.
        box.set_config({false, true, false});
        QVERIFY(!field<QFrame>(box, "frame_tilt_slant")->isHidden());
        QCOMPARE(field<QLineEdit>(box, "xlimit_text")->text(), QString("100, 2000"));
        QCOMPARE(field<QLineEdit>(box, "ylimit_text")->text(), QString());
        QCOMPARE(field<QLineEdit>(box, "tilt_text")->text(), QString("Auto"));
        QCOMPARE(field<QLineEdit>(box, "slant_text")->text(), QString("0.0"));
        QCOMPARE(field<QLineEdit>(box, "smile_text")->text(), QString("-25000"));
        // Setting all three flags hides both the tilt/slant frame and the smile field, and the
        // smile field then reads None.
        box.set_config({true, true, true});
        QVERIFY(field<QFrame>(box, "frame_tilt_slant")->isHidden());
        QVERIFY(field<QLineEdit>(box, "smile_text")->isHidden());
        QCOMPARE(field<QLineEdit>(box, "smile_text")->text(), QString("None"));

        // A reversed pair is stored under posy_exclude in rising order, 300, 400. Auto removes the
        // tilt key, and smile_radius keeps -25000 even though its hidden field reads None.
        field<QLineEdit>(box, "ylimit_text")->setText("400, 300");
        field<QLineEdit>(box, "tilt_text")->setText("Auto");
        // Closing the box stores the fields. An empty capture means no error line was printed.
        korvane_test::Captured printed = korvane_test::capture([&] { box.close(); });
        QVERIFY(printed.lines.empty());
        QCOMPARE(join_values(geometry.find("posy_exclude"), ", "), QString("300, 400"));
        QVERIFY(!geometry.find("tilt"));
        QCOMPARE(geometry.find("smile_radius")->as_integer(), -25000);
        QCOMPARE(join_values(geometry.find("xlimit"), ", "), QString("100, 2000"));

        field<QLineEdit>(box, "ylimit_text")->setText("400");
        field<QLineEdit>(box, "tilt_text")->setText("0,5");
        // validate needs a cursor position to work on; its value plays no part here.
        int position = 0;
        QString typed = "0,5";
        // The field's validator accepts "0,5" while it is typed, but store_config still refuses
        // that value below.
        QCOMPARE(field<QLineEdit>(box, "tilt_text")->validator()->validate(typed, position),
                 QValidator::Acceptable);
        // Each refused field prints one error, ylimit before tilt. The values stored at close are
        // left as they were.
        printed = korvane_test::capture([&] { box.store_config(); });
        QCOMPARE(printed.lines, (std::vector<std::string>{"Erreur valeur ylimit non valide",
                                                          "Erreur valeur tilt non valide"}));
        QCOMPARE(join_values(geometry.find("posy_exclude"), ", "), QString("300, 400"));
        QVERIFY(!geometry.find("tilt"));

        // A decimal comma before three decimals is no thousands separator: 1,250 is refused, not
        // stored as 1250.
        field<QLineEdit>(box, "ylimit_text")->clear();
        field<QLineEdit>(box, "tilt_text")->setText("1,250");
        printed = korvane_test::capture([&] { box.store_config(); });
        QCOMPARE(printed.lines, std::vector<std::string>{"Erreur valeur tilt non valide"});
        QVERIFY(!geometry.find("tilt"));
    }

    // Ctrl-clicks fill xlimit and Alt-clicks fill ylimit, each drawing a coloured line on the
    // image.
    void geometry_clicks_pick_limits_in_pairs() {
        write_series("star-", 1);
        korvane::ConfigValue geometry = parse_yaml11("{xlimit: [1, 2]}");
        GEOM_box box(&owner_, geometry);
        box.set_config({false, true, false});
        box.resize(1000, 700);
        box.show();
        // No calibration prefix is given, so the calibration button stays hidden.
        QVERIFY(wait_shown(box, [&] { box.set_image("HRproc", {dir_.path(), "star-", std::nullopt}); }));
        QCOMPARE(field<QPushButton>(box, "img_name_btn")->text(), QString("star-1.fits"));
        QVERIFY(field<QPushButton>(box, "calib_name_btn")->isHidden());
        // Lets pending events run before the clicks are mapped from pixels to screen points.
        QTest::qWait(50);
        ImageView* view = box.view();
        // The clicks at 100 and 2000 complete one pair and the click at 150 begins a new one. The
        // field therefore reads only 150, and one deepskyblue line is left.
        for (int x : {100, 2000, 150}) korvane_test::click_pixel(view, x, 150, Qt::ControlModifier);
        QCOMPARE(field<QLineEdit>(box, "xlimit_text")->text(), QString("150"));
        QCOMPARE(box.image_overlays.size(), qsizetype(1));
        auto* line = qobject_cast<QCPItemLine*>(box.image_overlays[0]);
        QCOMPARE(line->pen().color(), QColor("deepskyblue"));
        // Two Alt-clicks fill ylimit as 40, 200 and add a blueviolet line.
        korvane_test::click_pixel(view, 700, 40, Qt::AltModifier);
        korvane_test::click_pixel(view, 700, 200, Qt::AltModifier);
        QCOMPARE(field<QLineEdit>(box, "ylimit_text")->text(), QString("40, 200"));
        QCOMPARE(qobject_cast<QCPItemLine*>(box.image_overlays.last())->pen().color(), QColor("blueviolet"));
    }

    // Stepping past either end of a series shows an Info box and keeps the image on display.
    void previous_of_the_first_image_says_so() {
        write_series("lamp-", 2, 20, 30);
        korvane::ConfigValue geometry = parse_yaml11("{xlimit: [1, 2]}");
        GEOM_box box(&owner_, geometry);
        QVERIFY(wait_shown(box, [&] { box.set_image("LRproc", {dir_.path(), "lamp-", std::nullopt}); }));
        // Kept so the test can check that img_prev did not replace the displayed image.
        const korvane_util::Image* shown = box.view()->image();
        {
            // Scoped so that only the box raised by img_prev is collected. QTRY_COMPARE polls
            // until the box appears or the timeout ends.
            korvane_test::MessageBoxWatcher boxes;
            box.img_prev();
            QTRY_COMPARE(boxes.texts(), QStringList({"Aucune image précédente trouvée."}));
            QCOMPARE(boxes.titles(), QStringList({"Info"}));
        }
        QCOMPARE(box.view()->image(), shown);
        // Stepping forward loads lamp-2.fits. Stepping again finds no next file and raises its own
        // box.
        QVERIFY(wait_shown(box, [&] { box.img_next(); }));
        QCOMPARE(field<QPushButton>(box, "img_name_btn")->text(), QString("lamp-2.fits"));
        korvane_test::MessageBoxWatcher boxes;
        box.img_next();
        QTRY_COMPARE(boxes.texts(), QStringList({"Aucune image suivante trouvée."}));
    }

    // A catalogue line and a Ctrl-clicked column go into the table, and closing the box stores
    // them as line_pos and wavelength.
    void recalibration_line_picked_added_and_stored() {
        write_series("neon-", 1);
        write_series("vega-", 1);
        korvane::ConfigValue calibration = parse_yaml11("{}");
        RECAL_box box(&owner_, calibration);
        box.set_config("LRproc");
        box.resize(1000, 700);
        box.show();
        // The calibration prefix neon- brings the calibration button into view, naming
        // neon-1.fits.
        QVERIFY(wait_shown(box, [&] { box.set_image("HRproc", {dir_.path(), "vega-", "neon-"}); }));
        QVERIFY(!field<QPushButton>(box, "calib_name_btn")->isHidden());
        QCOMPARE(field<QPushButton>(box, "calib_name_btn")->text(), QString("neon-1.fits"));
        auto* combo = field<QComboBox>(box, "lines_combo");
        // Choosing a catalogue entry copies its wavelength into wave_text.
        combo->setCurrentIndex(combo->findText("H alpha :  6562.81"));
        QCOMPARE(field<QLineEdit>(box, "wave_text")->text(), QString("6562.81"));
        QTest::qWait(50);
        // A Ctrl-click at column 1234 fills posy_text and draws one marker.
        korvane_test::click_pixel(box.view(), 1234, 100, Qt::ControlModifier);
        QCOMPARE(field<QLineEdit>(box, "posy_text")->text(), QString("1234"));
        QCOMPARE(box.image_overlays.size(), qsizetype(1));
        // Adds the picked pair as row 0. The row typed in below with 1234.5 and 6000 does not end
        // up in the stored group.
        box.add_row();
        auto* table = field<QTableWidget>(box, "recal_table");
        table->insertRow(1);
        table->setItem(1, 0, new QTableWidgetItem("1234.5"));
        table->setItem(1, 1, new QTableWidgetItem("6000"));
        box.close();
        QCOMPARE(join_values(calibration.find("line_pos"), ", "), QString("1234"));
        QCOMPARE(calibration.find("wavelength")->items().at(0).as_number(), 6562.81);
        // The wavelength is written as a one-item YAML block list.
        QCOMPARE(QString::fromUtf8(yaml_bytes(*calibration.find("wavelength"))), QString("- 6562.81\n"));

        // A group that already holds two lines fills the table with two rows. For HRproc the
        // catalogue offers 7 entries.
        korvane::ConfigValue kept = parse_yaml11("{line_pos: [10, 20], wavelength: [6506.53, 6532.88]}");
        RECAL_box again(&owner_, kept);
        again.set_config("HRproc");
        QCOMPARE(field<QTableWidget>(again, "recal_table")->rowCount(), 2);
        QCOMPARE(field<QTableWidget>(again, "recal_table")->item(1, 1)->text(), QString("6532.88"));
        QCOMPARE(field<QComboBox>(again, "lines_combo")->count(), 7);
    }

    // The bands come from posy, bin_size and the four sky offsets.
    void binning_zones_drawn_from_the_fields_and_stored() {
        write_series("m42-", 1, 1024, 800);
        // Worked numbers: half of 79 rounds down to 39, so the binning band is 512 ± 39 =
        // 473..551. The last two sky offsets give the upper band 512 + 59 .. 512 + 179 = 571..691,
        // and the first two give the lower band 512 − 180 .. 512 − 60 = 332..452.
        korvane::ConfigValue binning = parse_yaml11("{sky: [180, 60, 59, 179], bin_size: 79, posy: 512}");
        BIN_box box(&owner_, binning);
        QCOMPARE(box.windowTitle(), QString("Gestion zones de binning"));
        box.set_config();
        QCOMPARE(field<QLineEdit>(box, "sky_zone_text")->text(), QString("180, 60, 59, 179"));
        QVERIFY(wait_shown(box, [&] { box.set_image("HRproc", {dir_.path(), "m42-", std::nullopt}); }));
        QCOMPARE(field<QLineEdit>(box, "img_name_text")->text(), QString("m42-1.fits"));
        box.show_reticule();
        QCOMPARE(box.image_overlays.size(), qsizetype(3));
        auto band = [&box](int i) {
            auto* b = qobject_cast<BandRegion*>(box.image_overlays[i]);
            return std::pair<double, double>(b->lo(), b->hi());
        };
        QCOMPARE(band(0), std::make_pair(473.0, 551.0));
        QCOMPARE(band(1), std::make_pair(571.0, 691.0));
        QCOMPARE(band(2), std::make_pair(332.0, 452.0));

        // A posy label of 0 leaves the binning band centred on 512.
        field<QLabel>(box, "posy_lbl")->setText("0");
        box.show_reticule();
        QCOMPARE(band(0), std::make_pair(512.0 - 39, 512.0 + 39));

        // With the label cleared, closing prints the zero-posy error and stores posy 0, while sky
        // and bin_size keep their values.
        field<QLabel>(box, "posy_lbl")->clear();
        korvane_test::Captured printed = korvane_test::capture([&] { box.close(); });
        QCOMPARE(printed.lines, std::vector<std::string>{"Erreur valeur posy à zéro"});
        QCOMPARE(binning.find("posy")->as_integer(), 0);
        QCOMPARE(join_values(binning.find("sky"), ", "), QString("180, 60, 59, 179"));
        QCOMPARE(binning.find("bin_size")->as_integer(), 79);
    }

    // The group is empty, so the box draws its default bands. On a 1000-row image these are posy
    // 500 and sky 227,61,61,227.
    void dragging_the_upper_sky_band_changes_only_its_offsets() {
        write_series("m43-", 1, 1000, 600);
        korvane::ConfigValue binning = parse_yaml11("{}");
        BIN_box box(&owner_, binning);
        box.resize(1000, 800);
        box.show();
        QVERIFY(wait_shown(box, [&] { box.set_image("LRproc", {dir_.path(), "m43-", std::nullopt}); }));
        box.show_reticule();
        QCOMPARE(field<QLineEdit>(box, "sky_zone_text")->text(), QString("227,61,61,227"));
        QTest::qWait(50);
        ImageView* view = box.view();
        // Row 640 lies inside the upper sky band, 500 + 61 .. 500 + 227 = 561..727. The press
        // there, a 20-row move and the release drag that band.
        const QPoint from = korvane_test::screen(view, 300, 640), to = korvane_test::screen(view, 300, 660);
        QTest::mousePress(view->plot(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(view->plot(), to);
        QTest::mouseRelease(view->plot(), Qt::LeftButton, Qt::NoModifier, to);
        // Split on a bare comma because this field holds no spaces.
        const QStringList sky = field<QLineEdit>(box, "sky_zone_text")->text().split(',');
        QCOMPARE(sky[0], QString("227"));
        QCOMPARE(sky[1], QString("61"));
        // The lower-band offsets stay 227 and 61. Both upper offsets grow while their gap stays
        // 227 − 61 = 166, and posy stays 500.
        QVERIFY(sky[2].toInt() > 61 && sky[3].toInt() > 227);
        QCOMPARE(sky[3].toInt() - sky[2].toInt(), 166);
        QCOMPARE(field<QLabel>(box, "posy_lbl")->text(), QString("500"));
    }
};

// Builds the main function that runs these slots.
KORVANE_EDITOR_TEST_MAIN(ImageBoxesTest)
#include "image_boxes_test.moc"
