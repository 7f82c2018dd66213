// The editor's wavelength checks and profile helpers on synthetic profiles whose line positions
// are known, with their console lines; scipy and numpy as oracles for the line fit, the
// smoothing and the continuum.
#include "toolkit/spectrum_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/capture.h"
#include "tests/support/python_oracle.h"
#include "toolkit/profile_helpers.h"
#include "toolkit/telluric_lines.h"

namespace {
namespace checks = korvane_util::spectrum_checks;
using korvane_util::estimate_extinction_A;
using korvane_util::ExtinctionEstimate;
using korvane_util::kWaterVapourLines;
using korvane_util::pro_fitn;
using korvane_util::profil_blur;
using korvane_util::profil_clean;

// One Gaussian line: its depth is subtracted from the continuum of 1, so a negative depth adds a
// peak.
struct Line {
    double centre;
    double depth;  // negative for an emission line
    double sigma;
};

// Wavelengths and values of equal length, one pair per sample.
struct Synthetic {
    std::vector<double> lamb, pro;
};

// Continuum 1 from `first` to `last` with the given absorption (or emission) Gaussians.
Synthetic synthetic(double first, double last, double step, const std::vector<Line>& lines) {
    Synthetic profile;
    // The bound last + step / 2 keeps the last sample even though repeated additions of step drift
    // slightly: 6500 to 6700 at 0.1 gives 2001 samples, near but not exactly on multiples of 0.1.
    for (double w = first; w <= last + step / 2; w += step) {
        double value = 1.0;
        for (const Line& line : lines)
            value -= line.depth * std::exp(-std::pow(w - line.centre, 2) / (2 * line.sigma * line.sigma));
        profile.lamb.push_back(w);
        profile.pro.push_back(value);
    }
    return profile;
}

// Matches a whole console line exactly, not a part of one.
bool has_line(const korvane_test::Captured& run, const std::string& text) {
    return std::find(run.lines.begin(), run.lines.end(), text) != run.lines.end();
}

// Parses the number after the first line starting with prefix; NaN when no line matches, so any
// EXPECT_NEAR on it fails.
double value_after(const korvane_test::Captured& run, const std::string& prefix) {
    for (const std::string& line : run.lines)
        if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size()));
    return std::nan("");
}

// Offsets (catalogue - true centre) of the ten synthetic telluric lines.
const std::vector<double> telluric_offsets = {0.05, -0.08, 0.12, 0.0, 0.2, -0.1, 0.15, 0.03, -0.05, 0.1};
}  // namespace

TEST(SpectrumChecks, TelluricCheckMeasuresKnownOffsets) {
    std::vector<Line> lines;
    double truth = 0.0;
    for (std::size_t k = 0; k < kWaterVapourLines.size(); ++k) {
        // Each synthetic line sits at catalogue minus offset, so catalogue minus the fitted centre
        // should give the offset back; sigma 0.25 A gives a FWHM near 0.59 A.
        lines.push_back({kWaterVapourLines[k] - telluric_offsets[k], 0.4, 0.25});
        // The offsets sum to 0.42, so the expected mean deviation is 0.042 A.
        truth += telluric_offsets[k] / kWaterVapourLines.size();
    }
    const Synthetic profile = synthetic(6500, 6700, 0.1, lines);
    checks::LineCheck check;
    const auto run =
        korvane_test::capture([&] { check = checks::check_atm(profile.lamb, profile.pro, 0.1); });
    ASSERT_EQ(check.lines.size(), kWaterVapourLines.size());
    for (std::size_t k = 0; k < check.lines.size(); ++k) {
        EXPECT_EQ(check.lines[k].catalogue, kWaterVapourLines[k]);
        EXPECT_NEAR(check.lines[k].deviation, telluric_offsets[k], 0.01) << run.output;
        // The straight line through the window's ends, off-centre on the line, narrows the fit.
        EXPECT_NEAR(check.lines[k].fwhm, 2.355 * 0.25, 0.04) << check.lines[k].catalogue;
    }
    ASSERT_TRUE(check.mean_deviation);
    EXPECT_NEAR(*check.mean_deviation, truth, 0.01);
    // The first catalogue line, 6523.85, with offset 0.05 is fitted at 6523.80 and printed with
    // its deviation on one line.
    EXPECT_TRUE(has_line(run, "theo : 6523.85 >> lamb_mu : 6523.8 - ecart :0.05")) << run.output;
    EXPECT_TRUE(has_line(run, "---------------------------------"));
    EXPECT_NEAR(value_after(run, "Mean deviation = "), truth, 0.01);
    EXPECT_NEAR(value_after(run, "Mean FWHM = "), 0.57, 0.03);
    // The printed resolving power must fall between 10900 and 12000 for lines of about 0.57 A FWHM
    // near 6600 A.
    const double power = value_after(run, "Power resolution = ");
    EXPECT_TRUE(power > 10900 && power < 12000) << power;

    // A processing run measures the same lines without a console line.
    checks::LineCheck silent;
    const auto quiet = korvane_test::capture(
        [&] { silent = checks::measure_liste_raies(profile.lamb, profile.pro, 0.1, kWaterVapourLines); });
    EXPECT_TRUE(quiet.lines.empty()) << quiet.output;
    ASSERT_EQ(silent.lines.size(), check.lines.size());
    for (std::size_t k = 0; k < check.lines.size(); ++k) EXPECT_EQ(silent.lines[k].mu, check.lines[k].mu);
    EXPECT_EQ(silent.mean_deviation, check.mean_deviation);
}

