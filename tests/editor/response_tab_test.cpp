// The response builder tab alone on the loaded form: a star whose observed profile is a known
// cubic response times its reference spectrum, divided, picked, smoothed, cleaned, cancelled
// and saved; a simulated G star's processed profile, whose smoothed response follows the
// simulator's own and then corrects a processing run; and the bad inputs, each refused with a box
// naming the file.
#include "editor/viewers/response_tab.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>

#include "editor/boxes/form_loader.h"
#include "editor/common/editor_state.h"
#include "editor/common/form_widget.h"
#include "editor/common/paths.h"
#include "editor/viewers/plot_widget.h"
#include "editor/viewers/spectrum_tab.h"
#include "engine/entry.h"
#include "tests/support/capture.h"
#include "tests/support/editor_test_main.h"
#include "tests/support/fits_fixtures.h"
#include "tests/support/message_boxes.h"
#include "tests/support/screenshot.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"
#include "toolkit/profile_operations.h"

namespace {
// The instrument's response: a cubic over the object's range, 1 to 2.4.
double true_response(double w) {
    // At 6500 t is -1 and the response is 1.0; at 6600 it is 2.0; at 6700 t is 1 and it is 2.4.
    const double t = (w - 6600.0) / 100.0;
    return 2.0 + 0.5 * t - 0.3 * t * t + 0.2 * t * t * t;
}
// The star's spectrum: a flat continuum with H-alpha.
double star(double w) { return 1.0 - 0.5 * std::exp(-std::pow(w - 6563.0, 2) / 8.0); }

// n values of f at start, start + step and so on; 6500, 0.5, 401 covers 6500..6700 A.
std::vector<double> samples(double start, double step, int n, const std::function<double(double)>& f) {
    std::vector<double> values;
    for (int i = 0; i < n; ++i) values.push_back(f(start + step * i));
    return values;
}

// The average; an empty vector divides zero by zero.
double mean(const std::vector<double>& v) {
    return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

// Members are built in declaration order, which the fixture depends on: the form and state before
// SpectrumTab, SpectrumTab before ResponseTab, and the form before the plot is looked up in it.
struct Tab {
    QTemporaryDir directory;
    std::unique_ptr<QMainWindow> form{qobject_cast<QMainWindow*>(load_form(resource_path("editor_6.ui")))};
    EditorState state;
    SpectrumTab spectrum{form.get(), state};
    ResponseTab room{form.get(), state, spectrum};
    PlotWidget* plot = widget<PlotWidget>("rep_profil_view");

    Tab() {
        // Saved responses land in this temporary directory (see the smoothed-response test).
        state.spc_file_dir = directory.path();
        form->show();
        form->resize(1400, 900);
        // The response tab is made current and the window exposed before anything is drawn or
        // clicked.
        widget<QTabWidget>("tab_main")->setCurrentWidget(widget<QWidget>("tab_rep"));
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    template <class T>
    T* widget(const char* name) {
        return form_widget<T>(form.get(), name);
    }
    bool enabled(const char* name) { return widget<QWidget>(name)->isEnabled(); }
    QString text(const char* name) { return widget<QLineEdit>(name)->text(); }
    // A one-dimensional profile with a minimal header; the fixed DATE-OBS is what the proposed
    // response name "_rep_20240315" is built from.
    QString write(const QString& name, const std::vector<double>& values, double crval1, double cdelt1) {
        const QString path = directory.filePath(name);
        korvane_util::FitsHeader header = korvane_util::minimal_profile_header(values.size(), crval1, cdelt1);
        header.set("DATE-OBS", std::string("2024-03-15T21:36:00"));
        korvane_util::save_spec_fits(path.toStdString(), values, header);
        return path;
    }
    // The file is closed when the QFile goes out of scope.
    QString write_text(const QString& name, const QString& content) {
        const QString path = directory.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content.toUtf8());
        return path;
    }
    // Object 6500..6700 A at 0.5 A: the star times the response, on a scale of its own.
    QString object_file() {
        // 401 samples cover 6500..6700 A; the factor 800 keeps the object off the reference's
        // scale, so the mean scaling can be seen.
        return write("star.fits",
                     samples(6500, 0.5, 401, [](double w) { return 800 * star(w) * true_response(w); }), 6500,
                     0.5);
    }
    // Reference 6400..6800 A at 0.25 A, wider than the object.
    QString reference_file() { return write("ref_a0v.fits", samples(6400, 0.25, 1601, star), 6400, 0.25); }
    void load() {
        // The object is read first, since the reference controls stay disabled until an object is
        // loaded.
        room.rep_obj_read(object_file());
        room.rep_ref_read(reference_file());
    }
    void click(double w) {
        // The click is snapped to the nearest division sample and aimed at its plotted pixel, so
        // the pick lands on the curve.
        const std::size_t i = korvane_util::nearest_index(room.division->lamb, w);
        const QPoint at(qRound(plot->xAxis->coordToPixel(room.division->lamb[i])),
                        qRound(plot->yAxis->coordToPixel(room.division->pro[i])));
        QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, at);
    }
};

// A simulated night of a G star with its reference spectrum in _calib, which is also the
// program directory of its runs. Its processing runs calibrate with the simulator's own
// dispersion law, so that the response is all that differs between the profile and the star.
class StarNight {
public:
    StarNight() {
        QProcess simulator;
        // The simulator's printed output is discarded; its files and truth.json are written into
        // the temporary directory.
        simulator.setStandardOutputFile(QProcess::nullDevice());
        simulator.start(QString(KORVANE_BIN_DIR) + "/korvane-sim", {"lr-star-g", directory_.path()});
        QFile truth(path("truth.json"));
        // ok holds only when the simulator finishes within two minutes with exit code 0 and
        // truth.json opens; truth_ is parsed either way and stays empty on failure.
        ok_ =
            simulator.waitForFinished(120000) && simulator.exitCode() == 0 && truth.open(QIODevice::ReadOnly);
        truth_ = QJsonDocument::fromJson(truth.readAll()).object();
    }
    bool ok() const { return ok_; }
    QString path(const QString& name) const { return QDir(directory_.path()).filePath(name); }
    // Runs a processing of the star with `more` configuration lines; its first profile, or "".
    QString process(const QString& more) const {
        QStringList coefficients;
        // Seventeen significant digits carry each double coefficient through the text unchanged.
        for (const QJsonValue& c : truth_["dispersion"].toObject()["coefficients"].toArray())
            coefficients << QString::number(c.toDouble(), 'g', 17);
        const QString configuration = path("_configuration/process.yaml");
        QFile file(configuration);
        // The configuration is rewritten from scratch on each call; a file that cannot be opened
        // gives an empty result.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        file.write(("working_path: \"" + directory_.path() + "/\"\ncalib_mode: 1\nline_type: \"none\"\n" +
                    "calib_coef: [" + coefficients.join(", ") + "]\ncrop_wave: [3900, 7200]\n" +
                    "xlimit: [300, 1700]\n" + more)
                       .toUtf8());
        file.close();
        std::vector<std::string> profiles;
        // The engine's printed output is captured so it does not reach the test log.
        korvane_test::capture([&] {
            profiles = korvane::main(configuration.toStdString(), directory_.path().toStdString() + "/");
        });
        return profiles.empty() ? QString() : QString::fromStdString(profiles.front());
    }
    // The response of the flat-fielded instrument: the flat (the lamp's black body seen through
    // the same optics) takes the optics' throughput out, leaving the atmosphere over the lamp.
    double flat_fielded_response(double w) const {
        const QJsonObject response = truth_["response"].toObject();
        const QJsonArray wavelengths = response["wavelengths"].toArray();
        const QJsonArray atmosphere = response["atmosphere"].toArray();
        // Finds the first sample at or above w, starting from index 1, and interpolates the
        // atmosphere linearly between it and the sample before; beyond either end the outermost
        // pair is extrapolated.
        int i = 1;
        while (i + 1 < wavelengths.size() && wavelengths[i].toDouble() < w) ++i;
        const double w0 = wavelengths[i - 1].toDouble(), w1 = wavelengths[i].toDouble();
        const double a = atmosphere[i - 1].toDouble() +
                         (atmosphere[i].toDouble() - atmosphere[i - 1].toDouble()) * (w - w0) / (w1 - w0);
        const double temperature = truth_["frames"].toObject()["flat_lamp_temperature_k"].toDouble();
        // The divisor is Planck's law without its constant factor, with 1.4387769e8 being the
        // second radiation constant in angstrom kelvin; the dropped factor cancels in shape_error,
        // which divides each curve by its mean.
        return a / (std::pow(w, -5) / std::expm1(1.4387769e8 / (w * temperature)));
    }

