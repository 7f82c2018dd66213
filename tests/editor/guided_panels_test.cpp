// The guided panels on the real window: loading a panel from its files, storing and writing it,
// the checks before a run, navigation and the LR/HR switch, the series choosers and automatic
// naming, the source choice, a response-calibration result, the geometry box opened from its
// panel, and the spectral type asked of a fake local SIMBAD.
#include "editor/panels/guided_panels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include "editor/boxes/geom_box.h"
#include "editor/boxes/hover_button.h"
#include "editor/common/paths.h"
#include "editor/common/yaml_file.h"
#include "editor/panels/spectral_type.h"
#include "editor/runner/calibration_result.h"
#include "editor/shell/main_wnd_UI.h"
#include "editor/viewers/image_view.h"
#include "editor/viewers/plot_widget.h"
#include "editor/viewers/response_tab.h"
#include "tests/support/capture.h"
#include "tests/support/editor_test_main.h"
#include "tests/support/image_clicks.h"
#include "tests/support/message_boxes.h"
#include "tests/support/screenshot.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"

namespace {

using korvane::ConfigValue;

// Truncates before writing, so a shorter text leaves nothing of an earlier file behind. A failed
// open fails the test and returns from this helper, not from the test.
void write_text(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Gives an empty string when the file cannot be opened, so a comparison with expected text fails
// instead of crashing.
QString read_text(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Each panel's configuration is one YAML file in the program's _configuration folder; for example
// "conf_LR_calib" becomes "_configuration/conf_LR_calib.yaml".
QString conf_path(const QString& name) { return data_path("_configuration/" + name + ".yaml"); }

// Writes a 60 by 300 ramp where each pixel is row plus column, so pixel (2, 5) holds 7. The OBJECT
// keyword is written only when a name is given. The series test relies on this: the Vega images
// carry it and the neon images do not.
void write_image(const QString& path, const char* object = nullptr) {
    korvane_util::Image image(60, 300);
    for (std::size_t r = 0; r < 60; ++r)
        for (std::size_t c = 0; c < 300; ++c) image(r, c) = static_cast<double>(r + c);
    korvane_util::FitsHeader header;
    if (object) header.set("OBJECT", std::string(object));
    korvane_util::save_fits_image_double(path.toStdString(), image, header);
}

// Pixels of the plot drawn at 600 x 300 that are dark enough to read on its white background.
int dark_pixels(QCustomPlot* plot) {
    // Renders at a fixed 600 x 300 size, so counts taken before and after drawing compare even if
    // the widget's own size changes.
    const QImage image = plot->toPixmap(600, 300).toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dark += QColor(image.pixel(x, y)).lightness() < 128;
    return dark;
}

// Returns the console lines that the code printed, so tests can compare messages exactly,
// including when there are none.
std::vector<std::string> printed(const std::function<void()>& code) {
    return korvane_test::capture(code).lines;
}

// A SIMBAD TAP service on 127.0.0.1 answering the spectral types it is given, or, when silent,
// holding every request without an answer until it is closed.
class FakeSimbad : public QObject {
public:
    // Listens on a free port of the loopback address. Each accepted socket is kept in held_ and
    // answered on every readyRead. The environment variable points the panel's query here, so the
    // fake must exist before the button is clicked.
    FakeSimbad(std::map<QString, QString> types, bool silent) : types_(std::move(types)), silent_(silent) {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                held_ << socket;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            }
        });
        qputenv("KORVANE_SIMBAD_URL", url().toUtf8());
    }
    // Removing the variable again keeps the next test from aiming at a server that no longer
    // listens.
    ~FakeSimbad() override { qunsetenv("KORVANE_SIMBAD_URL"); }
    QString url() const { return QString("http://127.0.0.1:%1/tap").arg(server_.serverPort()); }
    // Aborts every accepted connection. In silent mode this is the only way the panel's pending
    // query ends, and it ends in an error.
    void close_held() {
        for (QTcpSocket* socket : held_) socket->abort();
    }

private:
    // Requests may arrive in pieces, so bytes gather in request_ until the blank line after the
    // headers and the whole body are there. For example, headers ending at offset 100 with
    // Content-Length 40 need 144 bytes. A silent fake stops after the headers and never answers.
    void answer(QTcpSocket* socket) {
        request_ += socket->readAll();
        const qsizetype end = request_.indexOf("\r\n\r\n");
        if (end < 0 || silent_) return;
        const QRegularExpression length("Content-Length: (\\d+)", QRegularExpression::CaseInsensitiveOption);
        // With no Content-Length header the capture is empty and converts to 0, so a body-less
        // request is answered at once.
        const qsizetype wanted = length.match(QString::fromLatin1(request_)).captured(1).toLongLong();
        if (request_.size() < end + 4 + wanted) return;
        // Plus signs become spaces before percent-decoding. A literal plus arrives as %2B and so
        // survives as '+' instead of turning into a space.
        const QString query = QUrl::fromPercentEncoding(request_.mid(end + 4).replace('+', ' '));
        request_.clear();
        // The CSV reply always has its header row, plus one row for each known name that appears
        // quoted in the query. An unknown name gets only the header, which the panel reports as
        // not found.
        QByteArray body = "ra,dec,sp_type\n";
        for (const auto& [name, type] : types_)
            if (query.contains("'" + name + "'")) body += "10.5,20.25,\"" + type.toUtf8() + "\"\n";
        // Sends the exact body length and closes the connection, so the client knows the reply is
        // complete.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QString, QString> types_;
    bool silent_;
    // A single buffer is shared by all connections and cleared after each answered request.
    QByteArray request_;
    // Sockets are owned by the server as its children; this list only keeps them for close_held.
    QList<QTcpSocket*> held_;
};

}  // namespace

