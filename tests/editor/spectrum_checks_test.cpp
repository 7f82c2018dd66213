// The wavelength checks and profile helpers on synthetic profiles whose line positions are known,
// with their console lines.
#include "editor/viewers/spectrum_checks.h"

#include <QtTest>
#include <cmath>
#include <vector>

#include "editor/viewers/profile_helpers.h"
#include "tests/support/capture.h"
#include "tests/support/editor_test_main.h"

namespace {
// A Gaussian subtracted from a continuum of 1, centred at centre with the given depth and sigma.
struct Line {
    double centre;
    double depth;  // negative for an emission line
    double sigma;
};

// Wavelengths and values, one pair per sample.
struct Synthetic {
    std::vector<double> lamb, pro;
};

// Continuum 1 from `first` to `last` with the given absorption (or emission) Gaussians.
Synthetic synthetic(double first, double last, double step, const std::vector<Line>& lines) {
    Synthetic profile;
    // The bound last + step / 2 absorbs floating drift in the sum, so last itself is sampled. For
    // example, 6500 to 6700 at 0.1 gives 2001 samples.
    for (double w = first; w <= last + step / 2; w += step) {
        double value = 1.0;
        for (const Line& line : lines)
            value -= line.depth * std::exp(-std::pow(w - line.centre, 2) / (2 * line.sigma * line.sigma));
        profile.lamb.push_back(w);
        profile.pro.push_back(value);
    }
    return profile;
}

// Only whole console lines count; a line that merely contains the text does not match.
bool has_line(const korvane_test::Captured& run, const std::string& text) {
    return std::find(run.lines.begin(), run.lines.end(), text) != run.lines.end();
}

// Takes the first line that starts with prefix and parses the number after it. When no line
// matches it returns NaN, and every comparison the tests make with NaN then fails.
double value_after(const korvane_test::Captured& run, const std::string& prefix) {
    for (const std::string& line : run.lines)
        if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size()));
    return std::nan("");
}

// Offsets (catalogue - true centre) of the ten synthetic telluric lines.
const std::vector<double> telluric_offsets = {0.05, -0.08, 0.12, 0.0, 0.2, -0.1, 0.15, 0.03, -0.05, 0.1};
}  // namespace

class SpectrumChecksTest : public QObject {
    Q_OBJECT
private slots:
    // Each line sits at catalogue minus its offset, so the measured deviation (catalogue minus
    // centre) should equal that offset. With sigma 0.25 the FWHM is about 2.355 × 0.25 ≈ 0.589.
    // truth is the mean of the ten offsets, 0.42 / 10 = 0.042.
    void telluric_check_measures_known_offsets() {
        std::vector<Line> lines;
        double truth = 0.0;
        for (std::size_t k = 0; k < telluric_lines.size(); ++k) {
            lines.push_back({telluric_lines[k] - telluric_offsets[k], 0.4, 0.25});
            truth += telluric_offsets[k] / telluric_lines.size();
        }
        const Synthetic profile = synthetic(6500, 6700, 0.1, lines);
        LineCheck check;
        const auto run = korvane_test::capture([&] { check = check_atm(profile.lamb, profile.pro, 0.1); });
        QCOMPARE(check.lines.size(), telluric_lines.size());
        for (std::size_t k = 0; k < check.lines.size(); ++k) {
            QCOMPARE(check.lines[k].catalogue, telluric_lines[k]);
            QVERIFY2(std::abs(check.lines[k].deviation - telluric_offsets[k]) < 0.01, run.text().c_str());
            // The straight line through the window's ends, off-centre on the line, narrows the fit.
            QVERIFY2(std::abs(check.lines[k].fwhm - 2.355 * 0.25) < 0.04,
                     qPrintable(QString("%1: %2").arg(check.lines[k].catalogue).arg(check.lines[k].fwhm)));
        }
        QVERIFY(check.mean_deviation && std::abs(*check.mean_deviation - truth) < 0.01);
        // Catalogue 6523.85 with offset 0.05 puts the line at 6523.8, which is what the console
        // reports.
        QVERIFY2(has_line(run, "theo : 6523.85 >> lamb_mu : 6523.8 - ecart :0.05"), run.text().c_str());
        QVERIFY(has_line(run, "---------------------------------"));
        QVERIFY(std::abs(value_after(run, "Mean deviation = ") - truth) < 0.01);
        QVERIFY(std::abs(value_after(run, "Mean FWHM = ") - 0.57) < 0.03);
        const double power = value_after(run, "Power resolution = ");
        // The power resolution printed has to lie between 10900 and 12000 for this FWHM near 0.57.
        QVERIFY(power > 10900 && power < 12000);
    }