private:
    QTemporaryDir directory_;
    QJsonObject truth_;
    bool ok_ = false;
};

// Largest relative distance between the shapes (each divided by its mean) of a and b.
double shape_error(const std::vector<double>& a, const std::vector<double>& b) {
    // Each shape is divided by its own mean and the gap is taken relative to b, so b must have no
    // zeros; a sets the length and b is indexed alike, so b needs at least as many samples.
    const double ma = mean(a), mb = mean(b);
    double worst = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(a[i] / ma - b[i] / mb) / (b[i] / mb));
    return worst;
}
}  // namespace

class ResponseTabTest : public QObject {
    Q_OBJECT
private slots:
    void object_proposes_the_response_name_and_enables_the_references() {
        Tab tab;
        // Before any object is read, every reference and response control is disabled.
        for (const char* name :
             {"rep_ref_filename_btn", "rep_local_btn", "rep_trans_value_spin", "rep_valide_btn",
              "rep_filter_btn", "rep_save_btn", "rep_clean_mode_btn", "rep_blur_btn"})
            QVERIFY2(!tab.enabled(name), name);
        QCOMPARE(tab.widget<QStackedWidget>("reponse_panel")->currentIndex(), 1);
        tab.room.rep_obj_read(tab.object_file());
        // The proposed name joins "_rep_" with the date from the object's DATE-OBS.
        QCOMPARE(tab.text("rep_repname_text"), QString("_rep_20240315"));
        QVERIFY(tab.enabled("rep_ref_filename_btn") && tab.enabled("rep_local_btn"));
        QVERIFY(!tab.enabled("rep_valide_btn"));
        // The object's graph is named after the file's base name and drawn in blue.
        QCOMPARE(tab.plot->graph(0)->name(), QString("star"));
        QCOMPARE(tab.plot->graph(0)->pen().color(), QColor("blue"));
    }