TEST(SpectrumChecks, TelluricLinesTooNarrowForTheStepAreRejected) {
    std::vector<Line> lines;
    // A FWHM of 0.3 A spans only three samples at a 0.1 A step, so every line is refused.
    for (double theo : kWaterVapourLines) lines.push_back({theo, 0.4, 0.3 / 2.355});
    const Synthetic profile = synthetic(6500, 6700, 0.1, lines);
    checks::LineCheck check;
    const auto run =
        korvane_test::capture([&] { check = checks::check_atm(profile.lamb, profile.pro, 0.1); });
    EXPECT_TRUE(check.lines.empty());
    EXPECT_FALSE(check.mean_deviation);
    // A refused line is still printed, with ** in place of a centre, but no separator or mean
    // follows.
    EXPECT_TRUE(has_line(run, "theo : 6523.85 >> lamb_mu : **")) << run.output;
    EXPECT_FALSE(has_line(run, "---------------------------------"));
}

TEST(SpectrumChecks, AStepAboveTheWindowDrawsNothing) {
    // A featureless continuum sampled every 2 A, wider than the window, so no line is measured.
    const Synthetic profile = synthetic(6400, 6800, 2.0, {});
    checks::LineCheck check;
    korvane_test::capture([&] { check = checks::check_atm(profile.lamb, profile.pro, 2.0); });
    EXPECT_TRUE(check.lines.empty());
    EXPECT_FALSE(check.mean_deviation);
}

TEST(SpectrumChecks, BalmerCheckMeasuresTheLinesInRangeAndDetectsEmission) {
    std::vector<Line> lines;
    for (double theo : checks::kBalmerLinesMeasured)
        lines.push_back({theo - 0.3, theo == 6562.85 ? -0.8 : 0.5, 2.5});
    const Synthetic profile = synthetic(4000, 7000, 1.0, lines);
    checks::LineCheck check;
    const auto run =
        korvane_test::capture([&] { check = checks::check_balmer_ecart(profile.lamb, profile.pro, 1.0); });
    std::vector<double> measured;
    for (const checks::LineMeasure& line : check.lines) {
        measured.push_back(line.catalogue);
        EXPECT_NEAR(line.deviation, 0.3, 0.02) << run.output;
    }
    // Only these four of kBalmerLinesMeasured are measured on the 4000 to 7000 A profile, in
    // catalogue order.
    EXPECT_EQ(measured, (std::vector<double>{4101.74, 4340.47, 4861.33, 6562.85}));
    EXPECT_TRUE(has_line(run, "emission"));
    EXPECT_TRUE(has_line(run, "theo : 4861.33 >> lamb_mu : 4861.03 ecart : 0.3")) << run.output;
    ASSERT_FALSE(run.lines.empty());
    // The report opens and closes with an empty console line.
    EXPECT_EQ(run.lines.front(), std::string());
    EXPECT_EQ(run.lines.back(), std::string());
}

