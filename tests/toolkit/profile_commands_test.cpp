/*
 * Exercises the pro_* profile commands end to end on files in a temporary directory. Each test
 * writes a small profile through the fixture, runs one command by directory and base name, then
 * reads the written file back to check samples and header keys. Some expected values come from
 * numpy or scipy scripts run through python_values, with the input first cast to float32 as the
 * file stores it. Stop cases capture the console, expect korvane_util::Stop, and compare the exact
 * message followed by "End.".
 */
#include "toolkit/profile_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/capture.h"
#include "tests/support/python_oracle.h"
#include "tests/support/temp_dir.h"
#include "toolkit/console.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"
#include "toolkit/profile_operations.h"

namespace {

class ProfileCommands : public testing::Test {
protected:
    // Saves values under path_ with a minimal header built from the given start and step, so later
    // reads rebuild the axis from CRVAL1 and CDELT1.
    void write(const std::string& file, const std::vector<double>& values, double crval1, double cdelt1) {
        korvane_util::save_spec_fits(path_ + file, values,
                                     korvane_util::minimal_profile_header(values.size(), crval1, cdelt1));
    }
    // A smooth profile with no linear or periodic shortcut: a sine plus a small quadratic term, so
    // interpolation, smoothing and fits are not exact by accident; ramp(3) is {0, sin 0.05 +
    // 0.001, sin 0.1 + 0.004}.
    std::vector<double> ramp(std::size_t n) {
        std::vector<double> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = std::sin(0.05 * i) + 0.001 * i * i;
        return v;
    }
    // Declared before path_ because members are initialised in declaration order and path_ reads
    // dir_.path().
    korvane_test::TempDir dir_;
    std::string path_ = dir_.path() + "/";
};

TEST_F(ProfileCommands, SampleFrom6500To6600ByATenthAndItsSevenLines) {
    // 201 samples of 0.5 A read through the ".fit" fallback; without CRPIX1 the first is 6500.
    write("coarse.fit", ramp(201), 6500.0, 0.5);
    // The seven printed lines are compared verbatim; 1000 output samples at 0.1 A run from 6500 to
    // 6599.9.
    EXPECT_EQ(korvane_test::capture([&] {
                  korvane_util::pro_sample(path_, "coarse", 0.1, "fine", ".fits");
              }).output,
              "6500.0\n6600.0\n0.5\n0.1\n201\n201\n1000\n");
    const auto [values, header] = korvane_util::load_spec_fits(path_ + "fine.fits");
    ASSERT_EQ(values.size(), 1000u);
    // The last output wavelength is CRVAL1 + 999 * CDELT1, checked against 6599.9.
    EXPECT_NEAR(*header.get_real("CRVAL1") + 999 * *header.get_real("CDELT1"), 6599.9, 1e-9);
    EXPECT_EQ(header.get_real("CRPIX1"), 1.0);
    const std::vector<double> written = ramp(201);
    // The stored input is float, so the expected interpolation uses the float values.
    const std::vector<float> coarse(written.begin(), written.end());
    EXPECT_NEAR(values[5], coarse[1], 1e-6);                          // 6500.5 is input sample 1
    // 6500.6 lies 0.2 of the way from 6500.5 to 6501.0, so the weights are 0.8 and 0.2.
    EXPECT_NEAR(values[6], 0.8 * coarse[1] + 0.2 * coarse[2], 1e-6);  // 6500.6
}

// A requested window of 10 is compared with a scipy Savitzky-Golay filter of window 11 and order 3
// in 'interp' mode, so an even window is raised by one.
TEST_F(ProfileCommands, BlurRaisesAnEvenWindowAndMatchesScipy) {
    const std::vector<double> v = ramp(60);
    write("in.fits", v, 6500.0, 0.5);
    korvane_util::pro_blur(path_, "in", 10, "out", ".fits");
    const std::vector<double> expected = korvane_test::python_values(
        "import numpy as np\nfrom scipy.signal import savgol_filter\n"
        "print(*savgol_filter(np.array(" +
        korvane_test::python_list(v) + ", dtype=np.float32).astype(float), 11, 3, mode='interp'))\n");
    const std::vector<double> out = korvane_util::load_spec_fits(path_ + "out.fits").first;
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], expected[i], 1e-5) << i;
}