    void reference_is_cut_to_the_object_and_scaled_to_its_mean() {
        Tab tab;
        tab.load();
        const ProfileFile& ref = *tab.room.reference;
        // The reference is cut 2 A wider than the object on each side, starting at 6498, and
        // scaled so its mean equals the object's.
        QCOMPARE(ref.lamb.front(), 6498.0);
        QVERIFY(ref.lamb.back() <= 6702.0 && ref.lamb.back() >= 6701.5);
        QVERIFY(std::abs(mean(ref.pro) / mean(tab.room.object->pro) - 1) < 1e-9);
        QVERIFY(tab.enabled("rep_trans_value_spin") && tab.enabled("rep_valide_btn") &&
                tab.enabled("rep_blur_btn"));
        // Object, reference and division make three graphs.
        QCOMPARE(tab.plot->graphCount(), 3);
        QCOMPARE(tab.plot->graph(2)->name(), QString("Division"));
        QCOMPARE(tab.plot->graph(2)->pen().color(), QColor("seagreen"));
        // The division is the response up to a constant: the reference's lines are gone.
        QVERIFY(shape_error(tab.room.division->pro,
                            samples(6500, 0.5, int(tab.room.division->pro.size()), true_response)) < 1e-3);
        korvane_test::save_screenshot(tab.form.get(), "response_tab_object_reference_division");
    }