// Each test gets a fresh window and freshly written configuration through init, and cleanup
// destroys the window. night_ serves as the night's working directory.
class GuidedPanelsTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir night_;
    std::unique_ptr<main_wnd_UI> window_;
    GuidedPanels* panels_ = nullptr;

    template <class T>
    T* w(const QString& name) {
        // Finds a widget of the window by its object name.
        return window_->widget<T>(name);
    }

    // Page indexes as used below: 0 is LR calibration, 1 LR processing, 2 HR calibration and 3 HR
    // processing. Calling intf_checkset_panel_actif after the switch is what loads the shown panel
    // from its files.
    void show_page(int page) {
        w<QStackedWidget>("interface_stacked")->setCurrentIndex(page);
        panels_->intf_checkset_panel_actif();
    }

private slots:
    void init() {
        // removeRecursively deletes the directory itself, so it is created again right after.
        QDir(night_.path()).removeRecursively();
        QDir().mkpath(night_.path());
        // Known starting values for all four panels. The LR calibration file carries a ratio key
        // that the saves below must drop.
        write_text(conf_path("conf_LR_calib"),
                   "sigma_resp: 4\ncalib_mode: 3\nslant: 2\ncalib_file: ''\n"
                   "xlimit: [10, 290]\nratio: 7\nworking_path: ''\nbatch_name: ''\n");
        // batch_name obs_LR names the observation file that LR processing reads and writes in the
        // working directory.
        write_text(conf_path("conf_LR_processing"),
                   "Latitude: 45.5\nsigma_gauss: 2.0\nxlimit: [10, 290]\ncalib_mode: 1\nline_type: none\n"
                   "calib_coef: [1.0e-05, 2.5, 6500.0]\ninstrumental_response: rep_old\ncheck_mode: 0\n"
                   "working_path: ''\nbatch_name: obs_LR\n");
        write_text(conf_path("conf_HR_calib"),
                   "xlimit: [10, 290]\ncalib_mode: 0\nline_type: lateral\n"
                   "auto_calib: [6500, 6700]\nworking_path: ''\nbatch_name: ''\n");
        write_text(conf_path("conf_HR_processing"),
                   "xlimit: [10, 290]\ncalib_mode: 0\nline_type: lateral\n"
                   "instrumental_response: ''\nworking_path: ''\nbatch_name: ''\n");
        // The window is built after the files exist, so it loads these values and not those of an
        // earlier test.
        window_ = std::make_unique<main_wnd_UI>();
        panels_ = window_->guided_panels;
        panels_->set_working_dir(night_.path());
    }
    void cleanup() { window_.reset(); }

    void lr_processing_loads_stores_and_writes_its_files() {
        // The entries under the object's name: the object name, the image base name, the image
        // count, and then pairs of master name and count.
        write_text(
            night_.filePath("obs_LR.yaml"),
            "Alpha Lyr:\n- Alpha Lyr\n- alpha-\n- 3\n- None\n- 0\n- flat\n- 1\n- dark\n- 2\n- offset\n- 4\n"
            "- None\n- 0\n");
        show_page(1);
        QCOMPARE(w<QLineEdit>("LRproc_obj_name_text")->text(), QString("Alpha Lyr"));
        QCOMPARE(w<QLineEdit>("LRproc_nb_img_text")->text(), QString("3"));
        // The calib_coef list is shown joined by ", ", with 1.0e-05 reading as 1e-05.
        QCOMPARE(w<QLineEdit>("LRproc_coef_text")->text(), QString("1e-05, 2.5, 6500.0"));
        QCOMPARE(w<QLineEdit>("LRproc_rep_text")->text(), QString("rep_old"));
        QVERIFY(!w<HoverButton>("hover_LRproc_recal_btn")->isEnabled());
        korvane_test::save_screenshot(window_->ui, "guided_lr_processing_loaded");

        w<QLineEdit>("LRproc_nb_img_text")->setText("5");
        w<QCheckBox>("intf_check_mode_chk")->setChecked(true);
        // false means the save did not ask to stop the run.
        QVERIFY(!panels_->intf_conf_obs_save());
        // Lower-cased, in group order; ratio was never a panel key; the master counts kept.
        QCOMPARE(
            read_text(conf_path("conf_LR_processing")),
            QString(
                "latitude: 45.5\nsigma_gauss: 2.0\nxlimit:\n- 10\n- 290\nslant: 0\ncalib_mode: 1\n"
                "line_type: none\ninstrumental_response: rep_old\ncalib_coef:\n- 1.0e-05\n- 2.5\n- 6500.0\n"
                "check_mode: 1\nworking_path: %1\nbatch_name: obs_LR\n")
                .arg(night_.path()));
        QCOMPARE(
            read_text(night_.filePath("obs_LR.yaml")),
            QString(
                "Alpha Lyr:\n- Alpha Lyr\n- alpha-\n- 5\n- None\n- 0\n- flat\n- 1\n- dark\n- 2\n- offset\n"
                "- 4\n- None\n"));
    }

    // Choosing an extended source enables the binning button. A bin size of 0 makes conf_obs_save
    // return true and print a message, but both files are still written with that value.
    void extended_source_with_zero_binning_writes_but_does_not_run() {
        show_page(1);
        w<QLineEdit>("LRproc_obj_name_text")->setText("Nebula");
        w<QRadioButton>("LRproc_etendu_radio")->setChecked(true);
        QVERIFY(w<HoverButton>("hover_LRproc_bin_btn")->isEnabled());
        // The geometry group starts with a tilt of 0.0 when its key was never in the file.
        QCOMPARE(field_text(*panels_->model.conf_dicts[ConfDicts::geom_dict].find("tilt")), QString("0.0"));
        panels_->model.conf_dicts[ConfDicts::binning_dict].set("bin_size", ConfigValue::integer(0));
        bool stop = false;
        const auto lines = printed([&] { stop = panels_->conf_obs_save(); });
        QVERIFY(stop);
        QCOMPARE(lines, std::vector<std::string>{"valeurs de binning non correctes"});
        QVERIFY(QFile::exists(night_.filePath("obs_LR.yaml")));
        QVERIFY(read_text(conf_path("conf_LR_processing")).contains("bin_size: 0\n"));
        w<QRadioButton>("LRproc_star_radio")->setChecked(true);
        // Going back to a point source disables the binning button again.
        QVERIFY(!w<HoverButton>("hover_LRproc_bin_btn")->isEnabled());
    }

    // With no object name, no observation file is written. The configuration is still written,
    // with calib_mode -1, an added slant of 0 and without the ratio key.
    void empty_object_name_writes_no_observation_file() {
        show_page(0);
        QVERIFY(!panels_->intf_conf_obs_save());
        QVERIFY(!QFile::exists(night_.filePath("obs_LR.yaml")));
        const QString written = read_text(conf_path("conf_LR_calib"));
        QVERIFY(written.contains("batch_name: ''\n"));
        QVERIFY(written.contains("calib_mode: -1\n"));
        QVERIFY(written.contains("slant: 0\n"));
        QVERIFY(!written.contains("ratio"));
    }

    // A fresh program directory has no panel configuration yet: the panel stays empty, and the
    // console holds no error about a file the user never wrote.
    void missing_configuration_loads_silently() {
        // Removing the file simulates a fresh program directory for the LR calibration panel.
        QVERIFY(QFile::remove(conf_path("conf_LR_calib")));
        const auto lines = printed([&] { show_page(0); });
        QCOMPARE(lines, std::vector<std::string>{});
        QVERIFY(panels_->model.intf_obs_file.isEmpty());
    }

    // With no working directory, a save must not fall back to the filesystem root for the
    // observation file. The configuration is still written, and the exit save returns an empty
    // name.
    void a_target_without_working_directory_does_not_run() {
        const QString root_file = QDir::rootPath() + "obs_LR.yaml";
        QVERIFY(!QFile::exists(root_file));
        panels_->set_working_dir("");
        show_page(1);
        w<QLineEdit>("LRproc_obj_name_text")->setText("Vega");
        bool stop = false;
        const auto lines = printed([&] { stop = panels_->intf_conf_obs_save(); });
        QVERIFY(stop);
        QCOMPARE(lines, std::vector<std::string>{"Pas de répertoire sélectionné"});
        QVERIFY(!QFile::exists(root_file));
        QVERIFY(read_text(conf_path("conf_LR_processing")).contains("batch_name: obs_LR\n"));
        // The exit save also returns an empty string and writes nothing at the root.
        QCOMPARE(panels_->intf_save_at_exit(), QString());
        QVERIFY(!QFile::exists(root_file));
    }

    // Choosing HR moves to page 2, sets HR mode, checks automatic calibration and disables
    // recalibration. Choosing LR again reloads the LR calibration page from its file.
    void switch_and_navigation() {
        w<QRadioButton>("calib_lr_radio")->setChecked(true);
        QCOMPARE(panels_->current_page(), 0);
        w<QLineEdit>("LRcalib_proref_text")->setText("P_A0V");
        w<QRadioButton>("calib_hr_radio")->setChecked(true);
        QCOMPARE(panels_->current_page(), 2);
        QVERIFY(window_->state.HR_mode);
        QVERIFY(w<QCheckBox>("HRcalib_autocal_chk")->isChecked());
        QVERIFY(!w<HoverButton>("hover_HRcalib_recal_btn")->isEnabled());
        w<QRadioButton>("calib_lr_radio")->setChecked(true);
        // The LR edit was not saved by a navigation button or a run.
        QCOMPARE(w<QLineEdit>("LRcalib_proref_text")->text(), QString());
        w<QLineEdit>("LRcalib_proref_text")->setText("P_A0V");
        // The navigation button stores page 0 before moving to page 1, so the reference typed in
        // the proref field lands in calib_file.
        w<QPushButton>("LR_proc_btn")->click();
        QCOMPARE(panels_->current_page(), 1);
        QVERIFY(read_text(conf_path("conf_LR_calib")).contains("calib_file: P_A0V\n"));
    }

    // A calibration result fills the LR calibration page with the response file's name and the fit
    // report. Moving on to processing carries over the coefficients and the response name without
    // its .fits suffix.
    void response_calibration_result_reaches_lr_processing() {
        show_page(0);
        CalibrationResult result{{"1.2346e-05", "2.5000", "6500.2500"},
                                 "Root Mean Square Error = 0.0123 A",
                                 night_.filePath("rep_alpha.fits")};
        printed([&] { panels_->show_lr_calibration(result); });
        QCOMPARE(w<QLineEdit>("LRcalib_repname_text")->text(), QString("rep_alpha.fits"));
        QVERIFY(w<QTextEdit>("LRcalib_results_text")->toPlainText().contains("Root Mean Square Error"));
        w<QPushButton>("LR_proc_btn")->click();
        QCOMPARE(w<QLineEdit>("LRproc_coef_text")->text(), QString("1.2346e-05, 2.5000, 6500.2500"));
        QCOMPARE(w<QLineEdit>("LRproc_rep_text")->text(), QString("rep_alpha"));
        // Once the flag is cleared, reloading the processing page shows the stored rep_old again.
        panels_->set_just_lr_calib(false);
        show_page(1);
        QCOMPARE(w<QLineEdit>("LRproc_rep_text")->text(), QString("rep_old"));
    }

    // Choosing one image of a series fills in the base name, the number of files in that series
    // (5) and the object from its OBJECT header. It also moves every panel's directory label, and
    // the window's working directory, to that folder.
    void series_choosers_and_automatic_naming() {
        QTemporaryDir other;
        for (int n = 1; n <= 5; ++n) write_image(other.filePath(QString("Vega-%1.fits").arg(n)), "Vega");
        for (int n = 1; n <= 2; ++n) write_image(other.filePath(QString("Vega_neon-%1.fits").arg(n)));
        show_page(1);
        panels_->images_chosen("LRproc", {other.filePath("Vega-3.fits")});
        QCOMPARE(w<QLineEdit>("LRproc_img_name_text")->text(), QString("Vega-"));
        QCOMPARE(w<QLineEdit>("LRproc_nb_img_text")->text(), QString("5"));
        QCOMPARE(w<QLineEdit>("LRproc_obj_name_text")->text(), QString("Vega"));
        for (const char* label : {"rep_LRcalib_lbl", "rep_LRproc_lbl", "rep_HRcalib_lbl", "rep_HRproc_lbl"})
            QCOMPARE(w<QLabel>(label)->text(), other.path());
        QCOMPARE(window_->state.working_dir, other.path());

        show_page(2);
        // The external neon choice enables the calibration name field. Choosing images then finds
        // the neon series beside them, "Vega_neon-" with 2 files.
        w<QRadioButton>("HRcalib_neon_ext_radio")->setChecked(true);
        QVERIFY(w<QLineEdit>("HRcalib_calib_name_text")->isEnabled());
        panels_->images_chosen("HRcalib", {other.filePath("Vega-3.fits")});
        QCOMPARE(w<QLineEdit>("HRcalib_calib_name_text")->text(), QString("Vega_neon-"));
        QCOMPARE(w<QLineEdit>("HRcalib_nb_calib_text")->text(), QString("2"));

        struct Case {
            const char* separator;
            const char* base;
        };
        // Automatic naming joins the words of the object name with the configured separator and
        // appends "-". With no such files on disk, the count reads -1.
        for (const Case& c : {Case{"_", "Alpha_Lyr-"}, Case{"", "AlphaLyr-"}}) {
            panels_->regle_noms_dict.file_sep = c.separator;
            w<QLineEdit>("LRcalib_obj_name_text")->setText("Alpha Lyr");
            panels_->intf_autofill("LRcalib");
            QCOMPARE(w<QLineEdit>("LRcalib_img_name_text")->text(), QString(c.base));
            QCOMPARE(w<QLineEdit>("LRcalib_nb_img_text")->text(), QString("-1"));
        }
        // Autofilling the LR calibration page leaves the HR calibration fields as they were.
        QCOMPARE(w<QLineEdit>("HRcalib_calib_name_text")->text(), QString("Vega_neon-"));
        // A calibration file from another directory is refused with a message. The name field
        // keeps its earlier series, while the count field reads 1.
        QTemporaryDir elsewhere;
        write_image(elsewhere.filePath("Vega_neon-1.fits"));
        const auto lines = printed(
            [&] { panels_->calib_files_chosen("HRcalib", {elsewhere.filePath("Vega_neon-1.fits")}); });
        QCOMPARE(
            lines,
            std::vector<std::string>{
                "Les fichiers de calibration doivent être dans le même répertoire que les fichiers images"});
        QCOMPARE(w<QLineEdit>("HRcalib_calib_name_text")->text(), QString("Vega_neon-"));
        QCOMPARE(w<QLineEdit>("HRcalib_nb_calib_text")->text(), QString("1"));
    }

    // Opening the geometry box from its hover button, then finishing the image name, displays
    // alpha-1.fits. Two Ctrl-clicks on columns 40 and 250 set the x limits, which the box hands
    // back to the panel's geometry group when it closes.
    void geometry_box_from_its_panel_stores_a_picked_limit() {
        write_image(night_.filePath("alpha-1.fits"));
        show_page(0);
        w<QLineEdit>("LRcalib_img_name_text")->setText("alpha-");
        GEOM_box* box = panels_->geom_box();
        QSignalSpy shown(box, &ImageBox::image_displayed);
        w<HoverButton>("hover_geom_LRcalib_btn")->showLinkedWidget();
        panels_->intf_noms_finished("LRcalib");
        // Display is asynchronous, so the test waits for the image_displayed signal for up to ten
        // seconds.
        QVERIFY(shown.wait(10000));
        QVERIFY(box->isVisible());
        // The field is cleared so the two clicks alone set the limits.
        box->ui->findChild<QLineEdit*>("xlimit_text")->clear();
        for (int x : {40, 250}) korvane_test::click_pixel(box->view(), x, 30, Qt::ControlModifier);
        korvane_test::save_screenshot(box, "guided_geometry_box_picked");
        box->close();
        QCOMPARE(field_text(*panels_->model.conf_dicts[ConfDicts::geom_dict].find("xlimit")),
                 QString("40, 250"));
        panels_->intf_conf_obs_save();
        QVERIFY(read_text(conf_path("conf_LR_calib")).contains("xlimit:\n- 40\n- 250\n"));
    }

    void hr_calibration_profile_shows_on_the_white_plot() {
        const QString profile = night_.filePath("_lamp_20240101_5.fits");
        std::vector<double> intensities(200);
        // 200 points of value 1.0, with a peak of 5.0 wherever i % 40 == 20. That gives five
        // peaks, at 20, 60, 100, 140 and 180, starting at 6500 with a step of 0.5.
        for (std::size_t i = 0; i < intensities.size(); ++i) intensities[i] = i % 40 == 20 ? 5.0 : 1.0;
        korvane_util::save_spec_fits(profile.toStdString(), intensities,
                                     korvane_util::minimal_profile_header(intensities.size(), 6500.0, 0.5));
        show_page(2);
        auto* view = w<PlotWidget>("HRcalib_profile_view");
        // Dark pixels of the empty frame, the baseline that the drawn curve must exceed.
        const int frame_only = dark_pixels(view);
        printed([&] { panels_->show_hr_calibration_profile(profile); });
        QCOMPARE(view->graphCount(), 1);
        QCOMPARE(view->graph(0)->dataCount(), 200);
        // The curve stands out on the white background: many more dark pixels than the frame's.
        QVERIFY2(dark_pixels(view) > frame_only + 500, qPrintable(QString::number(dark_pixels(view))));
        korvane_test::save_screenshot(window_->ui, "guided_hr_calibration_profile");

        // Its button takes the run's profile to the response builder.
        window_->state.racine_list = {profile};
        w<QPushButton>("HRcalib_goto_rep_btn")->click();
        QCOMPARE(w<QTabWidget>("tab_main")->currentWidget(), w<QWidget>("tab_rep"));
        QVERIFY(window_->response_tab->object.has_value());
        QCOMPARE(window_->response_tab->object->pro.size(), std::size_t{200});

        // An unreadable profile prints "pb profil" as the last line and removes the earlier graph.
        const auto lines =
            printed([&] { panels_->show_hr_calibration_profile(night_.filePath("none.fits")); });
        // After the reader's own message.
        QVERIFY(!lines.empty());
        QCOMPARE(lines.back(), std::string("pb profil"));
        QCOMPARE(view->graphCount(), 0);
    }

    // A response saved in the response tab is written as the HR processing response. The expected
    // text lists the keys in alphabetical order. The watcher records every message box shown
    // meanwhile.
    void saved_response_becomes_the_hr_processing_response() {
        korvane_test::MessageBoxWatcher boxes;
        show_page(2);
        emit window_->response_tab->response_saved("rep_alpha");
        QCOMPARE(
            read_text(conf_path("conf_HR_processing")),
            QString("batch_name: ''\ncalib_mode: 0\ninstrumental_response: rep_alpha\nline_type: lateral\n"
                    "working_path: ''\nxlimit:\n- 10\n- 290\n"));
        // The processing page, loaded after the save, shows the written response name.
        show_page(3);
        QCOMPARE(w<QLineEdit>("HRproc_repfile_text")->text(), QString("rep_alpha"));
        // While the panel is shown, its field follows, so that storing it keeps the new response.
        emit window_->response_tab->response_saved("rep_beta");
        QCOMPARE(w<QLineEdit>("HRproc_repfile_text")->text(), QString("rep_beta"));
        panels_->intf_conf_obs_save();
        QVERIFY(read_text(conf_path("conf_HR_processing")).contains("instrumental_response: rep_beta\n"));
        QVERIFY(boxes.texts().isEmpty());

        // Without the configuration file, the save fails. It prints one line and shows one box
        // with the same text, and the shown field keeps rep_beta.
        QFile::remove(conf_path("conf_HR_processing"));
        const auto lines = printed([&] { emit window_->response_tab->response_saved("rep_gamma"); });
        const QString message = "Erreur en sauvant le fichier : " + conf_path("conf_HR_processing");
        QCOMPARE(lines, std::vector<std::string>{message.toStdString()});
        // The box may appear only after control returns to the event loop, hence a retrying
        // comparison.
        QTRY_COMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts().first().startsWith(message));
        QCOMPARE(w<QLineEdit>("HRproc_repfile_text")->text(), QString("rep_beta"));
    }

    // The luminosity class is kept only up to its Roman numeral, and "IV-V" keeps its first class.
    // An A type without a class stays as it is. A type with several letter classes, or an empty
    // type, gives no result.
    void simplified_spectral_types() {
        struct Case {
            const char* type;
            const char* simplified;  // nullptr: not a type
        };
        for (const Case& c :
             {Case{"A1Va", "A1V"}, Case{"A0III", "A0III"}, Case{"B9V", "B9V"}, Case{"A2Ib", "A2I"},
              Case{"F5 IV-V", "F5IV"}, Case{"A0", "A0"}, Case{"kA2hA5mA7V", nullptr}, Case{"", nullptr}}) {
            const auto simplified = simplified_spectral_type(c.type);
            QCOMPARE(simplified.has_value(), c.simplified != nullptr);
            if (c.simplified) QCOMPARE(*simplified, QString(c.simplified));
        }
    }

    void spectral_type_from_simbad() {
        // Each known name gets a fixed type, and any other name gets an empty CSV.
        FakeSimbad simbad({{"Star One", "A1V"}, {"Star Two", "A0III"}, {"Star Three", "B9V"}}, false);
        struct Case {
            const char* name;
            std::vector<std::string> lines;
            const char* reference;
        };
        // A1V gets the nearest Pickles file P_A0V and a third line saying so. A0III maps directly
        // to P_A0III. A B type is refused with a message. An unknown name only reports that it was
        // not found. In the last two cases the reference stays as it was.
        const Case cases[] = {
            {"Star One",
             {"Type spectral : A1V", "Type spectral simplifié : A1V",
              "Fichier pickles le plus proche : P_A0V"},
             "P_A0V"},
            {"Star Two", {"Type spectral : A0III", "Type spectral simplifié : A0III"}, "P_A0III"},
            {"Star Three",
             {"Type spectral : B9V", "Type spectral simplifié : B9V",
              "Type spectral de l'etoile doit etre de type A"},
             "unchanged"},
            {"Nobody", {"Objet non trouvé"}, "unchanged"},
        };
        show_page(0);
        for (const Case& c : cases) {
            // Each case resets the reference, so a case that should not set it shows "unchanged".
            w<QLineEdit>("LRcalib_proref_text")->setText("unchanged");
            w<QLineEdit>("LRcalib_obj_name_text")->setText(c.name);
            // A new spy for each case, so wait sees only this case's signal.
            QSignalSpy done(panels_, &GuidedPanels::spectral_type_done);
            // The wait runs inside the capture, so lines printed when the asynchronous answer
            // arrives are recorded too.
            const auto lines = printed([&] {
                w<QPushButton>("LRcalib_typesp_btn")->click();
                QVERIFY(done.wait(15000));
            });
            QCOMPARE(lines, c.lines);
            QCOMPARE(w<QLineEdit>("LRcalib_proref_text")->text(), QString(c.reference));
        }
    }

    void silent_simbad_leaves_the_window_responsive() {
        // A silent fake holds the request until close_held, testing that the query does not block
        // the event loop.
        FakeSimbad simbad({}, true);
        show_page(0);
        w<QLineEdit>("LRcalib_proref_text")->setText("unchanged");
        w<QLineEdit>("LRcalib_obj_name_text")->setText("Star One");
        QSignalSpy done(panels_, &GuidedPanels::spectral_type_done);
        std::vector<std::string> lines;
        lines = printed([&] {
            w<QPushButton>("LRcalib_typesp_btn")->click();
            // The window answers while the query waits.
            QElapsedTimer clock;
            clock.start();
            QTimer tick;
            int ticks = 0;
            connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
            // A 20 ms timer gets up to 25 ticks in 500 ms. At least 10 shows that events kept
            // running while the query was pending.
            tick.start(20);
            QTest::qWait(500);
            QVERIFY(ticks >= 10);
            QVERIFY(done.isEmpty());
            // Aborting the held connections ends the query with an error, which must still emit
            // spectral_type_done.
            simbad.close_held();
            QVERIFY(done.wait(15000));
        });
        QCOMPARE(lines.size(), std::size_t{1});
        QVERIFY(QString::fromStdString(lines[0]).startsWith("Erreur Simbad : "));
        QCOMPARE(w<QLineEdit>("LRcalib_proref_text")->text(), QString("unchanged"));
    }
};

// Defines the test program's main for this test class.
KORVANE_EDITOR_TEST_MAIN(GuidedPanelsTest)
#include "guided_panels_test.moc"