    // Here sigma is 0.3 / 2.355, so the FWHM is 0.3, only three steps of 0.1. Every line is
    // rejected and printed with "**", and with no measure there is no mean and no separator line.
    void telluric_lines_too_narrow_for_the_step_are_rejected() {
        std::vector<Line> lines;
        for (double theo : telluric_lines) lines.push_back({theo, 0.4, 0.3 / 2.355});
        const Synthetic profile = synthetic(6500, 6700, 0.1, lines);
        LineCheck check;
        const auto run = korvane_test::capture([&] { check = check_atm(profile.lamb, profile.pro, 0.1); });
        QVERIFY(check.lines.empty());
        QVERIFY(!check.mean_deviation);
        QVERIFY2(has_line(run, "theo : 6523.85 >> lamb_mu : **"), run.text().c_str());
        QVERIFY(!has_line(run, "---------------------------------"));
    }

    void a_step_above_the_window_draws_nothing() {
        // A step of 2.0 with no lines at all: the check measures nothing and yields no mean.
        const Synthetic profile = synthetic(6400, 6800, 2.0, {});
        LineCheck check;
        korvane_test::capture([&] { check = check_atm(profile.lamb, profile.pro, 2.0); });
        QVERIFY(check.lines.empty() && !check.mean_deviation);
    }

    void balmer_check_measures_the_lines_in_range_and_detects_emission() {
        std::vector<Line> lines;
        for (double theo : balmer_lines_measured)
            lines.push_back({theo - 0.3, theo == 6562.85 ? -0.8 : 0.5, 2.5});
        const Synthetic profile = synthetic(4000, 7000, 1.0, lines);
        LineCheck check;
        const auto run =
            korvane_test::capture([&] { check = check_balmer_ecart(profile.lamb, profile.pro, 1.0); });
        std::vector<double> measured;
        for (const LineMeasure& line : check.lines) {
            measured.push_back(line.catalogue);
            QVERIFY2(std::abs(line.deviation - 0.3) < 0.02, run.text().c_str());
        }
        // Only these four catalogue lines may be measured, in this order, over 4000 to 7000.
        QCOMPARE(measured, (std::vector<double>{4101.74, 4340.47, 4861.33, 6562.85}));
        QVERIFY(has_line(run, "emission"));
        // 4861.33 − 0.3 = 4861.03, the centre reported for H-beta.
        QVERIFY2(has_line(run, "theo : 4861.33 >> lamb_mu : 4861.03 ecart : 0.3"), run.text().c_str());
        // The Balmer output opens and closes with an empty line.
        QCOMPARE(run.lines.front(), std::string());
        QCOMPARE(run.lines.back(), std::string());
    }

