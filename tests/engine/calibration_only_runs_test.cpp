// Calibration-only modes: mode -4 on configured points, and modes -5, -2, -1, -7 and -6 on the
// simulator's nights, whose dispersion polynomial and response are compared with the truth.
#include "engine/calibration_only_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/entry.h"
#include "tests/support/capture.h"
#include "tests/support/python_oracle.h"
#include "tests/support/simulated_night.h"
#include "tests/support/temp_dir.h"
#include "toolkit/fits_files.h"

namespace korvane {
namespace {

using korvane_test::capture;
using korvane_test::Captured;
using korvane_test::Night;
using korvane_test::TempDir;

// --- Mode -4 -------------------------------------------------------------------------------

class PointsFixture {
public:
    PointsFixture() { std::filesystem::create_directory(program_.file("_configuration")); }
    Captured run(const std::string& yaml) const {
        const std::string file = program_.file("points.yaml");
        std::ofstream(file) << "calib_mode: -4\n" << yaml;
        return capture([&] { main(file, program_.path()); });
    }

private:
    TempDir program_;
};

// The coefficients of a "calib_coef: [c1, c2, ...]" line.
std::vector<double> coefficients_of(const std::string& line) {
    std::vector<double> values;
    std::string list = line.substr(line.find('[') + 1);
    list = list.substr(0, list.find(']'));
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');) values.push_back(std::stod(item));
    return values;
}

// The numbers of an "[a b c]" line.
std::vector<double> array_values(const std::string& line) {
    std::vector<double> values;
    std::stringstream in(line.substr(line.find('[') + 1, line.find(']') - line.find('[') - 1));
    for (double v; in >> v;) values.push_back(v);
    return values;
}

double polynomial(const std::vector<double>& c, double x) {
    double y = 0.0;
    for (double v : c) y = y * x + v;
    return y;
}

TEST(PointsToPoly, ExactFitThroughThreeLines) {
    const Captured run = PointsFixture().run(
        "wavelength: [6506.53, 6532.88, 6598.95]\nline_pos: [237, 450, 633]\npoly_order: 2\n");
    ASSERT_EQ(run.lines.size(), 7u) << run.output;
    const std::string rule(37, '-');
    EXPECT_EQ(run.lines[0], rule);
    EXPECT_EQ(run.lines[1], "Polynomial fit");
    EXPECT_EQ(run.lines[2].rfind("calib_coef: [", 0), 0u);
    EXPECT_EQ(run.lines[3], rule);
    EXPECT_EQ(run.lines[4].rfind("O-C: [", 0), 0u) << run.lines[4];
    EXPECT_EQ(array_values(run.lines[4]), std::vector<double>(3, 0.0)) << run.lines[4];
    EXPECT_EQ(run.lines[5], "Root Mean Square Error = 0.0 A");
    EXPECT_EQ(run.lines[6], "End.");
    EXPECT_EQ(run.stop_status, 0);
    // The printed digits are exact: they give numpy's polynomial back, and it meets the points.
    const std::vector<double> printed = coefficients_of(run.lines[2]);
    const std::vector<double> numpy = korvane_test::python_values(
        "import numpy as np\n"
        "print(*np.polyfit([237, 450, 633], [6506.53, 6532.88, 6598.95], 2))\n");
    ASSERT_EQ(printed.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(printed[i], numpy[i], 1e-9 * std::abs(numpy[i]));
    EXPECT_NEAR(polynomial(printed, 450.0), 6532.88, 1e-9);
}

TEST(PointsToPoly, ShiftedPositionsArePrinted) {
    const Captured run = PointsFixture().run(
        "wavelength: [6506.53, 6532.88, 6598.95]\nline_pos: [237, 450, 633]\npoly_order: 1\nshift_posx: "
        "1.5\n");
    ASSERT_GE(run.lines.size(), 3u) << run.output;
    EXPECT_EQ(run.lines[0], "Shitted posx:");
    EXPECT_EQ(run.lines[1], "[238.5, 451.5, 634.5]");
    EXPECT_EQ(run.stop_status, 0);
}

TEST(PointsToPoly, CountsMustAgree) {
    const Captured run =
        PointsFixture().run("wavelength: [6506.53, 6532.88, 6598.95]\nline_pos: [237, 450]\npoly_order: 1\n");
    EXPECT_EQ(run.lines, (std::vector<std::string>{
                             "ERROR: Incoherent size of fit_wavelength and line_pos parameters.", "End."}));
    EXPECT_EQ(run.stop_status, 1);
}

// --- Simulated nights ----------------------------------------------------------------------

// The line after `label` in the printout.
std::string line_after(const Captured& run, const std::string& label) {
    for (std::size_t i = 0; i + 1 < run.lines.size(); ++i)
        if (run.lines[i] == label) return run.lines[i + 1];
    ADD_FAILURE() << "no line " << label << " in\n" << run.output;
    return "";
}

// The Balmer lines of a hot star, each with 60 A on either side, as extra zones of
// response_difference: the reference's line cores are far narrower than the instrument's lines,
// so the ratio keeps their residuals there.
std::string balmer_zones() {
    std::string zones;
    for (double line : {3797.87, 3835.38, 3889.05, 3970.07, 4101.74, 4340.47, 4861.33, 6562.85})
        zones += ", (" + std::to_string(line - 60.0) + ", " + std::to_string(line + 60.0) + ")";
    return zones;
}

// Largest relative difference, over the crop band outside the exclusion zones, between the
// response file and what the simulated instrument records per column of the star's light, both
// normalised over the normalisation band. Without a flat field that is the simulator's response
// (instrument x atmosphere) times the width of the column in angstroms and the vignetting along
// the columns, each taken at the true column of the wavelength.
double response_difference(const Night& night, const std::string& file, double low, double high,
                           const std::string& more_zones = "") {
    const std::string code =
        "import json, numpy as np\nfrom astropy.io import fits\n"
        "t = json.load(open('" +
        night.path() +
        "truth.json'))\n"
        "h = fits.open('" +
        file +
        "')[0]\n"
        "r = h.data.astype(float)\n"
        "w = h.header['CRVAL1'] + (np.arange(r.size) + 1 - h.header['CRPIX1']) * h.header['CDELT1']\n"
        "s = t['response']\n"
        "truth = np.interp(w, s['wavelengths'], np.array(s['instrument']) * np.array(s['atmosphere']))\n"
        "c = np.array(t['dispersion']['coefficients'])\n"
        "n = t['image']['columns']\n"
        "grid = np.arange(-50.0, n + 50.0, 0.25)\n"
        "x = np.interp(w, np.polyval(c, grid), grid)\n"
        "u = (x - (n - 1) / 2) / (n / 2)\n"
        "truth *= np.abs(np.polyval(np.polyder(c), x)) * (1 - t['detector']['vignetting_columns'] * u * u)\n"
        "band = (w >= 6620) & (w <= 6640)\n"
        "ratio = (r / r[band].mean()) / (truth / truth[band].mean())\n"
        "keep = (w >= " +
        std::to_string(low) + ") & (w <= " + std::to_string(high) +
        ")\n"
        "for a, b in [(5860, 5975), (6520, 6620), (6840, 7040), (7140, 7370), (7570, 7710)" +
        more_zones +
        "]:\n"
        "    keep &= ~((w >= a) & (w <= b))\n"
        "print(np.max(np.abs(ratio[keep] - 1)))\n";
    return korvane_test::python_values(code).at(0);
}

TEST(CalibrationModes, RawProfileWritesTheProfileAndTheZoneImage) {
    const Night night("lr-star-a", 400, 800);
    const std::string file = night.configure("lr-star-a-poly", "calib_mode", "-5");
    const Captured run = night.run(file);
    EXPECT_EQ(run.stop_status, 0) << run.output;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "End.");
    EXPECT_NE(run.output.find("Raw profile: " + night.path() + "_vega_raw.fits\n"), std::string::npos)
        << run.output;
    ASSERT_TRUE(std::filesystem::exists(night.path() + "_vega_raw.fits"));
    EXPECT_TRUE(std::filesystem::exists(night.path() + "_check_bin.fits"));
    const auto [raw, header] = korvane_util::load_spec_fits(night.path() + "_vega_raw.fits");
    EXPECT_EQ(raw.size(), 800u);
}

// Without sky offsets the zone image of a wide source marks the two rows of the band only. A
// wide source reads no xlimit: the trace row and the tilt are given.
TEST(CalibrationModes, RawProfileOfAWideSourceWithoutSkyMarksTheBandOnly) {
    const Night night("lr-star-a", 400, 800);
    night.configure("lr-star-a-poly", "calib_mode", "-5");
    const double posy = night.truth("[round(t['geometry']['posy'][0])]").at(0);
    night.configure("lr-star-a-poly", "posy", std::to_string(static_cast<int>(posy)));
    night.configure("lr-star-a-poly", "tilt", "0");
    const Captured run = night.run(night.configure("lr-star-a-poly", "wide_source", "1"));
    EXPECT_EQ(run.stop_status, 0) << run.output;
    const korvane_util::Image marked =
        korvane_util::load_fits_image(night.path() + "_check_bin", ".fits").first;
    std::vector<double> full_rows;
    for (std::size_t y = 0; y < marked.rows(); ++y) {
        const double* row = marked.row(y);
        if (std::all_of(row, row + marked.columns(), [&](double v) { return v == row[0]; }))
            full_rows.push_back(row[0]);
    }
    EXPECT_EQ(full_rows, (std::vector<double>{65535.0, 65535.0}));
}

// The lamp lines are found within hundredths of a column of their true places, and the
// polynomial through them meets the true law over the whole detector, though the night's neon
// lamp has no bright line beyond 6717 A (the last 30 % of the columns). The printed coefficients
// keep 4 decimals of the linear term (0.4536 for 0.45367), which alone moves the last columns by
// 0.1: the printout is held to what that format allows.
TEST(CalibrationModes, LampLinesGiveTheDispersion) {
    const Night night("hr-lamp", 400, 900);
    // The lamp series stands in for the target images.
    night.write_observations(
        "\"Neon\": [\"Neon\", \"neon-\", 2, \"none\", 0, \"flat-\", 5, \"dark-\", 5, \"offset-\", 5, "
        "\"none\"]\n");
    night.configure("hr-lamp-lines", "calib_mode", "-3");
    const double posy = night.truth("[round(t['geometry']['posy'][0])]").at(0);
    night.configure("hr-lamp-lines", "posy", std::to_string(static_cast<int>(posy)));
    // The lamp fills the slit: a fixed band keeps the slant rows (posy -+ 4 H) inside the image.
    night.configure("hr-lamp-lines", "bin_size", "20");
    const Captured run = night.run(night.configuration("hr-lamp-lines"));
    EXPECT_EQ(run.stop_status, 0) << run.output;
    const std::vector<double> wavelengths =
        coefficients_of(line_after(run, "Evaluate lines position (2)..."));
    std::vector<double> positions = array_values(line_after(run, std::string(16, '-')));
    ASSERT_EQ(positions.size(), wavelengths.size()) << run.output;
    for (double& x : positions) x -= 1.0;
    const std::vector<double> true_columns = night.truth(
        "[next(l['column'] for l in t['lamp']['lines'] if abs(l['wavelength'] - w) < 1e-6) for w in " +
        korvane_test::python_list(wavelengths) + "]");
    ASSERT_EQ(true_columns.size(), positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        EXPECT_NEAR(positions[i], true_columns[i], 0.05) << wavelengths[i];
    const std::vector<double> fitted = korvane_test::python_values(
        "import numpy as np\nprint(*np.polyfit(" + korvane_test::python_list(positions) + ", " +
        korvane_test::python_list(wavelengths) + ", 2))\n");
    const std::string coefficients = line_after(run, "Calibration coefficients:");
    ASSERT_FALSE(coefficients.empty());
    const double rms = night.column_rms(fitted), printed = night.column_rms(coefficients_of(coefficients));
    std::printf("mode -2: polynomial vs truth, RMS %.4f columns (%.4f as printed)\n", rms, printed);
    EXPECT_LT(rms, 0.05) << run.output;
    EXPECT_LT(printed, 0.08) << run.output;
    // The full-precision line, between the rounded one and "End.", gives the fit itself back.
    const std::string full = line_after(run, coefficients);
    ASSERT_EQ(full.rfind("calib_coef (full precision): [", 0), 0u) << run.output;
    EXPECT_EQ(line_after(run, full), "End.");
    const std::vector<double> exact = coefficients_of(full);
    ASSERT_EQ(exact.size(), fitted.size());
    for (std::size_t i = 0; i < exact.size(); ++i)
        EXPECT_NEAR(exact[i], fitted[i], 1e-9 * std::abs(fitted[i]));
    EXPECT_LT(night.column_rms(exact), 0.05) << run.output;
}

TEST(CalibrationModes, MarkedStarLinesGiveTheDispersion) {
    const Night night("lr-star-a", 400, 1000);
    const Captured run = night.run(night.configuration("lr-star-a-m1"));
    EXPECT_EQ(run.stop_status, 0) << run.output;
    ASSERT_GE(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[run.lines.size() - 2], "End.");
    EXPECT_EQ(run.lines.back(), std::string(26, '-'));
    const std::string coefficients = line_after(run, "Calibration coefficients:");
    ASSERT_FALSE(coefficients.empty());
    const double rms = night.column_rms(coefficients_of(coefficients));
    std::printf("mode -1: polynomial vs truth, RMS %.4f columns\n", rms);
    EXPECT_LT(rms, 1.0) << run.output;
}

TEST(CalibrationModes, HotStarReturnsTheResultsAndTheResponse) {
    const Night night("lr-star-a", 400, 1000);
    night.write_observations(
        "\"Vega\": [\"Vega\", \"vega-\", 2, \"none\", 0, \"none\", 0, \"dark-\", 5, \"offset-\", 5, "
        "\"none\"]\n");
    std::vector<std::string> results;
    const Captured run = night.run(night.configuration("lr-star-a-m7"), &results);
    EXPECT_EQ(run.stop_status, std::nullopt) << run.output;
    EXPECT_EQ(run.output.find("End of the processing."), std::string::npos);
    ASSERT_EQ(results.size(), 4u) << run.output;
    EXPECT_EQ(results[0], "results");
    const std::vector<double> coefficients = coefficients_of(results[1]);
    // The Balmer lines identified span the blue part of the detector. H-alpha is detected, but
    // the straight law of the four blue lines puts it 25 A from 6562.85, beyond the 20 A of the
    // identification, on this curved dispersion; the polynomial is extrapolated over the red
    // half, so it is held to its bound over the lines and to what it reaches over the detector.
    std::vector<double> columns = array_values(line_after(run, "Line coordinates find:"));
    for (double& x : columns) x -= 1.0;
    ASSERT_GE(columns.size(), 3u) << run.output;
    const double detector = night.column_rms(coefficients);
    const double span =
        night.column_rms(coefficients, static_cast<int>(columns.front()), static_cast<int>(columns.back()));
    std::printf("mode -7: polynomial vs truth, RMS %.4f columns over the lines, %.4f over the detector\n",
                span, detector);
    EXPECT_LT(span, 1.0) << run.output;
    EXPECT_LT(detector, 2.0) << run.output;
    EXPECT_EQ(results[3], night.path() + "_rep_20240801_vega.fits");
    // Near the deep Balmer lines, which no default zone covers, the ratio of the star to its
    // reference keeps the residuals of the line cores; the bound holds outside them.
    const double everywhere = response_difference(night, results[3], 3900, 7200);
    const double continuum = response_difference(night, results[3], 3900, 7200, balmer_zones());
    std::printf("mode -7: response vs truth, largest difference %.2f %% (%.2f %% with the Balmer lines)\n",
                100 * continuum, 100 * everywhere);
    EXPECT_LT(continuum, 0.05);
}

// The response is named after the first image's date: without DATE-OBS the mode stops before
// writing anything of its own.
TEST(CalibrationModes, ResponseWithoutADateStops) {
    const Night night("lr-star-a", 400, 1000);
    night.write_observations(
        "\"Vega\": [\"Vega\", \"vega-\", 2, \"none\", 0, \"none\", 0, \"dark-\", 5, \"offset-\", 5, "
        "\"none\"]\n");
    for (const char* image : {"vega-1", "vega-2"}) {
        auto [pixels, header] = korvane_util::load_fits_image(night.path() + image, ".fits");
        header.remove("DATE-OBS");
        korvane_util::save_fits_image_uint16(night.path() + image + ".fits", pixels, header);
    }
    const Captured run = night.run(night.configuration("lr-star-a-m7"));
    EXPECT_EQ(run.stop_status, 1) << run.output;
    ASSERT_GE(run.lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(run.lines.end() - 3, run.lines.end()),
              (std::vector<std::string>{"ERROR: DATE-OBS keyword missing in the first image of Vega.",
                                        "(the date names the response file)", "End."}));
    EXPECT_FALSE(std::filesystem::exists(night.path() + "_vega_raw.fits"));
}

// The correlation windows are 500 columns wide: the night has the scenario's 2000 columns, so
// that a window spans a quarter of the detector rather than half of it, where the straight
// starting law departs from the true one by several columns. The reference, sampled every
// 0.25 A, is smoothed to the instrument's line width (a negative sigma_gauss, in reference
// samples): left sharp, its lines fall between the points of the 1.8 A correlation grid and
// the windows correlate noise.
TEST(CalibrationModes, CoolStarAgainstItsReference) {
    const Night night("lr-star-g", 400, 2000);
    const double sigma =
        korvane_test::python_values(
            "import json\nfrom astropy.io import fits\nt = json.load(open('" + night.path() +
            "truth.json'))\nd = t['dispersion']\nstep = (d['wavelength_last_column'] - "
            "d['wavelength_first_column']) / "
            "(t['image']['columns'] - 1)\nprint(d['lsf_fwhm_columns'] * step / 2.3548 / fits.getheader('" +
            night.path() + "_calib/' + t['reference'] + '.fits')['CDELT1'])\n")
            .at(0);
    night.configure("lr-star-g", "sigma_gauss", std::to_string(-sigma));
    night.write_observations(
        "\"HD 217014\": [\"HD 217014\", \"hd217014-\", 2, \"none\", 0, \"none\", 0, \"dark-\", 5, "
        "\"offset-\", 5, \"none\"]\n");
    const Captured run = night.run(night.configuration("lr-star-g"));
    EXPECT_EQ(run.stop_status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(night.path() + "_hd217014_raw.fits"));
    const std::string coefficients = line_after(run, "Calibration coefficients:");
    ASSERT_FALSE(coefficients.empty());
    const double rms = night.column_rms(coefficients_of(coefficients));
    std::printf("mode -6: polynomial vs truth, RMS %.4f columns\n", rms);
    EXPECT_LT(rms, 2.5) << run.output;
    const std::string response = line_after(run, "Response file:");
    EXPECT_EQ(response, night.path() + "_rep_20240801_hd217014.fits");
    // The largest differences lie on the deep Ca II H and K lines (3930 to 3970 A), whose residuals
    // the law's error of almost a column leaves in the ratio, the blue end dimmed to a quarter by
    // the extinction at the star's 24 degrees: 14 to 17 % over four noise draws of this night,
    // 7.5 to 9 % from 4010 A on (the G band).
    const double difference = response_difference(night, response, 3900, 7200);
    std::printf("mode -6: response vs truth, largest difference %.2f %%\n", 100 * difference);
    EXPECT_LT(difference, 0.20);
}

// --- calib_refine: the lamp-free solutions refined ------------------------------------------

// A lamp-free solution takes its wavelengths from the star's own lines at rest: the law it can
// reach is the instrument's law seen in the star's frame. `coefficients` brought back to the
// observer's frame (multiplied by 1 + v/c, v the simulated radial velocity), so that they compare
// with the true law of the instrument.
std::vector<double> observer_frame(const Night& night, std::vector<double> coefficients) {
    const double v = night.truth("[t['velocity_km_s']]").at(0);
    for (double& c : coefficients) c *= 1.0 + v / 299792.458;
    return coefficients;
}

// Median S/N per column of the night's raw profile `file`: its noise is what is left once the
// noiseless profile of the truth (truth_raw.fits), scaled by a smooth factor, is taken away.
double raw_snr(const Night& night, const std::string& file) {
    return korvane_test::python_values(
               "import numpy as np\nfrom astropy.io import fits\nfrom scipy.signal import savgol_filter\n"
               "r = fits.getdata('" +
               file + "').astype(float)\nt = fits.getdata('" + night.path() +
               "truth_raw.fits').astype(float)\n"
               "k = savgol_filter(r / t, 201, 2)\nm = k * t\nd = r - m\n"
               "noise = 1.4826 * np.median(np.abs(d - np.median(d)))\nprint(np.median(m) / noise)\n")
        .at(0);
}

// A star night of the refinement tests and the configuration both its runs share.
struct StarNight {
    const char* name;
    const char* scenario;
    const char* configuration;
    const char* observations;
    int columns;
    const char* options;     // more simulator options: "--level" for a noisier night
    const char* poly_order;  // the degree of both runs
    const char* sigma_resp;  // the response smoothing of both runs
    bool hot;                // mode -7 (its results list), else mode -6
    const char* raw;         // the raw profile and the response the run writes
    const char* response;
};

// The configuration of the night: mode -6 smooths the reference to the instrument's line
// width, as the plain cool-star test does.
std::string prepare(const Night& night, const StarNight& c) {
    night.write_observations(c.observations);
    night.configure(c.configuration, "poly_order", c.poly_order);
    night.configure(c.configuration, "sigma_resp", c.sigma_resp);
    if (!c.hot) {
        const double sigma =
            korvane_test::python_values(
                "import json\nfrom astropy.io import fits\nt = json.load(open('" + night.path() +
                "truth.json'))\nd = t['dispersion']\nstep = (d['wavelength_last_column'] - "
                "d['wavelength_first_column']) / (t['image']['columns'] - 1)\n"
                "print(d['lsf_fwhm_columns'] * step / 2.3548 / fits.getheader('" +
                night.path() + "_calib/' + t['reference'] + '.fits')['CDELT1'])\n")
                .at(0);
        night.configure(c.configuration, "sigma_gauss", std::to_string(-sigma));
    }
    return night.configuration(c.configuration);
}

struct Figures {
    double detector = 0.0;  // columns RMS against the instrument's law in the star's frame
    double observer = 0.0;  // the same against the law itself, the star's velocity left in
    double response = 0.0;
    Captured run;
};

Figures run_case(const Night& night, const StarNight& c, const std::string& refine) {
    Figures f;
    const std::string file = night.configure(c.configuration, "calib_refine", refine);
    std::vector<std::string> results;
    f.run = night.run(file, &results);
    const std::string line = line_after(f.run, "Calibration coefficients:");
    if (line.empty()) return f;
    const std::vector<double> coefficients = coefficients_of(line);
    const int n = static_cast<int>(night.truth("[t['image']['columns']]").at(0));
    f.detector = night.column_rms(observer_frame(night, coefficients), 60, n - 60);
    f.observer = night.column_rms(coefficients, 60, n - 60);
    const std::string response = line_after(f.run, "Response file:");
    f.response = c.hot ? response_difference(night, response, 3900, 7200, balmer_zones())
                       : response_difference(night, response, 3900, 7200);
    return f;
}

// The expected error the refinement printed, in columns; -1 when it printed none.
double expected_error(const Captured& run) {
    const std::string label = "Expected error of the refined law: ";
    for (const std::string& line : run.lines)
        if (line.rfind(label, 0) == 0) return std::stod(line.substr(label.size()));
    return -1.0;
}

bool printed(const Captured& run, const std::string& line) {
    return std::find(run.lines.begin(), run.lines.end(), line) != run.lines.end();
}

// The line a star mode prints when its refined law stands.
std::string refined_method(const StarNight& c) {
    return c.hot ? "Calibration method: refined Balmer lines."
                 : "Calibration method: refined cross-correlation.";
}

const char* const vega =
    "\"Vega\": [\"Vega\", \"vega-\", 2, \"none\", 0, \"none\", 0, \"dark-\", 5, \"offset-\", 5, \"none\"]\n";
const char* const g_star =
    "\"HD 217014\": [\"HD 217014\", \"hd217014-\", 2, \"none\", 0, \"none\", 0, \"dark-\", 5, "
    "\"offset-\", 5, \"none\"]\n";

// The nights of the plain mode -7 and mode -6 tests (the simulated law is of degree 3), and
// nights made noisier until the S/N per column is 30, where the response is smoothed over 20
// (201 samples). At that S/N the blue end, where the extinction leaves a quarter of the light,
// often defeats the reference methods themselves (no Balmer line identified, correlation windows
// without a peak); the faint nights are seeds where the reference method still gives a solution
// for the refinement to start from.
const StarNight hot_star{"HotStar", "lr-star-a", "lr-star-a-m7",      vega, 1000, "", "3", "6",
                         true,      "_vega_raw", "_rep_20240801_vega"};
const StarNight cool_star{"CoolStar",
                          "lr-star-g",
                          "lr-star-g",
                          g_star,
                          2000,
                          "",
                          "3",
                          "6",
                          false,
                          "_hd217014_raw",
                          "_rep_20240801_hd217014"};
const StarNight faint_hot_star{"HotStarAtSnr30",        "lr-star-a", "lr-star-a-m7", vega, 1000,
                               "--level 1800 --seed 3", "3",         "20",           true, "_vega_raw",
                               "_rep_20240801_vega"};
const StarNight faint_cool_star{"CoolStarAtSnr30",       "lr-star-g", "lr-star-g", g_star, 2000,
                                "--level 1800 --seed 5", "3",         "20",        false,  "_hd217014_raw",
                                "_rep_20240801_hd217014"};

std::string night_name(const testing::TestParamInfo<StarNight>& info) { return info.param.name; }
void PrintTo(const StarNight& c, std::ostream* out) { *out << c.name; }

// The files a star mode writes, read whole.
std::vector<std::string> star_mode_files(const Night& night, const StarNight& c) {
    std::vector<std::string> contents;
    for (const std::string& name : {std::string(c.raw), std::string(c.response), std::string("_op1"),
                                    std::string("_op2"), std::string("_op3")}) {
        std::ifstream in(night.path() + name + ".fits", std::ios::binary);
        EXPECT_TRUE(in) << name;
        contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return contents;
}

struct RefineCase {
    StarNight night;
    double solution_bound;  // columns RMS, columns 60 to N - 60
    double response_bound;  // largest relative difference
};

void PrintTo(const RefineCase& c, std::ostream* out) { *out << c.night.name; }

class RefinedSolution : public testing::TestWithParam<RefineCase> {};

// On a bright night the refined law stands: lamp-like over the whole detector, its expected
// error from the profile's noise printed, below the lamp-like bound and of the size of the
// error it really has.
TEST_P(RefinedSolution, ComesCloseToTheTrueLawOverTheWholeDetector) {
    const StarNight& c = GetParam().night;
    const Night night(c.scenario, 400, c.columns, c.options);
    prepare(night, c);
    const Figures plain = run_case(night, c, "0");
    const Figures refined = run_case(night, c, "1");
    const double error = expected_error(refined.run);
    std::printf(
        "%s: columns 60 to N - 60, RMS %.4f -> %.4f columns in the star's frame (%.4f -> %.4f against "
        "the observer's law); response %.2f %% -> %.2f %%; expected error %.3f columns\n",
        c.name, plain.detector, refined.detector, plain.observer, refined.observer, 100 * plain.response,
        100 * refined.response, error);
    for (const std::string& line : refined.run.lines)
        if (line.rfind("Pass ", 0) == 0 || line.rfind("Refine", 0) == 0) std::printf("  %s\n", line.c_str());
    EXPECT_EQ(refined.run.stop_status, c.hot ? std::nullopt : std::optional<int>(0)) << refined.run.output;
    EXPECT_TRUE(printed(refined.run, refined_method(c))) << refined.run.output;
    EXPECT_NE(refined.run.output.find("Pass 1: "), std::string::npos) << refined.run.output;
    EXPECT_EQ(refined.run.output.find("Refinement abandoned"), std::string::npos) << refined.run.output;
    EXPECT_LT(refined.detector, GetParam().solution_bound) << refined.run.output;
    EXPECT_LT(refined.response, GetParam().response_bound);
    EXPECT_LE(error, c.hot ? 0.1 : 0.2) << refined.run.output;
    EXPECT_GT(error, 0.5 * refined.detector);
}

const RefineCase refine_cases[] = {
    {hot_star, 0.1, 0.02},
    {cool_star, 0.2, 0.05},
};

INSTANTIATE_TEST_SUITE_P(CalibRefine, RefinedSolution, testing::ValuesIn(refine_cases),
                         [](const testing::TestParamInfo<RefineCase>& info) {
                             return info.param.night.name;
                         });

class ReferenceSolutionKept : public testing::TestWithParam<StarNight> {};

// Without the key, or with 0, a star mode prints and writes what it always did.
TEST_P(ReferenceSolutionKept, WhenTheKeyIsAbsentOrZero) {
    const StarNight& c = GetParam();
    const Night night(c.scenario, 400, c.columns);
    const std::string file = prepare(night, c);
    const Captured absent = night.run(file);
    const std::vector<std::string> files = star_mode_files(night, c);
    const Captured zero = night.run(night.configure(c.configuration, "calib_refine", "0"));
    EXPECT_EQ(zero.lines, absent.lines);
    EXPECT_EQ(zero.stop_status, absent.stop_status);
    EXPECT_TRUE(star_mode_files(night, c) == files);
    EXPECT_EQ(absent.output.find("Refine"), std::string::npos) << absent.output;
}

// Against a reference without features no line and no window can be matched: the refined run
// says why it gave up and ends as the reference method does, with the same files.
TEST_P(ReferenceSolutionKept, WhenTheRefinementCannotConverge) {
    const StarNight& c = GetParam();
    const Night night(c.scenario, 400, c.columns);
    prepare(night, c);
    const std::string reference = night.path() + "_calib/" + (c.hot ? "sim_a1v" : "sim_g2v") + ".fits";
    auto [values, header] = korvane_util::load_spec_fits(reference);
    for (double& v : values) v = 1.0;
    korvane_util::save_spec_fits(reference, values, header);
    const Captured plain = night.run(night.configure(c.configuration, "calib_refine", "0"));
    const std::vector<std::string> files = star_mode_files(night, c);
    const Captured refined = night.run(night.configure(c.configuration, "calib_refine", "1"));
    const std::string abandoned =
        c.hot ? "Refinement abandoned: only 0 Balmer lines could be measured, 5 are needed for a "
                "polynomial of degree 3; the solution of the lines found is kept."
              : "Refinement abandoned: only 0 correlation windows show a clear peak, 5 are needed for a "
                "polynomial of degree 3; the solution of the correlation windows is kept.";
    EXPECT_TRUE(printed(refined, abandoned)) << refined.output;
    EXPECT_EQ(refined.stop_status, plain.stop_status);
    EXPECT_EQ(line_after(refined, "Calibration coefficients:"),
              line_after(plain, "Calibration coefficients:"));
    EXPECT_TRUE(star_mode_files(night, c) == files);
}

INSTANTIATE_TEST_SUITE_P(CalibRefine, ReferenceSolutionKept, testing::Values(hot_star, cool_star),
                         night_name);

// On this night the correlation windows put the reference method 50 columns off, and the copies of
// the profile refine to laws thousands of columns apart: the profile does not determine a law, and
// the run ends as the reference method does, with the same files.
TEST(CalibRefine, UndeterminedLawKeepsTheReferenceSolution) {
    StarNight c = cool_star;
    c.options = "--seed 3";
    const Night night(c.scenario, 400, c.columns, c.options);
    prepare(night, c);
    const Captured plain = night.run(night.configure(c.configuration, "calib_refine", "0"));
    const std::vector<std::string> files = star_mode_files(night, c);
    const Captured refined = night.run(night.configure(c.configuration, "calib_refine", "1"));
    EXPECT_NE(refined.output.find("Refinement abandoned: the refined law moves by "), std::string::npos)
        << refined.output;
    EXPECT_NE(refined.output.find("; the solution of the correlation windows is kept."), std::string::npos);
    EXPECT_EQ(refined.stop_status, plain.stop_status);
    EXPECT_TRUE(star_mode_files(night, c) == files);
}

class TooNoisyProfile : public testing::TestWithParam<StarNight> {};

// At S/N 30 per column the noise alone leaves a refined law 0.1 to 0.9 column off over the
// detector (an expected error of 0.3 to 0.5 column on most nights), more than a lamp-like law
// may be, yet the reference method's solution lies further off still: the refined law stands,
// with a warning that gives its expected error, and comes closer to the truth than the solution
// the same night gets without the key.
TEST_P(TooNoisyProfile, KeepsTheRefinedLawWithAWarning) {
    const StarNight& c = GetParam();
    const Night night(c.scenario, 400, c.columns, c.options);
    prepare(night, c);
    const Figures plain = run_case(night, c, "0");
    const double snr = raw_snr(night, night.path() + c.raw + ".fits");
    EXPECT_NEAR(snr, 30.0, 3.0);
    const Figures refined = run_case(night, c, "1");
    const double error = expected_error(refined.run);
    std::printf(
        "%s (S/N %.0f per column): expected error %.3f columns; RMS %.4f -> %.4f columns in the star's "
        "frame, response %.2f %% -> %.2f %%\n",
        c.name, snr, error, plain.detector, refined.detector, 100 * plain.response, 100 * refined.response);
    const double lamp_like = c.hot ? 0.1 : 0.2;
    EXPECT_GT(error, lamp_like) << refined.run.output;
    char error_text[32];
    std::snprintf(error_text, sizeof error_text, "%.3f", error);
    const std::string warning =
        std::string("Warning: the profile is too noisy for a law within ") + (c.hot ? "0.1" : "0.2") +
        " column over the detector; the refined law is kept, expected error " + error_text +
        " columns RMS (on noisy profiles " +
        (c.hot ? "the solution of the lines found" : "the solution of the correlation windows") +
        " is usually further off).";
    EXPECT_TRUE(printed(refined.run, warning)) << refined.run.output;
    EXPECT_TRUE(printed(refined.run, refined_method(c))) << refined.run.output;
    EXPECT_EQ(refined.run.output.find("Refinement abandoned"), std::string::npos) << refined.run.output;
    EXPECT_EQ(refined.run.stop_status, plain.run.stop_status);
    ASSERT_GT(plain.detector, 0.0) << plain.run.output;  // 0 when a run printed no coefficients
    ASSERT_GT(refined.detector, 0.0) << refined.run.output;
    EXPECT_LT(refined.detector, plain.detector) << refined.run.output;
}

INSTANTIATE_TEST_SUITE_P(CalibRefine, TooNoisyProfile, testing::Values(faint_hot_star, faint_cool_star),
                         night_name);

}  // namespace
}  // namespace korvane