    void undefined_reference_values_become_one() {
        Tab tab;
        tab.room.rep_obj_read(tab.object_file());
        std::vector<double> values = samples(6400, 0.25, 1601, star);
        // Index 600 is at 6400 + 600 * 0.25 = 6550 A; after reading, that sample is 1.0 and every
        // value is finite.
        values[600] = std::nan("");
        tab.room.rep_ref_read(tab.write("ref_gap.fits", values, 6400, 0.25));
        const ProfileFile& ref = *tab.room.reference;
        QCOMPARE(ref.pro[korvane_util::nearest_index(ref.lamb, 6550.0)], 1.0);
        QVERIFY(std::all_of(ref.pro.begin(), ref.pro.end(), [](double v) { return std::isfinite(v); }));
    }

    void shift_and_back_gives_the_first_division() {
        Tab tab;
        tab.load();
        const std::vector<double> first = tab.room.division->pro;
        auto* spin = tab.widget<QDoubleSpinBox>("rep_trans_value_spin");
        // Two samples: the reference at lambda is the saved one at lambda - 0.5.
        spin->setValue(0.5);
        const ProfileFile& ref = *tab.room.reference;
        const std::size_t i = korvane_util::nearest_index(ref.lamb, 6563.5);
        // The shifted reference is taken from the saved copy, so 0.5 A moves the values by two
        // samples.
        QCOMPARE(ref.pro[i], tab.room.saved_reference->pro[i - 2]);
        spin->setValue(0.3);
        QVERIFY(tab.room.division->pro != first);
        spin->setValue(0.0);
        // Each shift starts from the saved copy, so returning to 0 gives back the first division
        // exactly, and the graphs are replaced rather than added.
        QCOMPARE(tab.room.division->pro, first);
        QCOMPARE(tab.plot->graphCount(), 3);
    }

    void four_clicks_give_a_cubic_response_and_two_none() {
        Tab tab;
        tab.load();
        // Validating leaves the division alone on the plot, with y running from 0.8 times its
        // minimum to 1.1 times its maximum.
        tab.room.rep_valide();
        QCOMPARE(tab.plot->graphCount(), 1);
        QVERIFY(std::abs(tab.plot->yAxis->range().lower - 0.8 * tab.room.division_min) < 1e-9);
        QVERIFY(std::abs(tab.plot->yAxis->range().upper - 1.1 * tab.room.division_max) < 1e-9);
        QVERIFY(tab.enabled("rep_filter_btn") && tab.enabled("rep_hires_btn"));

        tab.click(6530);
        tab.click(6580);
        QCOMPARE(tab.text("rep_lamb_list_text"), QString("6530.00, 6580.00"));
        // Two picks at 6530 and 6580, listed with two decimals, produce no response and keep
        // saving disabled.
        tab.room.rep_filter();
        QVERIFY(!tab.room.response);
        QVERIFY(!tab.enabled("rep_save_btn"));

        tab.click(6630);
        tab.click(6680);
        QCOMPARE(tab.text("rep_lamb_list_text"), QString("6530.00, 6580.00, 6630.00, 6680.00"));
        QCOMPARE(tab.room.markers.size(), std::size_t(4));
        // Each pick gets an orange ellipse marker 10 A wide in data units, twenty times the 0.5 A
        // sample step.
        auto* marker = static_cast<QCPItemEllipse*>(tab.room.markers[0]);
        QCOMPARE(marker->pen().color(), QColor(255, 102, 0));
        QCOMPARE(marker->bottomRight->coords().x() - marker->topLeft->coords().x(), 20 * 0.5);
        // With four picks a response is built that matches the cubic division within 1e-3, and
        // saving is enabled.
        tab.room.rep_filter();
        QVERIFY(tab.room.response);
        QVERIFY(shape_error(tab.room.response->pro, tab.room.division->pro) < 1e-3);
        QCOMPARE(tab.plot->graph(1)->name(), QString("reponse"));
        QVERIFY(tab.enabled("rep_save_btn"));

        // Undo clears the picks and markers, disables saving and leaves only the division.
        tab.room.rep_filter_undo();
        QVERIFY(tab.text("rep_lamb_list_text").isEmpty() && tab.room.markers.empty());
        QVERIFY(!tab.enabled("rep_save_btn"));
        QCOMPARE(tab.plot->graphCount(), 1);
    }