    void extinction_of_a_stars_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("bv0");
        QTest::addColumn<QString>("luminosity");
        // The observed B−V is 0.30 in every row. Lower case is accepted, a type without a class is
        // read as V, and for kA2hA5mA7V the first A digit (A2) sets BV0.
        QTest::newRow("A2V") << "A2V" << 0.02 << "V";
        QTest::newRow("A2III") << "A2III" << 0.06 << "III";
        QTest::newRow("a5iv, lower case") << "a5iv" << 0.15 << "IV";
        QTest::newRow("A0 without class") << "A0" << -0.02 << "V";
        QTest::newRow("kA2hA5mA7V, first A digit") << "kA2hA5mA7V" << 0.02 << "V";
    }
    void extinction_of_a_stars() {
        QFETCH(QString, type);
        QFETCH(double, bv0);
        QFETCH(QString, luminosity);
        const ExtinctionEstimate estimate = estimate_extinction_A(0.30, type.toStdString());
        QVERIFY(std::abs(estimate.BV0 - bv0) < 1e-12);
        QVERIFY(std::abs(estimate.E_BV - (0.30 - bv0)) < 1e-12);
        // E_BV = 0.30 − BV0 and A_V = 3.1 × E_BV; for A2V that is 3.1 × 0.28 = 0.868.
        QVERIFY(std::abs(estimate.A_V - 3.1 * (0.30 - bv0)) < 1e-12);
        QCOMPARE(QString::fromStdString(estimate.luminosity_class), luminosity);
        if (type == "A2V") QCOMPARE(QString::number(estimate.A_V, 'f', 3), QString("0.868"));
    }

    void extinction_refuses_other_types() {
        try {
            // A B type is refused with std::invalid_argument carrying the French message checked
            // below.
            estimate_extinction_A(0.3, "B9.5V");
            QFAIL("no exception");
        } catch (const std::invalid_argument& error) {
            QCOMPARE(QString(error.what()), QString("Pas un type A reconnu: B9.5V"));
        }
    }

    void pro_fitn_fits_a_parabola_or_cubic_through_chosen_points() {
        std::vector<double> lamb, data;
        for (int i = 0; i < 200; ++i) {
            lamb.push_back(5000 + 2.0 * i);
            const double t = (lamb.back() - 5200) / 200;
            // The data are a parabola in t = (λ − 5200) / 200 over 5000 to 5398 in steps of 2;
            // three chosen points have to reproduce every sample within 1e-3.
            data.push_back(1 + 0.3 * t - 0.2 * t * t);
        }
        std::vector<double> fitted;
        auto run = korvane_test::capture([&] {
            fitted = pro_fitn(data, lamb, std::vector<double>{5010, 5200, 5390});
        });
        QCOMPARE(fitted.size(), lamb.size());
        for (std::size_t i = 0; i < lamb.size(); ++i) QVERIFY(std::abs(fitted[i] - data[i]) < 1e-3);
        // Two points are too few: the result is empty and one message is printed.
        run = korvane_test::capture([&] { fitted = pro_fitn(data, lamb, std::vector<double>{5010, 5200}); });
        QVERIFY(fitted.empty());
        QCOMPARE(run.lines, std::vector<std::string>{"Pas assez de points sélectionnés"});
        // A point at 4000 lies outside the profile, so the fit is refused with a range error.
        run = korvane_test::capture([&] {
            fitted = pro_fitn(data, lamb, std::vector<double>{4000, 5200, 5300});
        });
        QVERIFY(fitted.empty());
        QCOMPARE(run.lines, std::vector<std::string>{"ERROR: Wavelength out of spectral range."});
    }

    void profil_blur_keeps_the_editor_running_on_a_too_large_coefficient() {
        const std::vector<double> profile = {1, 3, 2, 5, 4, 6, 5, 8, 7, 9};
        std::vector<double> smoothed;
        // Coefficient 10 exceeds the maximum of 9 for ten samples, so the result is empty and the
        // editor is told instead of failing.
        const auto run = korvane_test::capture([&] { smoothed = profil_blur(profile, 10); });
        QVERIFY(smoothed.empty());
        QCOMPARE(run.lines,
                 std::vector<std::string>{"ERROR: Coefficient parameter too large (maximal value is: 9)."});
        // Coefficients 3 and 2 leave this profile unchanged, while 4 changes it but keeps its
        // length.
        QCOMPARE(profil_blur(profile, 3), profile);
        QCOMPARE(profil_blur(profile, 2), profile);
        QCOMPARE(profil_blur(profile, 4).size(), profile.size());
        QVERIFY(profil_blur(profile, 4) != profile);
        // An even coefficient is the next odd window: 4 and 5 give the same result.
        QCOMPARE(profil_blur(profile, 4), profil_blur(profile, 5));
    }

    void profil_clean_repairs_a_zone_inside_the_profile() {
        std::vector<double> lamb, data;
        for (int i = 0; i < 20; ++i) {
            lamb.push_back(6000 + i);
            data.push_back(i == 9 || i == 10 ? 50.0 : 1.0 + 0.1 * i);
        }
        // The zone is given in reverse order, 6013 before 6006; the repair has to restore the
        // straight line at every sample.
        const std::vector<double> repaired = profil_clean(lamb, data, 6013, 6006);
        for (int i = 0; i < 20; ++i) QVERIFY(std::abs(repaired[i] - (1.0 + 0.1 * i)) < 1e-9);
        // Bounds on the first and last samples count as out of range: one message per bound, and
        // the data come back unchanged.
        const auto run = korvane_test::capture([&] { QCOMPARE(profil_clean(lamb, data, 6000, 6019), data); });
        QCOMPARE(run.lines, (std::vector<std::string>{"ERROR: In pro_clean, wavelength out of range.",
                                                      "ERROR: In pro_clean, wavelength out of range."}));
    }
};

KORVANE_EDITOR_TEST_MAIN(SpectrumChecksTest)
#include "spectrum_checks_test.moc"