// The line fit against scipy's curve_fit on the same baseline-free window: an asymmetric,
// sloping line whose answer is not simply the Gaussian it was built from.
TEST(SpectrumChecks, LineFitAgreesWithScipy) {
    std::vector<double> lamb, pro;
    // 41 samples from 6560 to 6564 A on a falling baseline; the main line has variance 0.09 (sigma
    // 0.3) and a shallower one at 6562.5 with variance 0.04 makes the profile asymmetric.
    for (int i = 0; i < 41; ++i) {
        const double w = 6560 + 0.1 * i;
        lamb.push_back(w);
        pro.push_back(1.02 - 0.001 * i - 0.35 * std::exp(-std::pow(w - 6562.13, 2) / (2 * 0.09)) -
                      0.05 * std::exp(-std::pow(w - 6562.5, 2) / (2 * 0.04)));
    }
    // The window spans indices 0 to 40; the fit starts at lamb[21], 6562.1 A, with width 0.1, the
    // same starting values scipy receives as p0.
    const std::optional<checks::LineFit> fit = checks::fit_line(lamb, pro, 0, 40, lamb[21], 0.1, false);
    ASSERT_TRUE(fit);
    // The script inverts the profile, subtracts the straight line fitted through the two first and
    // two last samples, and fits a Gaussian with at most 100 evaluations; it prints the centre and
    // the absolute sigma.
    const std::vector<double> scipy = korvane_test::python_values(
        "import numpy as np\nfrom scipy.optimize import curve_fit\n"
        "x = np.array(" +
        korvane_test::python_list(lamb) +
        ")\n"
        "y = 1 - np.array(" +
        korvane_test::python_list(pro) +
        ")\n"
        "ex, ey = x[[0, 1, -2, -1]], y[[0, 1, -2, -1]]\n"
        "y = y - np.polyval(np.polyfit(ex, ey, 1), x)\n"
        "g = lambda x, a, m, s: a * np.exp(-(x - m) ** 2 / (2 * s ** 2))\n"
        "p, _ = curve_fit(g, x, y, p0=[0.1, x[21], 0.1], maxfev=100)\n"
        "print(repr(p[1]), repr(abs(p[2])))\n");
    ASSERT_EQ(scipy.size(), 2u);
    EXPECT_NEAR(fit->mu, scipy[0], 1e-6);
    EXPECT_NEAR(fit->sigma, scipy[1], 1e-6);
    // The FWHM is the rounded factor 2.355 times sigma, compared exactly.
    EXPECT_DOUBLE_EQ(fit->fwhm, 2.355 * fit->sigma);
}

// A spectral type, the intrinsic B-V expected for it and the luminosity class expected to be
// parsed.
struct ExtinctionCase {
    const char* type;
    double bv0;
    const char* luminosity;
};

class Extinction : public testing::TestWithParam<ExtinctionCase> {};

TEST_P(Extinction, OfAStars) {
    const ExtinctionCase& c = GetParam();
    // Observed B-V is 0.30: the excess is 0.30 - BV0 and A_V is 3.1 times the excess, so A2V gives
    // 3.1 x 0.28 = 0.868.
    const ExtinctionEstimate estimate = estimate_extinction_A(0.30, c.type);
    EXPECT_NEAR(estimate.BV0, c.bv0, 1e-12);
    EXPECT_NEAR(estimate.E_BV, 0.30 - c.bv0, 1e-12);
    EXPECT_NEAR(estimate.A_V, 3.1 * (0.30 - c.bv0), 1e-12);
    EXPECT_EQ(estimate.luminosity_class, c.luminosity);
    if (std::string(c.type) == "A2V") {
        char text[16];
        std::snprintf(text, sizeof text, "%.3f", estimate.A_V);
        EXPECT_STREQ(text, "0.868");
    }
}

