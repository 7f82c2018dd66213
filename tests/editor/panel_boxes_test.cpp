// The parameter boxes on the real window and a simulator night: each box opened from its guided
// panel's hover button, edited, closed, and its values in the configuration file the panel
// writes.
#include <QEnterEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>
#include <memory>

#include "editor/boxes/dof_box.h"
#include "editor/boxes/geom_box.h"
#include "editor/boxes/hover_button.h"
#include "editor/boxes/obsinfos_box.h"
#include "editor/boxes/profile_box.h"
#include "editor/common/paths.h"
#include "editor/panels/guided_panels.h"
#include "editor/shell/main_wnd_UI.h"
#include "editor/viewers/image_view.h"
#include "tests/support/demo_night.h"
#include "tests/support/editor_test_main.h"
#include "tests/support/image_clicks.h"
#include "tests/support/screenshot.h"
#include "tests/support/text_files.h"

namespace {

// Path of a panel's configuration file in the data directory; "conf_HR_calib" gives
// "_configuration/conf_HR_calib.yaml", the file open_hr_calibration writes and intf_conf_obs_save
// rewrites.
QString conf_path(const QString& name) { return data_path("_configuration/" + name + ".yaml"); }

// The mouse comes to rest on a hover button.
void hover(HoverButton* button) {
    // Only the enter event is sent, with its local and scene positions both at the button's
    // centre; the tests expect that alone to show the box, without any click.
    const QPointF centre = QRectF(button->rect()).center();
    QEnterEvent enter(centre, centre, button->mapToGlobal(centre));
    QApplication::sendEvent(button, &enter);
}

template <class T>
T* field(BoxBase* box, const char* name) {
    // Widgets are looked up by object name in the box's ui; qFatal ends the whole run on an
    // unknown name, so a renamed form widget stops the tests here instead of being dereferenced as
    // null later.
    auto* found = box->ui->findChild<T*>(name);
    if (found == nullptr) qFatal("no widget %s", name);
    return found;
}

}  // namespace

class PanelBoxesTest : public QObject {
    Q_OBJECT
private:
    // Built once in initTestCase and shared by every test, while the window is rebuilt by each
    // test and destroyed in cleanup.
    std::unique_ptr<korvane_test::DemoNight> night_;
    std::unique_ptr<main_wnd_UI> window_;
    // Points into window_, so it is left dangling by cleanup until the next open_hr_calibration
    // sets it again.
    GuidedPanels* panels_ = nullptr;

    template <class T>
    T* w(const QString& name) {
        return window_->widget<T>(name);
    }

    // The HR calibration panel loaded on the night, showing the night's star images.
    void open_hr_calibration() {
        // Written before the window is built; the values the boxes are later expected to show
        // (sigma 1.0, norm 6640, 6660, latitude 45.5) and the xlimit the geometry test replaces
        // come from this text.
        korvane_test::write_file(
            conf_path("conf_HR_calib"),
            "xlimit: [10, 290]\ncalib_mode: 0\nline_type: lateral\nsigma_gauss: 1.0\n"
            "norm_wave: [6640, 6660]\nlatitude: 45.5\nworking_path: ''\nbatch_name: ''\n");
        window_ = std::make_unique<main_wnd_UI>();
        panels_ = window_->guided_panels;
        panels_->set_working_dir(night_->directory());
        // Page 2 of the stacked interface is the one these tests treat as HR calibration; the
        // active-panel check runs after the switch, so that page is current when it runs.
        w<QStackedWidget>("interface_stacked")->setCurrentIndex(2);
        panels_->intf_checkset_panel_actif();
        // The image prefix from which the geometry box's image button is expected to read
        // "vega-1.fits".
        w<QLineEdit>("HRcalib_img_name_text")->setText("vega-");
    }

private slots:
    void initTestCase() {
        night_ = std::make_unique<korvane_test::DemoNight>();
        QVERIFY(night_->ok());
    }
    void cleanup() { window_.reset(); }

    void geometry_box_from_its_hover_button_picks_limits_on_the_night() {
        open_hr_calibration();
        GEOM_box* box = panels_->geom_box();
        // The spy is made before the names are committed so the first image_displayed cannot be
        // missed; the image is then awaited for up to ten seconds.
        QSignalSpy shown(box, &ImageBox::image_displayed);
        panels_->intf_noms_finished("HRcalib");
        QVERIFY(shown.wait(10000));
        auto* button = w<HoverButton>("hover_geom_HRcalib_btn");
        // Hovering shows the box; clicking the same button pins it, and closing the box later both
        // hides and unpins it.
        hover(button);
        QVERIFY(box->isVisible());
        button->click();
        QVERIFY(box->isPinned());
        QCOMPARE(field<QPushButton>(box, "img_name_btn")->text(), QString("vega-1.fits"));
        const auto columns = static_cast<int>(box->view()->image()->columns());
        const auto rows = static_cast<int>(box->view()->image()->rows());
        // The limits sit a tenth of the width in from each edge: with 300 columns, first is 30 and
        // last is 270.
        const int first = columns / 10, last = columns - columns / 10;
        // The resize and short wait let the view settle its layout before click_pixel turns image
        // coordinates into screen positions.
        box->resize(1000, 700);
        QTest::qWait(50);
        // Control-clicks at the two columns on the middle row; the box writes them into
        // xlimit_text as "first, last".
        for (int x : {first, last}) korvane_test::click_pixel(box->view(), x, rows / 2, Qt::ControlModifier);
        QCOMPARE(field<QLineEdit>(box, "xlimit_text")->text(), QString("%1, %2").arg(first).arg(last));
        // The axes are set to the whole image and replotted at once only so the screenshot shows
        // the full frame.
        box->view()->plot()->xAxis->setRange(0, columns);
        box->view()->plot()->yAxis->setRange(0, rows);
        box->view()->plot()->replot(QCustomPlot::rpImmediateRefresh);
        korvane_test::save_screenshot(box, "geometry_box_on_the_night");
        box->close();
        QVERIFY(!box->isVisible());
        QVERIFY(!box->isPinned());
        panels_->intf_conf_obs_save();
        // The saved file holds xlimit as a block sequence, not in the flow form it was written
        // with in open_hr_calibration.
        QVERIFY(korvane_test::read_text(conf_path("conf_HR_calib"))
                    .contains(QString("xlimit:\n- %1\n- %2\n").arg(first).arg(last)));
    }