    void cleaning_band_clean_and_cancel() {
        Tab tab;
        tab.load();
        tab.room.rep_valide();
        // Turning clean mode on proposes a band and enables region selection.
        tab.widget<QPushButton>("rep_clean_mode_btn")->setChecked(true);
        const std::vector<double>& lamb = tab.room.division->lamb;
        // With k a tenth of the sample count, the proposed band spans lamb[n - 2k] to lamb[n - k]:
        // for 401 samples k is 40 and the band runs 6660.5..6680.5 A.
        const std::size_t n = lamb.size(), k = n / 10;
        const std::optional<Band> band = tab.plot->view_box()->region();
        QVERIFY(band);
        QCOMPARE(band->lo, lamb[n - 2 * k]);
        QCOMPARE(band->hi, lamb[n - k]);
        QVERIFY(tab.plot->view_box()->enable_region_selection);

        const std::vector<double> before = tab.room.division->pro;
        // The proposed band is replaced by 6550..6580 before cleaning.
        tab.plot->view_box()->activate_region({6550, 6580});
        tab.room.rep_clean();
        QVERIFY(tab.room.division->pro != before);
        // The zone's inside lies on a straight line.
        const auto& pro = tab.room.division->pro;
        const std::size_t i = korvane_util::nearest_index(lamb, 6565);
        // A zero second difference at 6565 shows the cleaned zone is a straight line; cancel then
        // restores the division as it was before cleaning.
        QVERIFY(std::abs(pro[i + 1] - 2 * pro[i] + pro[i - 1]) < 1e-9);
        tab.room.rep_clean_cancel();
        QCOMPARE(tab.room.division->pro, before);

        // Leaving clean mode removes the band and disables region selection.
        tab.widget<QPushButton>("rep_clean_mode_btn")->setChecked(false);
        QVERIFY(!tab.plot->view_box()->region());
        QVERIFY(!tab.plot->view_box()->enable_region_selection);
    }

    void local_references_by_extension() {
        Tab tab;
        tab.room.rep_obj_read(tab.object_file());
        QString dat;
        for (int i = 0; i < 1601; ++i)
            dat += QString("%1 %2\n").arg(6400 + 0.25 * i, 0, 'f', 2).arg(star(6400 + 0.25 * i));
        // The name field shows the file's base name without its extension, and the reference is
        // cut at 6498 A just as a FITS one is.
        tab.room.rep_local_read(tab.write_text("local_a0v.dat", dat));
        QCOMPARE(tab.text("rep_ref_filename_text"), QString("local_a0v"));
        QVERIFY(tab.room.reference && tab.room.reference->lamb.front() == 6498.0);
        const std::vector<double> from_dat = tab.room.division->pro;

        // The local reader also takes a FITS file by its extension; its division agrees with the
        // text file's within 1e-5, which allows for the text's rounding.
        tab.room.rep_local_read(tab.reference_file());
        QCOMPARE(tab.text("rep_ref_filename_text"), QString("ref_a0v"));
        QCOMPARE(tab.room.division->pro.size(), from_dat.size());
        for (std::size_t i = 0; i < from_dat.size(); ++i)
            QVERIFY(std::abs(tab.room.division->pro[i] / from_dat[i] - 1) < 1e-5);
    }

    void cancel_after_a_response_restores_the_division() {
        Tab tab;
        tab.load();
        const std::vector<double> first = tab.room.division->pro;
        // A shift, a validation, clean mode and a blur without picks, which enables saving, are
        // all undone by cancel.
        tab.widget<QDoubleSpinBox>("rep_trans_value_spin")->setValue(0.5);
        tab.room.rep_valide();
        tab.widget<QPushButton>("rep_clean_mode_btn")->setChecked(true);
        tab.room.rep_blur();
        QVERIFY(tab.enabled("rep_save_btn"));
        tab.room.rep_annuler();
        // Cancel resets the shift to 0, rebuilds the first division with its three graphs,
        // disables the response buttons and leaves both clean and selection modes.
        QCOMPARE(tab.widget<QDoubleSpinBox>("rep_trans_value_spin")->value(), 0.0);
        QCOMPARE(tab.room.division->pro, first);
        QCOMPARE(tab.plot->graphCount(), 3);
        for (const char* name :
             {"rep_save_btn", "rep_filter_btn", "rep_blur_btn", "rep_clean_mode_btn", "rep_hires_btn"})
            QVERIFY2(!tab.enabled(name), name);
        QVERIFY(!tab.widget<QPushButton>("rep_clean_mode_btn")->isChecked());
        QVERIFY(!tab.plot->view_box()->region());
        QVERIFY(!tab.room.selection_mode);
    }