// The cases cover luminosity classes V, III and IV, lower-case input, a type without class, which
// is read as V, and a composite type whose first A subtype, A2, sets BV0.
INSTANTIATE_TEST_SUITE_P(SpectrumChecks, Extinction,
                         testing::Values(ExtinctionCase{"A2V", 0.02, "V"},
                                         ExtinctionCase{"A2III", 0.06, "III"},
                                         ExtinctionCase{"a5iv", 0.15, "IV"},         // lower case
                                         ExtinctionCase{"A0", -0.02, "V"},           // without class
                                         ExtinctionCase{"kA2hA5mA7V", 0.02, "V"}));  // first A digit

// A type outside class A throws invalid_argument carrying the French message with the type
// appended.
TEST(SpectrumChecks, ExtinctionRefusesOtherTypes) {
    try {
        estimate_extinction_A(0.3, "B9.5V");
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Pas un type A reconnu: B9.5V");
    }
}

TEST(SpectrumChecks, ProFitnFitsAParabolaOrCubicThroughChosenPoints) {
    std::vector<double> lamb, data;
    for (int i = 0; i < 200; ++i) {
        lamb.push_back(5000 + 2.0 * i);
        const double t = (lamb.back() - 5200) / 200;
        // A parabola in t = (lambda - 5200) / 200 on 200 samples from 5000 to 5398 A.
        data.push_back(1 + 0.3 * t - 0.2 * t * t);
    }
    std::vector<double> fitted;
    auto run = korvane_test::capture([&] {
        // Three chosen points fix a parabola; the fit matches the data to 1e-3 because each
        // point's value is a short local mean, not the exact sample.
        fitted = pro_fitn(data, lamb, std::vector<double>{5010, 5200, 5390});
    });
    ASSERT_EQ(fitted.size(), lamb.size());
    for (std::size_t i = 0; i < lamb.size(); ++i) EXPECT_NEAR(fitted[i], data[i], 1e-3);
    // Two points are too few: the result is empty and the French warning is the only console line.
    run = korvane_test::capture([&] { fitted = pro_fitn(data, lamb, std::vector<double>{5010, 5200}); });
    EXPECT_TRUE(fitted.empty());
    EXPECT_EQ(run.lines, std::vector<std::string>{"Pas assez de points sélectionnés"});
    run = korvane_test::capture([&] {
        // 4000 A lies below the profile's 5000 A start, so the fit refuses with an error line and
        // an empty result.
        fitted = pro_fitn(data, lamb, std::vector<double>{4000, 5200, 5300});
    });
    EXPECT_TRUE(fitted.empty());
    EXPECT_EQ(run.lines, std::vector<std::string>{"ERROR: Wavelength out of spectral range."});
}

// Four chosen points near both ends (the five-sample means moved inwards) give numpy's cubic.
TEST(SpectrumChecks, ProFitnCubicAgreesWithNumpy) {
    std::vector<double> lamb, data;
    for (int i = 0; i < 60; ++i) {
        lamb.push_back(4000 + 1.5 * i);
        data.push_back(2 + std::sin(0.13 * i) + 0.01 * (i % 7));
    }
    // 4000.4 is nearest index 0, moved to 2, so its value is the mean of samples 0 to 4; 4088.5 is
    // nearest index 59, moved to 57, using samples 55 to 59.
    const std::vector<double> chosen = {4000.4, 4031, 4060.2, 4088.5};
    // Called outside capture; these four points lie inside the range and are enough for a cubic.
    const std::vector<double> fitted = pro_fitn(data, lamb, chosen);
    // The script takes the nearest sample to each chosen wavelength, moves it inwards so five
    // samples fit around it, averages them and evaluates the cubic through the four points on the
    // whole grid.
    const std::vector<double> numpy = korvane_test::python_values(
        "import numpy as np\n"
        "w = np.array(" +
        korvane_test::python_list(lamb) +
        ")\n"
        "d = np.array(" +
        korvane_test::python_list(data) +
        ")\n"
        "c = np.array(" +
        korvane_test::python_list(chosen) +
        ")\n"
        "v = []\n"
        "for x in c:\n"
        "    k = int(np.argmin(np.abs(w - x)))\n"
        "    k = k + 2 if k < 3 else k\n"
        "    k = k - 2 if k > len(w) - 4 else k\n"
        "    v.append(d[k - 2:k + 3].mean())\n"
        "print(' '.join(repr(x) for x in np.polyval(np.polyfit(c, v, 3), w)))\n");
    ASSERT_EQ(numpy.size(), fitted.size());
    // A cubic in raw wavelengths near 4000 A is ill-conditioned: both fits agree to about 1e-8.
    for (std::size_t i = 0; i < fitted.size(); ++i) EXPECT_NEAR(fitted[i], numpy[i], 1e-6) << i;
}

