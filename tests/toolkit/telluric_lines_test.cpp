#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/capture.h"
#include "tests/support/python_oracle.h"
#include "tests/support/temp_dir.h"
#include "toolkit/console.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"
#include "toolkit/profile_operations.h"
#include "toolkit/telluric.h"

namespace {

using korvane_util::check_atm;

struct Profile {
    std::vector<double> wavelengths, values;
};

// Continuum 1 from `first` by `step` with the four reference lines, each a Gaussian of the given
// FWHM and depth, displaced by `shift`.
Profile telluric_profile(double first, double last, double step, double fwhm, double shift) {
    Profile p;
    const double sigma = fwhm / 2.355;
    for (double w = first; w <= last + 1e-9; w += step) {
        double v = 1.0;
        for (double line : korvane_util::kTelluricLines)
            v -= 0.3 * std::exp(-0.5 * std::pow((w - line - shift) / sigma, 2));
        p.wavelengths.push_back(w);
        p.values.push_back(v);
    }
    return p;
}

// The baseline through the window's ends and a window centred on the catalogue position (not on
// the displaced line) bias the fits slightly: widths come out about 2 % narrow and offsets a few
// thousandths of an angstrom short.
TEST(CheckAtm, ResolvedLinesGiveWidthOffsetAndResolvingPower) {
    const Profile p = telluric_profile(6530.0, 6590.0, 0.05, 0.5, 0.1);
    const auto check = check_atm(p.wavelengths, p.values, 0.05);
    ASSERT_EQ(check.lines.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(check.lines[k], korvane_util::kTelluricLines[k]);
        EXPECT_NEAR(check.offsets[k], -0.1, 5e-3);
        EXPECT_NEAR(check.intensities[k], 0.7, 0.02);
    }
    EXPECT_NEAR(check.mean_fwhm, 0.5, 0.015);
    EXPECT_NEAR(check.mean_oc, -0.1, 5e-3);
    const double mean_line = (6543.907 + 6548.622 + 6572.072 + 6574.847) / 4;
    EXPECT_NEAR(check.power_resolution, (mean_line - check.mean_oc) / check.mean_fwhm, 1.0);
    EXPECT_GT(check.power_resolution, 13000);
    EXPECT_LT(check.power_resolution, 13600);
}

// Continuum 1 whose only dips are single samples, 0.3 deep, at the samples nearest the lines.
Profile spike_profile(double first, double last, double step) {
    Profile p = telluric_profile(first, last, step, 0.5, 0.0);
    std::fill(p.values.begin(), p.values.end(), 1.0);
    for (double line : korvane_util::kTelluricLines)
        p.values[static_cast<std::size_t>(std::lround((line - first) / step))] = 0.7;
    return p;
}

struct FailureCase {
    const char* name;
    Profile profile;
    const char* output;
};

class CheckAtmFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(CheckAtmFailure, StopsWithItsMessage) {
    const FailureCase& c = GetParam();
    const Profile& p = c.profile;
    const korvane_test::Captured run =
        korvane_test::capture([&] { check_atm(p.wavelengths, p.values, 0.05); });
    EXPECT_EQ(run.stop_status, 1) << "no stop";
    EXPECT_EQ(run.output, c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckAtmFailure,
    testing::Values(
        // 6543.907 lies 1.2 A from the start: the 2.5 A window does not fit.
        FailureCase{"NearTheStart", telluric_profile(6542.7, 6590.0, 0.05, 0.5, 0.0),
                    "ERROR: line out of range.\nEnd.\n"},
        // A dip of one sample is fitted by ever narrower Gaussians: both fits stay below 0.01 A.
        FailureCase{"TooNarrow", spike_profile(6530.0, 6590.0, 0.05),
                    "ERROR: Fail to find a telluric line.\n6543.907\nEnd.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SoustConti, RemovesTheEndToEndTrend) {
    const std::vector<double> values = {1.0, 2.0, 3.0, 4.0};
    const std::vector<double> expected = {0.0, 0.25, 0.5, 0.75};
    const auto out = korvane_util::soust_conti(values);
    ASSERT_EQ(out.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(out[i], expected[i]);
    const std::vector<double> level = {2.0, 5.0, 2.0};
    EXPECT_EQ(korvane_util::soust_conti(level), level);
}

// Molecular models and the two telluric file commands, on files of a temporary directory.
//
// The test model absorbs linearly, T = 1 - sum d exp(-((w - L) / s)^2 / 2) over the reference
// lines, with lines of FWHM 0.06 A. Its depth scaled by c and smoothed to FWHM F is then exactly
// the same sum with depths c d 0.06 / W and width W = sqrt(0.06^2 + F^2): an observed profile
// with known coefficient and resolution, built without the code under test.
constexpr double kModelLineFwhm = 0.06;
constexpr double kModelDepth = 0.9;

double absorption(double w, double depth, double fwhm) {
    double a = 0.0;
    for (double line : korvane_util::kTelluricLines)
        a += depth * std::exp(-0.5 * std::pow((w - line) / (fwhm / 2.355), 2));
    return a;
}

std::vector<double> axis(double first, double step, std::size_t n) {
    std::vector<double> w(n);
    for (std::size_t i = 0; i < n; ++i) w[i] = first + step * static_cast<double>(i);
    return w;
}

std::size_t samples(double first, double last, double step) {
    return static_cast<std::size_t>(std::lround((last - first) / step)) + 1;
}

class TelluricFiles : public testing::Test {
protected:
    std::string path() const { return dir_.path() + "/"; }

    // The test model on [first, last] at 0.01 A; depth 0 gives a model without absorption.
    std::string write_model(const std::string& name, double first, double last, double depth = kModelDepth) {
        const std::size_t n = samples(first, last, 0.01);
        std::vector<double> t(n);
        const std::vector<double> w = axis(first, 0.01, n);
        for (std::size_t i = 0; i < n; ++i) t[i] = 1.0 - absorption(w[i], depth, kModelLineFwhm);
        const std::string file = path() + name + ".fits";
        korvane_util::save_spec_fits(file, t, korvane_util::minimal_profile_header(n, first, 0.01));
        return file;
    }

    // What the model shows through an instrument of FWHM `resolution` at depth scale c.
    void write_observed(const std::string& file, double first, double last, double step, double c,
                        double resolution) {
        const double width = std::hypot(kModelLineFwhm, resolution);
        const std::size_t n = samples(first, last, step);
        std::vector<double> v(n);
        const std::vector<double> w = axis(first, step, n);
        for (std::size_t i = 0; i < n; ++i)
            v[i] = 1.0 - absorption(w[i], c * kModelDepth * kModelLineFwhm / width, width);
        write_profile(file, v, first, step, "star");
    }

    void write_profile(const std::string& file, const std::vector<double>& v, double first, double step,
                       const std::string& object) {
        korvane_util::FitsHeader header = korvane_util::minimal_profile_header(v.size(), first, step);
        header.set("OBJECT", object);
        korvane_util::save_spec_fits(path() + file, v, header);
    }

    std::vector<double> load(const std::string& file) const {
        return korvane_util::load_spec_fits(path() + file).first;
    }
    std::string object_of(const std::string& file) const {
        return korvane_util::load_spec_fits(path() + file).second.get_text("OBJECT").value_or("");
    }
    bool exists(const std::string& file) const { return std::filesystem::exists(path() + file); }

private:
    korvane_test::TempDir dir_;
};

TEST_F(TelluricFiles, SynthScalesSmoothsAndCutsAsScipy) {
    const std::string model = write_model("h2o", 6540.0, 6552.0);
    const std::vector<double> t = korvane_util::load_spec_fits(model).first;
    const auto kept = korvane_util::synth_telluric(model, 0.7, 0.4, 6543.005, 6549.5);
    const std::vector<double> wanted = {6543.0, 6543.907, 6544.333, 6548.622, 6550.0};
    const std::vector<double> absorbed = korvane_util::synth(model, wanted, 0.7, 0.4);
    const std::vector<double> expected = korvane_test::python_values(
        "import numpy as np\nfrom scipy.ndimage import gaussian_filter1d\n"
        "t = np.array(" +
        korvane_test::python_list(t) +
        ")\nw = 6540.0 + 0.01 * np.arange(t.size)\n"
        "s = gaussian_filter1d(1 - (1 - t) * 0.7, 0.4 / 0.01 / 2.355, mode='reflect')\n"
        "k = slice(np.searchsorted(w, 6543.005), np.searchsorted(w, 6549.5))\n"
        "x = np.array(" +
        korvane_test::python_list(wanted) +
        ")\n"
        "c = slice(np.searchsorted(w, x[0] - 1), np.searchsorted(w, x[-1] + 1))\n"
        "print(w[k][0], w[k][-1], *s[k], *np.interp(x, w[c], s[c] - 1, left=0, right=0))\n");
    ASSERT_EQ(expected.size(), 2 + kept.values.size() + wanted.size());
    EXPECT_NEAR(kept.wavelengths.front(), expected[0], 1e-9);
    EXPECT_NEAR(kept.wavelengths.back(), expected[1], 1e-9);
    for (std::size_t i = 0; i < kept.values.size(); ++i)
        EXPECT_NEAR(kept.values[i], expected[2 + i], 1e-12) << i;
    for (std::size_t i = 0; i < wanted.size(); ++i)
        EXPECT_NEAR(absorbed[i], expected[2 + kept.values.size() + i], 1e-12) << wanted[i];
}

// Beyond the model's ends nothing is absorbed; a range the model hardly touches stops.
TEST_F(TelluricFiles, ModelShortOfTheWavelengthsAbsorbsNothingBeyondIt) {
    const std::string model = write_model("h2o", 6540.0, 6552.0);
    const std::vector<double> wanted = {6530.0, 6539.99, 6543.907, 6552.01, 6560.0};
    const std::vector<double> a = korvane_util::synth(model, wanted, 1.0, 0.3);
    EXPECT_EQ(a[0], 0.0);
    EXPECT_EQ(a[1], 0.0);
    EXPECT_LT(a[2], -0.05);
    EXPECT_EQ(a[3], 0.0);
    EXPECT_EQ(a[4], 0.0);
    const auto stop =
        korvane_test::capture([&] { korvane_util::synth_telluric(model, 1.0, 0.3, 6551.995, 6560); });
    EXPECT_EQ(stop.stop_status, 1);
    EXPECT_EQ(stop.output, "ERROR: Molecular model " + model +
                               " (6540 - 6552 A) holds fewer than two samples in 6551.995 - 6560 A.\nEnd.\n");
}

// The manual removal against numpy/scipy: the transmission on its own finer, wider grid, depth
// scaled, smoothed or not, interpolated onto the profile and divided out. The quotient keeps the
// profile's header and ends one sample short (the profile arithmetic's rule); "__atmo" is the
// transmission used, with its own header. The transmission exists only as ".fit".
struct ManualCase {
    const char* name;
    double sigma;
};

class ProTelluric : public TelluricFiles, public testing::WithParamInterface<ManualCase> {};

TEST_P(ProTelluric, DividesByTheScaledSmoothedTransmission) {
    const double sigma = GetParam().sigma;
    const std::size_t nt = samples(6520.0, 6600.0, 0.04), n = samples(6530.0, 6590.0, 0.1);
    std::vector<double> t(nt), v(n);
    const std::vector<double> wt = axis(6520.0, 0.04, nt), w = axis(6530.0, 0.1, n);
    for (std::size_t i = 0; i < nt; ++i) t[i] = 1.0 - absorption(wt[i], 0.5, 0.2);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = 100.0 + 0.1 * (w[i] - 6530.0) - 40.0 * absorption(w[i], 0.5, 0.6);
    write_profile("trans.fit", t, 6520.0, 0.04, "water");
    write_profile("star.fits", v, 6530.0, 0.1, "star");
    korvane_util::pro_telluric(path(), "trans", 0.8, sigma, "star", "clean", ".fits");

    const std::vector<double> stored_t = load("trans.fit"), stored_v = load("star.fits");
    const std::vector<double> expected = korvane_test::python_values(
        "import numpy as np\nfrom scipy.ndimage import gaussian_filter1d\n"
        "t = 1 - (1 - np.array(" +
        korvane_test::python_list(stored_t) +
        ")) * 0.8\n"
        "sigma = " +
        std::to_string(sigma) +
        "\n"
        "if sigma > 0: t = gaussian_filter1d(t, sigma, mode='reflect')\n"
        "v = np.array(" +
        korvane_test::python_list(stored_v) +
        ")\n"
        "q = v / np.interp(6530.0 + 0.1 * np.arange(v.size), 6520.0 + 0.04 * np.arange(t.size), t)\n"
        "print(*t, *q[:-1])\n");
    const std::vector<double> atmo = load("__atmo.fits"), clean = load("clean.fits");
    ASSERT_EQ(atmo.size(), nt);
    ASSERT_EQ(clean.size(), n - 1);
    ASSERT_EQ(expected.size(), nt + n - 1);
    for (std::size_t i = 0; i < nt; ++i) ASSERT_NEAR(atmo[i], expected[i], 1e-6) << i;
    for (std::size_t i = 0; i < n - 1; ++i) ASSERT_NEAR(clean[i], expected[nt + i], 1e-4) << i;
    EXPECT_EQ(object_of("__atmo.fits"), "water");
    EXPECT_EQ(object_of("clean.fits"), "star");
    const auto header = korvane_util::load_spec_fits(path() + "clean.fits").second;
    EXPECT_EQ(header.get_real("CRVAL1"), 6530.0);
    EXPECT_EQ(header.get_int("NAXIS1"), static_cast<std::int64_t>(n - 1));
}

INSTANTIATE_TEST_SUITE_P(Sigma, ProTelluric,
                         testing::Values(ManualCase{"Unsmoothed", 0.0}, ManualCase{"Smoothed", 1.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// The automatic removal recovers the depth scale of the observed lines and flattens them. The
// profile reaches beyond the model: there the transmission is 1 and the profile is unchanged.
TEST_F(TelluricFiles, ProTelluric2RecoversTheScaleAndFlattensTheLines) {
    const std::string model = write_model("h2o", 6520.0, 6600.0);
    write_observed("star.fits", 6510.0, 6610.0, 0.05, 0.7, 0.5);
    const std::vector<double> star = load("star.fits");
    const std::vector<double> w = axis(6510.0, 0.05, star.size());
    const auto check = check_atm(w, star, 0.05);
    char oc[64], fwhm[64], power[64];
    std::snprintf(oc, sizeof oc, "Mean O-C = %.3f A\n", check.mean_oc);
    std::snprintf(fwhm, sizeof fwhm, "Mean FWHM = %.2f A\n", check.mean_fwhm);
    std::snprintf(power, sizeof power, "Power resolution = %d\n", check.power_resolution);

    const std::string printed = korvane_test::capture([&] {
                                    korvane_util::pro_telluric2(path(), model, "star", "clean", ".fits");
                                }).output;
    const std::string prefix = std::string(oc) + fwhm + power + "Coefficient = ";
    ASSERT_EQ(printed.substr(0, prefix.size()), prefix) << printed;
    EXPECT_NEAR(std::stod(printed.substr(prefix.size())), 0.7, 0.005) << printed;

    const std::vector<double> atmo = load("@atmo.fits"), clean = load("clean.fits");
    ASSERT_EQ(atmo.size(), star.size());
    ASSERT_EQ(clean.size(), star.size());
    double deepest = 0.0, residual = 0.0;
    for (std::size_t i = 0; i < star.size(); ++i) {
        EXPECT_NEAR(clean[i] * atmo[i], star[i], 1e-6) << w[i];
        deepest = std::max(deepest, 1.0 - star[i]);
        residual = std::max(residual, std::abs(clean[i] - 1.0));
        if (w[i] < 6520.0 || w[i] > 6600.0) {
            EXPECT_EQ(atmo[i], 1.0) << w[i];
            EXPECT_EQ(clean[i], star[i]) << w[i];
        }
    }
    EXPECT_GT(deepest, 0.05);
    EXPECT_LT(residual, 0.01 * deepest);
    EXPECT_EQ(object_of("@atmo.fits"), "star");
    EXPECT_EQ(object_of("clean.fits"), "star");
}

// Where the fitted transmission reaches zero the quotient is 1.0, as in the profile arithmetic,
// instead of a sample blown up by the division. The model gets a flat band beyond the fitting
// windows: a first run with the band at 0.5 gives the fitted coefficient c back from "@atmo"
// (1 - 0.5 c), and a second run with the band at 1 - 1/c puts the transmission at zero there,
// the windows and thus c unchanged.
TEST_F(TelluricFiles, ProTelluric2LeavesOneWhereTheTransmissionReachesZero) {
    const std::string model = write_model("h2o", 6520.0, 6600.0);
    write_observed("star.fits", 6510.0, 6610.0, 0.05, 0.7, 0.5);
    auto [t, header] = korvane_util::load_spec_fits(model);
    const std::vector<double> wt = axis(6520.0, 0.01, t.size());
    const auto with_band = [&](double level) {
        for (std::size_t i = 0; i < t.size(); ++i)
            if (wt[i] >= 6580.0 && wt[i] <= 6595.0) t[i] = level;
        korvane_util::save_spec_fits(model, t, header);
        const auto run = korvane_test::capture(
            [&] { korvane_util::pro_telluric2(path(), model, "star", "clean", ".fits"); });
        ASSERT_EQ(run.stop_status, std::nullopt) << run.output;
    };
    const std::vector<double> star = load("star.fits");
    const std::vector<double> w = axis(6510.0, 0.05, star.size());
    const std::size_t middle = samples(6510.0, 6587.5, 0.05) - 1;
    with_band(0.5);
    const double c = 2.0 * (1.0 - load("@atmo.fits")[middle]);
    ASSERT_NEAR(c, 0.7, 0.01);
    with_band(1.0 - 1.0 / c);
    const std::vector<double> atmo = load("@atmo.fits"), clean = load("clean.fits");
    std::size_t guarded = 0;
    for (std::size_t i = 0; i < star.size(); ++i) {
        ASSERT_TRUE(std::isfinite(clean[i])) << w[i];
        if (std::abs(atmo[i]) <= korvane_util::kSmallestDivisor) {
            ++guarded;
            EXPECT_EQ(clean[i], 1.0) << w[i];
        } else {
            EXPECT_NEAR(clean[i] * atmo[i], star[i], 1e-6) << w[i];
        }
    }
    EXPECT_GT(guarded, 200u);
}

// Where no scale can be fitted the command stops after its measurement lines, naming the file,
// and writes nothing.
struct ScaleFailure {
    const char* name;
    double model_last;    // the test model runs from 6520 A to here
    double model_depth;   // 0: a model without absorption
    const char* message;  // "{model}" stands for the model's full file name
};

class ProTelluric2Failure : public TelluricFiles, public testing::WithParamInterface<ScaleFailure> {};

TEST_P(ProTelluric2Failure, StopsNamingTheFile) {
    const ScaleFailure& c = GetParam();
    const std::string model = write_model("h2o", 6520.0, c.model_last, c.model_depth);
    write_observed("star.fits", 6530.0, 6590.0, 0.05, 0.7, 0.5);
    const auto stop =
        korvane_test::capture([&] { korvane_util::pro_telluric2(path(), model, "star", "clean", ".fits"); });
    std::string message = c.message;
    if (const auto at = message.find("{model}"); at != std::string::npos) message.replace(at, 7, model);
    EXPECT_EQ(stop.stop_status, 1);
    ASSERT_GE(stop.output.size(), message.size());
    EXPECT_EQ(stop.output.substr(stop.output.size() - message.size()), message) << stop.output;
    EXPECT_EQ(stop.output.rfind("Mean O-C = ", 0), 0u) << stop.output;
    EXPECT_FALSE(exists("clean.fits"));
    EXPECT_FALSE(exists("@atmo.fits"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProTelluric2Failure,
    testing::Values(
        ScaleFailure{
            "ModelEndsBeforeTheThirdWindow", 6560.0, kModelDepth,
            "ERROR: Molecular model {model} does not cover the telluric window 6571.2 - 6573 A.\nEnd.\n"},
        ScaleFailure{"ModelWithoutAbsorption", 6600.0, 0.0,
                     "ERROR: Molecular model {model} shows no absorption in the telluric window 6543 - 6545 "
                     "A.\nEnd.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A profile too coarse for a telluric window of two samples (1 A per sample leaves 6572 alone in
// 6571.2 - 6573) is too coarse for the line fits as well: the measurement stops first, at the
// first line, and nothing is written.
TEST_F(TelluricFiles, ProfileTooCoarseForTheWindowsStopsAtTheLineFits) {
    const std::string model = write_model("h2o", 6520.0, 6600.0);
    write_observed("coarse.fits", 6530.0, 6590.0, 1.0, 0.7, 2.5);
    const auto stop = korvane_test::capture(
        [&] { korvane_util::pro_telluric2(path(), model, "coarse", "clean", ".fits"); });
    EXPECT_EQ(stop.stop_status, 1);
    EXPECT_EQ(stop.output, "ERROR: Fail to find a telluric line.\n6543.907\nEnd.\n");
    EXPECT_FALSE(exists("clean.fits"));
    EXPECT_FALSE(exists("@atmo.fits"));
}

TEST_F(TelluricFiles, MissingModelIsNamed) {
    write_observed("star.fits", 6530.0, 6590.0, 0.05, 0.7, 0.5);
    const std::string model = korvane_util::molecular_model_file(path(), "none_such");
    EXPECT_EQ(model, path() + "atmo_molecular/none_such.fits");
    const auto stop =
        korvane_test::capture([&] { korvane_util::pro_telluric2(path(), model, "star", "clean", ".fits"); });
    EXPECT_EQ(stop.stop_status, 1);
    const std::string message = "ERROR: File " + model + " not found.\nEnd.\n";
    ASSERT_GE(stop.output.size(), message.size());
    EXPECT_EQ(stop.output.substr(stop.output.size() - message.size()), message) << stop.output;
}

}  // namespace