    void smoothed_response_is_saved_and_named_for_the_processing() {
        Tab tab;
        tab.load();
        tab.room.rep_valide();
        // A smoothing width of 51; the blurred response, named "Reponse" and drawn orange-red,
        // must match the true cubic within 1%.
        tab.widget<QSpinBox>("rep_blur_value_spin")->setValue(51);
        tab.room.rep_blur();
        QCOMPARE(tab.plot->graph(1)->name(), QString("Reponse"));
        QCOMPARE(tab.plot->graph(1)->pen().color(), QColor("orangered"));
        QVERIFY(shape_error(tab.room.response->pro,
                            samples(6500, 0.5, int(tab.room.response->pro.size()), true_response)) < 0.01);
        korvane_test::save_screenshot(tab.form.get(), "response_tab_smoothed_response");

        QSignalSpy saved(&tab.room, &ResponseTab::response_saved);
        // Saving writes the response under the proposed name in spc_file_dir, with its values and
        // a CRVAL1 of 6500, and emits response_saved once with that name.
        QVERIFY(tab.room.rep_save());
        const QString file = tab.directory.filePath("_rep_20240315.fits");
        auto [values, header] = korvane_util::load_spec_fits(file.toStdString());
        QCOMPARE(values.size(), tab.room.response->pro.size());
        QVERIFY(std::abs(values[100] / tab.room.response->pro[100] - 1) < 1e-6);
        QCOMPARE(header.get_real("CRVAL1").value(), 6500.0);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved[0][0].toString(), QString("_rep_20240315"));