// One rejected window size and the exact console text it must print.
struct BlurStop {
    int window;
    const char* output;
};

class ProfileBlurStops : public ProfileCommands, public testing::WithParamInterface<BlurStop> {};

TEST_P(ProfileBlurStops, WithItsMessage) {
    write("in.fits", ramp(60), 6500.0, 0.5);
    const korvane_test::Captured run = korvane_test::capture([&] {
        EXPECT_THROW(korvane_util::pro_blur(path_, "in", GetParam().window, "out", ".fits"),
                     korvane_util::Stop);
    });
    EXPECT_EQ(run.output, GetParam().output);
}

// On a 60-sample profile, 60 exceeds the allowed maximum of 59 and 3 is below the minimum of 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileBlurStops,
    testing::Values(BlurStop{60, "ERROR: Coefficient parameter too large (maximal value is: 59).\nEnd.\n"},
                    BlurStop{3, "ERROR: Coefficient parameter too small (minimal value is: 4).\nEnd.\n"}));

TEST_F(ProfileCommands, Div2RatioOfStackedProfiles) {
    write("a.fits", {2.0, 4.0, 6.0}, 6500.0, 1.0);
    // B starts at 6000 A with step 2, yet samples pair by index and the output keeps A's CRVAL1;
    // the near-zero divisor 0.00001 yields 1 instead of a huge ratio.
    write("b.fits", {1.0, 0.00001, 3.0}, 6000.0, 2.0);
    korvane_util::pro_div2(path_, "a", 2.0, "b", 1.0, "r", ".fits");
    const auto [r, header] = korvane_util::load_spec_fits(path_ + "r.fits");
    EXPECT_EQ(r, (std::vector<double>{1.0, 1.0, 1.0}));
    EXPECT_EQ(header.get_real("CRVAL1"), 6500.0);
}

TEST_F(ProfileCommands, ShiftByAngstromsAndOffset) {
    write("in.fits", {1.0, 2.0, 3.0, 4.0}, 6500.0, 0.5);
    // At 0.5 A per sample a 1 A shift moves the values two samples up and fills the two vacated
    // samples with 0.
    korvane_util::pro_shift_wave(path_, "in", 1.0, "shifted", ".fits");
    EXPECT_EQ(korvane_util::load_spec_fits(path_ + "shifted.fits").first,
              (std::vector<double>{0.0, 0.0, 1.0, 2.0}));
    // pro_offset adds 0.5 to every sample of the same input.
    korvane_util::pro_offset(path_, "in", 0.5, "offset", ".fits");
    EXPECT_EQ(korvane_util::load_spec_fits(path_ + "offset.fits").first,
              (std::vector<double>{1.5, 2.5, 3.5, 4.5}));
}

TEST_F(ProfileCommands, DivOfAProfileByItselfIsOneWithOneSampleLess) {
    write("a.fits", ramp(40), 6500.0, 0.5);
    // Dividing a profile by itself yields all ones, and the output drops the last sample: 40 in,
    // 39 out, with NAXIS1 rewritten.
    korvane_util::pro_div(path_, "a", "a", "r", ".fits");
    const auto [r, header] = korvane_util::load_spec_fits(path_ + "r.fits");
    EXPECT_EQ(r, std::vector<double>(39, 1.0));
    EXPECT_EQ(header.get_int("NAXIS1"), 39);
    EXPECT_EQ(header.get_real("CRVAL1"), 6500.0);
}

TEST_F(ProfileCommands, CleanDrawsTheLineBetweenTheInnerAnchors) {
    std::vector<double> v(30, 5.0);
    // A straight line, so the line drawn over the cleaned zone reproduces the undisturbed values
    // exactly.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = 5.0 + 0.5 * i;
    v[12] = v[13] = v[14] = 100.0;  // a spike inside the zone
    write("in.fits", v, 6500.0, 1.0);
    // The ends are given high first; nearest samples are 18 and 10, and the spike at 12 to 14 lies
    // between them.
    korvane_util::pro_clean(path_, "in", 6518.2, 6509.9, "out", ".fits");  // swapped: samples 10 to 18
    const std::vector<double> out = korvane_util::load_spec_fits(path_ + "out.fits").first;
    for (std::size_t i = 0; i < v.size(); ++i) EXPECT_DOUBLE_EQ(out[i], 5.0 + 0.5 * i) << i;
}