TEST(SpectrumChecks, ProfilBlurKeepsTheEditorRunningOnATooLargeCoefficient) {
    const std::vector<double> profile = {1, 3, 2, 5, 4, 6, 5, 8, 7, 9};
    std::vector<double> smoothed;
    // Ten samples allow a coefficient of at most 9; 10 prints one error line and returns an empty
    // profile instead of stopping.
    const auto run = korvane_test::capture([&] { smoothed = profil_blur(profile, 10); });
    EXPECT_TRUE(smoothed.empty());
    EXPECT_EQ(run.lines,
              std::vector<std::string>{"ERROR: Coefficient parameter too large (maximal value is: 9)."});
    // Coefficients 3 and 2 return the profile unchanged.
    EXPECT_EQ(profil_blur(profile, 3), profile);
    EXPECT_EQ(profil_blur(profile, 2), profile);
    EXPECT_EQ(profil_blur(profile, 4).size(), profile.size());
    EXPECT_NE(profil_blur(profile, 4), profile);
    // An even coefficient is the next odd window: 4 and 5 give the same result.
    EXPECT_EQ(profil_blur(profile, 4), profil_blur(profile, 5));
}

TEST(SpectrumChecks, ProfilBlurAgreesWithScipy) {
    std::vector<double> profile;
    for (int i = 0; i < 40; ++i) profile.push_back(std::cos(0.3 * i) + 0.1 * ((i * 7) % 5));
    // Coefficient 8 becomes a window of 9, compared with scipy's Savitzky-Golay filter of window 9
    // and order 3 with interpolated ends.
    const std::vector<double> smoothed = profil_blur(profile, 8);
    const std::vector<double> scipy = korvane_test::python_values(
        "import numpy as np\nfrom scipy.signal import savgol_filter\n"
        "y = savgol_filter(np.array(" +
        korvane_test::python_list(profile) +
        "), 9, 3, mode='interp')\n"
        "print(' '.join(repr(v) for v in y))\n");
    ASSERT_EQ(scipy.size(), smoothed.size());
    for (std::size_t i = 0; i < smoothed.size(); ++i) EXPECT_NEAR(smoothed[i], scipy[i], 1e-9) << i;
}

TEST(SpectrumChecks, ProfilCleanRepairsAZoneInsideTheProfile) {
    std::vector<double> lamb, data;
    for (int i = 0; i < 20; ++i) {
        lamb.push_back(6000 + i);
        // Samples 9 and 10, at 6009 and 6010 A, are spikes of 50 on an otherwise straight profile
        // 1 + 0.1 i.
        data.push_back(i == 9 || i == 10 ? 50.0 : 1.0 + 0.1 * i);
    }
    // The bounds are given in reverse order, 6013 before 6006, and the repaired zone lands back on
    // the straight line to 1e-9.
    const std::vector<double> repaired = profil_clean(lamb, data, 6013, 6006);
    for (int i = 0; i < 20; ++i) EXPECT_NEAR(repaired[i], 1.0 + 0.1 * i, 1e-9) << i;
    std::vector<double> untouched;
    // Bounds on the profile's first and last samples leave nothing outside to repair from: the
    // data come back unchanged and the same error line appears twice.
    const auto run = korvane_test::capture([&] { untouched = profil_clean(lamb, data, 6000, 6019); });
    EXPECT_EQ(untouched, data);
    EXPECT_EQ(run.lines, (std::vector<std::string>{"ERROR: In pro_clean, wavelength out of range.",
                                                   "ERROR: In pro_clean, wavelength out of range."}));
}