        // With interface_std off, saving still succeeds but emits no signal.
        tab.state.interface_std = false;
        QVERIFY(tab.room.rep_save());
        QCOMPARE(saved.size(), 1);
    }

    // The whole road on a simulated star: its processed profile over its reference spectrum,
    // smoothed, gives the instrument's response; saved, it corrects the next processing run.
    void simulated_star_response_corrects_a_processing_run() {
        const StarNight night;
        QVERIFY(night.ok());
        // A first run without a response gives the plain profile the response is measured on.
        const QString plain = night.process("");
        QVERIFY(!plain.isEmpty());
        auto [before, before_header] = korvane_util::load_spec_fits(plain.toStdString());

        Tab tab;
        // spc_file_dir is set to the night's directory, so the saved response is written where the
        // test later looks for it and the second run finds it.
        tab.state.spc_file_dir = night.path("");
        tab.room.rep_obj_read(plain);
        // The reference is the simulator's G star spectrum from _calib.
        tab.room.rep_ref_read(night.path("_calib/sim_g2v.fits"));
        tab.room.rep_valide();
        // The zones the star's strongest lines (Ca II H and K, Na D, H-alpha) and the telluric
        // B band spoil, repaired before the smoothing as an observer does.
        tab.widget<QPushButton>("rep_clean_mode_btn")->setChecked(true);
        for (const Band& zone : {Band{3905, 4060}, Band{5860, 5920}, Band{6540, 6590}, Band{6860, 6940}}) {
            tab.plot->view_box()->activate_region(zone);
            tab.room.rep_clean();
        }
        // A width of 101 samples; the smoothed response must match the flat-fielded truth within
        // 3% in shape.
        tab.widget<QSpinBox>("rep_blur_value_spin")->setValue(101);
        tab.room.rep_blur();
        QVERIFY(tab.room.response);
        const std::vector<double>& lamb = tab.room.response->lamb;
        std::vector<double> truth;
        for (double w : lamb) truth.push_back(night.flat_fielded_response(w));
        const double error = shape_error(tab.room.response->pro, truth);
        QVERIFY2(error < 0.03, qPrintable(QString("shape error %1").arg(error)));
        korvane_test::save_screenshot(tab.form.get(), "response_tab_simulated_star");

        QVERIFY(tab.room.rep_save());
        const QString name = tab.text("rep_repname_text");
        QVERIFY(QFile::exists(night.path(name + ".fits")));
        // The second run is configured to divide by the saved response, named without its
        // extension.
        const QString corrected = night.process("instrumental_response: " + name + "\n");
        QVERIFY(!corrected.isEmpty());
        auto [after, after_header] = korvane_util::load_spec_fits(corrected.toStdString());
        // The run divided the profile by the saved response: their product gives the profile back.
        const std::vector<double> wavelengths = korvane_util::wavelength_axis(after_header, after.size());
        const std::vector<double> plain_wavelengths =
            korvane_util::wavelength_axis(before_header, before.size());
        std::vector<double> restored, plain_values;
        for (std::size_t i = 0; i < after.size(); ++i) {
            const std::size_t j = korvane_util::nearest_index(lamb, wavelengths[i]);
            restored.push_back(after[i] * tab.room.response->pro[j]);
            plain_values.push_back(before[korvane_util::nearest_index(plain_wavelengths, wavelengths[i])]);
        }
        // More than 1000 samples, so the comparison covers the spectrum rather than a few points.
        QVERIFY(after.size() > 1000);
        QVERIFY(shape_error(restored, plain_values) < 0.01);
    }

    void bad_inputs_name_their_file_and_keep_the_tab() {
        Tab tab;
        tab.load();
        const std::vector<double> division = tab.room.division->pro;
        std::vector<double> gaps = samples(6500, 0.5, 401, star);
        // A NaN at index 10 makes this object unreadable.
        gaps[10] = std::nan("");
        struct Case {
            const char* what;
            QString file;
            bool as_object;
            bool local;
        };
        // Each case has one bad file: an object with an undefined value, a 2D image read as
        // object, a non-FITS reference, a one-column or a worded text file, a reference at
        // 4000..4499 A that misses the object, and a .txt file read as local.
        const std::vector<Case> cases = {
            {"undefined values", tab.write("gaps.fits", gaps, 6500, 0.5), true, false},
            {"2D image",
             korvane_test::write_test_image(tab.directory.filePath("frame.fits"), 20, 30,
                                            [](std::size_t, std::size_t) { return 1.0; }),
             true, false},
            {"no FITS", tab.write_text("notes.fits", "not a FITS file"), false, false},
            {"one column", tab.write_text("one.dat", "6500\n6501\n6502\n"), false, true},
            {"text", tab.write_text("words.dat", "6500 1.0\nlambda flux\n"), false, true},
            {"no overlap", tab.write("blue.fits", samples(4000, 1, 500, star), 4000, 1), false, false},
            {"other kind", tab.write_text("ref.txt", "6500 1\n6501 1\n"), false, true},
        };
        for (const Case& c : cases) {
            // A watcher per case, so each file's box count is its own.
            korvane_test::MessageBoxWatcher boxes;
            if (c.as_object) {
                tab.room.rep_obj_read(c.file);
            } else if (c.local) {
                tab.room.rep_local_read(c.file);
            } else {
                tab.room.rep_ref_read(c.file);
            }
            // Exactly one box appears, naming the file's full path, while the division, the object
            // file name and the three graphs stay as loaded.
            QVERIFY2(boxes.texts().size() == 1, c.what);
            QVERIFY2(boxes.texts()[0].contains(c.file), qPrintable(boxes.texts()[0]));
            QVERIFY2(tab.room.division && tab.room.division->pro == division, c.what);
            QCOMPARE(tab.text("rep_obj_filename_text"), tab.directory.filePath("star.fits"));
            QCOMPARE(tab.plot->graphCount(), 3);
        }
    }
};

KORVANE_EDITOR_TEST_MAIN(ResponseTabTest)
#include "response_tab_test.moc"