    void geometry_box_offers_the_lamp_image_with_an_external_lamp_and_a_lamp_count() {
        open_hr_calibration();
        // The lamp prefix, from which the lamp button is expected to read "neon-1.fits".
        w<QLineEdit>("HRcalib_calib_name_text")->setText("neon-");
        GEOM_box* box = panels_->geom_box();
        auto* lamp = field<QPushButton>(box, "calib_name_btn");
        struct Case {
            const char* radio;
            const char* count;
            bool offered;
        };
        // Only an external lamp with a count of 2 offers the lamp image; a count of -1, an empty
        // count, or the lateral radio hides it. Each case commits the names again so the button's
        // state is recomputed.
        for (const Case& c :
             {Case{"HRcalib_neon_ext_radio", "-1", false}, Case{"HRcalib_neon_ext_radio", "", false},
              Case{"HRcalib_neon_lat_radio", "2", false}, Case{"HRcalib_neon_ext_radio", "2", true}}) {
            w<QRadioButton>(c.radio)->setChecked(true);
            w<QLineEdit>("HRcalib_nb_calib_text")->setText(c.count);
            panels_->intf_noms_finished("HRcalib");
            // isHidden reads the button's own flag, so the check holds while the box itself is not
            // shown.
            QCOMPARE(!lamp->isHidden(), c.offered);
        }
        QCOMPARE(lamp->text(), QString("neon-1.fits"));
        QSignalSpy shown(box, &ImageBox::image_displayed);
        lamp->click();
        // The lamp image loads asynchronously; the test polls until the last image_displayed
        // carries a path ending in the lamp's file.
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty() && shown.last().at(0).toString().endsWith("/neon-1.fits"),
                                 10000);
        QCOMPARE(box->curr_img, QString("calib"));
    }

    void value_boxes_from_their_hover_buttons_write_the_panel_configuration() {
        open_hr_calibration();

        // Boxes are found by type in the window's ui rather than by name.
        auto* profile = window_->ui->findChild<PROFILE_box*>();
        hover(w<HoverButton>("hover_pro_HRcalib_btn"));
        QVERIFY(profile->isVisible());
        QCOMPARE(field<QLineEdit>(profile, "sigma_text")->text(), QString("1.0"));
        QCOMPARE(field<QLineEdit>(profile, "norm_text")->text(), QString("6640, 6660"));
        // A comma decimal and a list without a space; after saving, the file is expected to hold
        // sigma_gauss 1.2 and norm_wave 6600, 6620.
        field<QLineEdit>(profile, "sigma_text")->setText("1,25");
        field<QLineEdit>(profile, "norm_text")->setText("6600,6620");
        profile->close();

        auto* infos = window_->ui->findChild<OBSINFOS_box*>();
        hover(w<HoverButton>("hover_obsinfos_btn"));
        QCOMPARE(field<QLineEdit>(infos, "lat_text")->text(), QString("45.5"));
        // A longitude of 2.5 is expected although the configuration written for this test has
        // none.
        QCOMPARE(field<QLineEdit>(infos, "long_text")->text(), QString("2.5"));
        infos->close();

        auto* masters = window_->ui->findChild<DOF_box*>();
        hover(w<HoverButton>("hover_DOF_HRcalib_btn"));
        QVERIFY(masters->isVisible());
        field<QLineEdit>(masters, "offset_text")->setText("offset-");
        // The count button fills offset_nb_text for the "offset-" prefix; the demo night is
        // expected to give 3, and closing the box carries that count into the model's target.
        field<QPushButton>(masters, "nb_offset_btn")->click();
        QCOMPARE(field<QLineEdit>(masters, "offset_nb_text")->text(), QString("3"));
        korvane_test::save_screenshot(masters, "master_files_box_on_the_night");
        masters->close();
        QCOMPARE(panels_->model.cible_dict.find("nb_offset")->as_integer(), 3);

        panels_->intf_conf_obs_save();
        const QString written = korvane_test::read_text(conf_path("conf_HR_calib"));
        // Keys absent from the configuration written in open_hr_calibration (kernel_size,
        // longitude, altitude, observer) are expected in the saved file too.
        for (const char* line : {"sigma_gauss: 1.2\n", "norm_wave:\n- 6600\n- 6620\n", "kernel_size: 0\n",
                                 "latitude: 45.5\n", "longitude: 2.5\n", "altitude: 0\n", "observer: ''\n"})
            QVERIFY2(written.contains(line), qPrintable(written));
    }
};

KORVANE_EDITOR_TEST_MAIN(PanelBoxesTest)
#include "panel_boxes_test.moc"