// A zone of less than two samples holds no sample between its anchors: the output is the input.
TEST_F(ProfileCommands, CleanOfANarrowZoneChangesNothing) {
    std::vector<double> v = ramp(30);
    v[10] = v[11] = 100.0;
    write("in.fits", v, 6500.0, 1.0);
    // 6509.8 and 6511.3 are nearest samples 10 and 11, so the spike stays in place.
    korvane_util::pro_clean(path_, "in", 6509.8, 6511.3, "out", ".fits");  // samples 10 and 11
    EXPECT_EQ(korvane_util::load_spec_fits(path_ + "out.fits").first,
              korvane_util::load_spec_fits(path_ + "in.fits").first);
}

struct CleanRange {
    double w1, w2;
};

class ProfileCleanStops : public ProfileCommands, public testing::WithParamInterface<CleanRange> {};

TEST_P(ProfileCleanStops, OutsideTheAnchoredRange) {
    // With a 1 A step the ends must lie within 6503 to 6526 A; each case below steps 0.1 A past
    // one of these, in either order.
    write("in.fits", ramp(30), 6500.0, 1.0);  // samples 3 to 26 are allowed ends
    const korvane_test::Captured run = korvane_test::capture([&] {
        EXPECT_THROW(korvane_util::pro_clean(path_, "in", GetParam().w1, GetParam().w2, "out", ".fits"),
                     korvane_util::Stop);
    });
    EXPECT_EQ(run.output, "ERROR: In pro_clean, wavelength out of range.\nEnd.\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileCleanStops,
                         testing::Values(CleanRange{6502.9, 6510.0}, CleanRange{6510.0, 6526.1},
                                         CleanRange{6526.1, 6510.0}));

TEST_F(ProfileCommands, NormReadsTheFitFallback) {
    std::vector<double> v = ramp(20);
    // Samples 5 to 9 are set to 2.0 so the zone mean is 2 and every output sample is the stored
    // input halved.
    for (std::size_t i = 5; i < 10; ++i) v[i] = 2.0;
    // Written as ".fit" while the command is asked for ".fits", so the read succeeds only through
    // the fallback.
    write("in.fit", v, 6500.0, 1.0);
    korvane_util::pro_norm(path_, "in", 6505.0, 6510.0, "out", ".fits");
    const std::vector<double> out = korvane_util::load_spec_fits(path_ + "out.fits").first;
    const std::vector<float> stored(v.begin(), v.end());
    for (std::size_t i = 0; i < v.size(); ++i)
        EXPECT_DOUBLE_EQ(out[i], static_cast<float>(stored[i] / 2.0)) << i;
}

// numpy's continuum through the given points: means of 5 samples about the nearest sample,
// moved 2 inwards within 3 samples of an end.
std::vector<double> numpy_continuum(const std::vector<double>& v, const std::vector<double>& points,
                                    int degree) {
    // For each point the script takes the nearest sample on the 6500 + 0.5 i grid, moves indices
    // below 3 up by 2 and those past len - 4 down by 2 so a 5-sample window fits, averages that
    // window, fits a polynomial of the given degree through the means and evaluates it on the
    // grid; with 80 samples, nearest index 1 becomes 3 and 79 becomes 77.
    return korvane_test::python_values(
        "import numpy as np\n"
        "v = np.array(" +
        korvane_test::python_list(v) +
        ", dtype=np.float32).astype(float)\n"
        "w = 6500.0 + 0.5 * np.arange(len(v))\n"
        "p = np.array(" +
        korvane_test::python_list(points) +
        ")\n"
        "m = []\n"
        "for x in p:\n"
        "    i = int(np.argmin(np.abs(w - x)))\n"
        "    i = i + 2 if i < 3 else (i - 2 if i > len(v) - 4 else i)\n"
        "    m.append(v[i - 2:i + 3].mean())\n"
        "print(*np.polyval(np.polyfit(p, m, " +
        std::to_string(degree) + "), w))\n");
}

TEST_F(ProfileCommands, FitsMatchNumpyNearTheEndsToo) {
    const std::vector<double> v = ramp(80);
    write("in.fits", v, 6500.0, 0.5);
    // 6500.6 and 6539.5 land on samples 1 and 79, both within 3 of an end, so the inward shift is
    // exercised.
    const std::vector<double> four = {6500.6, 6515.0, 6530.0, 6539.5};  // nearest samples 1 and 79
    korvane_util::pro_fit(path_, "in", four[0], four[1], four[2], four[3], "f1", ".fits");
    const std::vector<double> six = {6500.0, 6508.0, 6516.0, 6524.0, 6532.0, 6538.6};
    korvane_util::pro_fit3(path_, "in", six[0], six[1], six[2], six[3], six[4], six[5], "f3", ".fits");
    const std::vector<double> five = {6501.0, 6510.0, 6520.0, 6530.0, 6539.0};
    korvane_util::pro_fit2(path_, "in", five[0], five[1], five[2], five[3], five[4], "f2", ".fits");
    // Pairs each output with its numpy reference: pro_fit with degree 2, pro_fit2 and pro_fit3
    // with degree 3.
    const struct {
        const char* file;
        std::vector<double> expected;
    } fits[] = {{"f1", numpy_continuum(v, four, 2)},
                {"f2", numpy_continuum(v, five, 3)},
                {"f3", numpy_continuum(v, six, 3)}};
    for (const auto& f : fits) {
        const std::vector<double> out = korvane_util::load_spec_fits(path_ + f.file + ".fits").first;
        ASSERT_EQ(out.size(), f.expected.size()) << f.file;
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], f.expected[i], 1e-5 * (1.0 + std::abs(f.expected[i]))) << f.file << " " << i;
    }
    const korvane_test::Captured run = korvane_test::capture([&] {
        // 6540.0 lies beyond the last sample at 6539.5, so the fit stops.
        EXPECT_THROW(korvane_util::pro_fit(path_, "in", 6510.0, 6520.0, 6530.0, 6540.0, "f", ".fits"),
                     korvane_util::Stop);
    });
    EXPECT_EQ(run.output, "ERROR: Wavelength out of spectral range.\nEnd.\n");
}

