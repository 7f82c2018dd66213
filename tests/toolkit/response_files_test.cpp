// compute_auto_calib and compute_response2 on small FITS fixtures: a raw profile made from a
// reference spectrum through a known dispersion law and a known instrumental response.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/capture.h"
#include "tests/support/temp_dir.h"
#include "toolkit/console.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"
#include "toolkit/numeric/fitting.h"
#include "toolkit/response.h"

namespace {

using korvane_util::WavelengthZone;

double star(double w) {
    double v = 1.0 + 0.3 * std::sin(w / 400.0);
    for (double line = 4903.0; line < 7100.0; line += 17.3 + 9.1 * std::sin(line))
        v -= 0.3 * std::exp(-0.5 * std::pow((w - line) / 3.0, 2));
    return v;
}
// Response of 0.5 plus a Gaussian of 0.4 centred at 6000 A, so it peaks at 0.9 there.
double instrument(double w) { return 0.5 + 0.4 * std::exp(-std::pow((w - 6000.0) / 900.0, 2)); }
// Pixel to wavelength law: pixel 0 is 5000 A and pixel 1999 about 6819.08 A.
double true_law(double x) { return 5000.0 + 0.9 * x + 5e-6 * x * x; }

class ResponseFiles : public testing::Test {
protected:
    // The raw file's axis is the pixel index (start 0, step 1); the reference is sampled at 0.5 A
    // from 4900 to 6099.5 A with CRPIX1 set to 1.
    void SetUp() override {
        std::vector<double> raw;
        for (std::size_t x = 0; x < 2000; ++x)
            raw.push_back(1234.0 * instrument(true_law(x)) * star(true_law(x)));
        korvane_util::save_spec_fits(path_ + "_star_raw.fits", raw,
                                     korvane_util::minimal_profile_header(2000, 0, 1));
        std::vector<double> reference;
        for (std::size_t i = 0; i < 4400; ++i) reference.push_back(star(4900.0 + 0.5 * i));
        korvane_util::FitsHeader header = korvane_util::minimal_profile_header(4400, 4900.0, 0.5);
        header.set("CRPIX1", 1.0);
        korvane_util::save_spec_fits(calib_ + "ref_star.fits", reference, header);
    }

    // The response file against the normalised instrument, away from the zones and the ends.
    void expect_instrument_response(const std::vector<WavelengthZone>& zones, double tolerance) {
        // The response must span 5200 to 6500 A and match the instrument divided by its mean over
        // 6000 to 6100 A in 0.5 A steps, checked every 25th sample outside each zone widened by 10
        // A.
        const auto [values, header] = korvane_util::load_spec_fits(path_ + "_rep.fits");
        const std::vector<double> w = korvane_util::wavelength_axis(header, values.size());
        EXPECT_NEAR(w.front(), 5200.0, 0.25);
        EXPECT_NEAR(w.back(), 6500.0, 0.25);
        double level = 0.0;
        int count = 0;
        for (double x = 6000.0; x <= 6100.0; x += 0.5) level += instrument(x), ++count;
        level /= count;
        for (std::size_t i = 0; i < w.size(); i += 25) {
            bool excluded = false;
            for (const WavelengthZone& z : zones) excluded |= w[i] > z.low - 10 && w[i] < z.high + 10;
            if (!excluded) EXPECT_NEAR(values[i], instrument(w[i]) / level, tolerance) << w[i];
        }
        // The three intermediate files must match the response's length.
        for (const char* name : {"_op1.fits", "_op2.fits", "_op3.fits"})
            EXPECT_EQ(korvane_util::load_spec_fits(path_ + name).first.size(), values.size()) << name;
    }

    korvane_test::TempDir dir_;
    std::string path_ = dir_.path() + "/";
    // The reference is written in the same directory as the profiles.
    std::string calib_ = path_;
};

TEST_F(ResponseFiles, AutoCalibFindsTheLawAndTheResponse) {
    const std::vector<WavelengthZone> zones = {{5860.0, 5975.0}};
    // The starting law of 4995 A and 0.91 A per pixel is close to the true 5000 and 0.9.
    const auto solution =
        korvane_util::compute_auto_calib(path_, calib_, "_star_raw", "ref_star", "_rep", 4995.0, 0.91, 5000.0,
                                         6800.0, 6000.0, 6100.0, 5200.0, 6500.0, 2, zones, 0.0, 0.0, ".fits");
    // Degree 2 gives three coefficients.
    ASSERT_EQ(solution.coefficients.size(), 3u);
    // Lags are whole grid steps (0.91 A): the law is found to about half a step over the window
    // centres (250 to 1700) and a little worse where it is extrapolated.
    for (double x : {250.0, 700.0, 1200.0, 1700.0})
        EXPECT_NEAR(korvane_util::polyval(solution.coefficients, x), true_law(x), 0.5) << x;
    for (double x : {0.0, 1999.0})
        EXPECT_NEAR(korvane_util::polyval(solution.coefficients, x), true_law(x), 1.0) << x;
    EXPECT_LT(solution.rms, 0.5);
    expect_instrument_response(zones, 0.04);
}

TEST_F(ResponseFiles, Response2UsesTheGivenPolynomial) {
    // Coefficients are highest power first, matching true_law, so this run depends on neither a
    // lag search nor a fit.
    const std::vector<double> law = {5e-6, 0.9, 5000.0};
    const std::vector<WavelengthZone> zones = {{6520.0, 6620.0}, {5860.0, 5975.0}};
    korvane_util::compute_response2(path_, calib_, "_star_raw", "ref_star", "_rep", law, 6000.0, 6100.0,
                                    5200.0, 6500.0, 2, zones, 0.0, 5.0, ".fits");
    // With the exact law given, the response is checked to 0.01 rather than 0.04.
    expect_instrument_response(zones, 0.01);
}

struct StopCase {
    const char* name;
    std::size_t raw_samples;
    double a_init;
    const char* output;
};

class AutoCalibStops : public ResponseFiles, public testing::WithParamInterface<StopCase> {};

TEST_P(AutoCalibStops, WithItsMessage) {
    const StopCase& c = GetParam();
    std::vector<double> raw;
    // The raw profile here is the star alone, with no instrument factor.
    for (std::size_t x = 0; x < c.raw_samples; ++x) raw.push_back(star(true_law(x)));
    korvane_util::save_spec_fits(path_ + "_short.fits", raw,
                                 korvane_util::minimal_profile_header(raw.size(), 0, 1));
    const korvane_test::Captured run = korvane_test::capture([&] {
        korvane_util::compute_auto_calib(path_, calib_, "_short", "ref_star", "_rep", c.a_init, 0.91, 5000.0,
                                         6800.0, 6000.0, 6100.0, 5200.0, 6500.0, 2, {}, 0.0, 0.0, ".fits");
    });
    EXPECT_EQ(run.stop_status, 1) << "no stop";
    std::string expected = c.output;
    const std::string marker = "{path}";
    // Replaces {path} in the expected message with this test's temporary directory.
    if (const auto at = expected.find(marker); at != std::string::npos)
        expected.replace(at, marker.size(), path_);
    EXPECT_EQ(run.output, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoCalibStops,
    testing::Values(
        StopCase{"ShorterThanTheContinuumWindow", 100, 4995.0,
                 "ERROR: Profile {path}_short.fits has 100 samples, fewer than the continuum window of "
                 "101.\nEnd.\n"},
        // A rough law from 9000 A puts no window centre inside the compute band.
        StopCase{"RoughLawOutsideTheReference", 2000, 9000.0,
                 "ERROR: The compute band [5000, 6800] holds no sample of the profile.\nEnd.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