TEST_F(ProfileCommands, SnrGivesSignalAndNoiseAsNumpy) {
    std::vector<double> v(100);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = 500.0 + 3.0 * i + 7.0 * std::sin(1.7 * i);
    write("in.fits", v, 6500.0, 0.5);
    // The band is given high first; the numpy reference uses samples 20 to 59, that is 6510 A up
    // to but not including 6530 A.
    const korvane_util::SignalToNoise snr = korvane_util::pro_snr(path_, "in", 6530.0, 6510.0, ".fits");
    ASSERT_TRUE(snr.valid);
    const std::vector<double> expected = korvane_test::python_values(
        "import numpy as np\n"
        "v = np.array(" +
        korvane_test::python_list(v) +
        ", dtype=np.float32).astype(float)[20:60]\n"
        "w = 6500.0 + 0.5 * np.arange(20, 60)\n"
        "line = np.polyval(np.polyfit(w, v, 1), w)\n"
        "s, n = line.mean(), (v - line).std()\n"
        "print(s, n, s / n)\n");
    EXPECT_NEAR(snr.signal, expected[0], 1e-6 * expected[0]);
    EXPECT_NEAR(snr.noise, expected[1], 1e-6 * expected[1]);
    EXPECT_NEAR(snr.ratio, expected[2], 1e-6 * expected[2]);
    // A band starting before 6500 A is not valid and every field stays zero.
    const korvane_util::SignalToNoise outside = korvane_util::pro_snr(path_, "in", 6490.0, 6510.0, ".fits");
    EXPECT_FALSE(outside.valid);
    EXPECT_EQ(outside.signal, 0.0);
    EXPECT_EQ(outside.noise, 0.0);
    EXPECT_EQ(outside.ratio, 0.0);
}

}  // namespace
