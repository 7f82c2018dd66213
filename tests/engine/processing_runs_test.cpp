// Whole processing runs on the simulator's nights, one per calibration mode and for an extended
// source: each run must end, write its files, and give back the night's truth (dispersion, line
// shifts, trace row and angles, continuum shape). Every message that ends a run of the batch is
// played once on a small night.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/python_oracle.h"
#include "tests/support/simulated_night.h"
#include "toolkit/fits_files.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using korvane_test::Captured;
using korvane_test::Night;

const std::string dashes(52, '-');

std::vector<std::string> lines_of_file(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The rest of the first line that starts with `prefix`; empty (and a failure) when none does.
std::string after(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    ADD_FAILURE() << "no line starting with \"" << prefix << "\"";
    return "";
}

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Numbers of a "[a, b, c]" or "[a b c]" list.
std::vector<double> numbers_of(std::string list) {
    std::replace(list.begin(), list.end(), ',', ' ');
    std::stringstream in(list.substr(list.find('[') + 1, list.rfind(']') - list.find('[') - 1));
    std::vector<double> values;
    for (double v; in >> v;) values.push_back(v);
    return values;
}

// Coefficients as an observer would type them from the printed line: the last two with 4 decimals,
// the others in exponent form; `offset` angstroms added to the constant term.
std::string typed_coefficients(const std::vector<double>& c, double offset) {
    std::string text = "[";
    for (std::size_t k = 0; k < c.size(); ++k) {
        char item[40];
        const double v = k + 1 == c.size() ? c[k] + offset : c[k];
        std::snprintf(item, sizeof item, k + 2 >= c.size() ? "%.4f" : "%.4e", v);
        text += (k ? ", " : "") + std::string(item);
    }
    return text + "]";
}

// Copies configuration `from` of the night as `to` without the `dropped` keys, then sets `keys`;
// returns the new configuration's path.
std::string derive(const Night& night, const std::string& from, const std::string& to,
                   const std::vector<std::pair<std::string, std::string>>& keys,
                   const std::vector<std::string>& dropped = {}) {
    std::string text;
    for (const std::string& line : lines_of_file(night.configuration(from))) {
        const bool drop = std::any_of(dropped.begin(), dropped.end(),
                                      [&](const std::string& key) { return line.rfind(key + ":", 0) == 0; });
        if (!drop) text += line + "\n";
    }
    std::ofstream(night.configuration(to)) << text;
    for (const auto& [key, value] : keys) night.configure(to, key, value);
    return night.configuration(to);
}

// Prefixes of the measure lines of a log, between its banner and the header dump.
std::vector<std::string> log_measures(const std::vector<std::string>& log) {
    std::vector<std::string> prefixes;
    for (std::size_t k = 3; k < log.size() && log[k] != dashes; ++k) {
        const std::string& line = log[k];
        const std::size_t cut = std::min(line.find(" = "), line.find(": "));
        prefixes.push_back(line.front() == '['        ? "["
                           : cut == std::string::npos ? line
                                                      : line.substr(0, cut + 2 + (line[cut] == ' ')));
    }
    return prefixes;
}

// The measure lines of the logs: a fit on measured lines, and a known polynomial shifted on them.
const std::vector<std::string> fitted_measures{"Computed mean Y = ",
                                               "Computed tilt angle = ",
                                               "Computed slant angle = ",
                                               "Calibration coefficients:",
                                               "[",
                                               "O-C: ",
                                               "Root Mean Square Error = ",
                                               "FWHM = ",
                                               "Dispersion = ",
                                               "Resolution power = "};
const std::vector<std::string> shifted_measures{"Computed mean Y = ",
                                                "Computed tilt angle = ",
                                                "Computed slant angle = ",
                                                "Calibration coefficients:",
                                                "[",
                                                "FWHM = ",
                                                "Dispersion = ",
                                                "Resolution power = ",
                                                "Mean spectral shift = "};

// A finished processing run: its printout, the returned list and the files named by the run.
struct Finished {
    Captured out;
    std::vector<std::string> results;
    std::string prefix;  // the profile path without its extension
    std::vector<std::string> log;
};

// Runs a configuration of the night and checks the end of a batch: "End of the processing.", one
// profile returned, the output block listing the files, and every listed file written.
Finished run_batch(const Night& night, const std::string& configuration) {
    Finished run;
    run.out = night.run(configuration, &run.results);
    EXPECT_FALSE(run.out.stop_status) << run.out.output;
    EXPECT_FALSE(run.out.lines.empty());
    if (run.out.lines.empty() || run.results.size() != 1) {
        ADD_FAILURE() << "the run did not return one profile\n" << run.out.output;
        return run;
    }
    EXPECT_EQ(run.out.lines.back(), "End of the processing.");
    run.prefix = run.results[0].substr(0, run.results[0].size() - 5);
    const std::vector<std::string> listed{run.prefix + ".fits", run.prefix + ".png", run.prefix + "_2D.fits",
                                          run.prefix + ".yaml", run.prefix + "_log.txt"};
    const auto block = std::find(run.out.lines.begin(), run.out.lines.end(), "Output files name:");
    EXPECT_NE(block, run.out.lines.end()) << run.out.output;
    if (block != run.out.lines.end()) {
        EXPECT_EQ(std::vector<std::string>(block + 1, std::min(block + 6, run.out.lines.end())), listed);
    }
    for (const std::string& file : listed) EXPECT_TRUE(fs::exists(file)) << file;
    run.log = lines_of_file(run.prefix + "_log.txt");
    return run;
}

struct Scenario {
    const char* name;
    int rows, columns;
};

// A night written once for all the tests of a suite (the runs overwrite each other's files).
template <const Scenario& scenario>
class SimulatedNight : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        night_ = std::make_unique<Night>(scenario.name, scenario.rows, scenario.columns);
    }
    static void TearDownTestSuite() { night_.reset(); }
    static const Night& night() { return *night_; }

    // The trace row and angles of the run against the truth: mean row within 1, tilt within 0.02°.
    static void expect_geometry(const Finished& run) {
        const std::vector<double> truth = night().truth(
            "[sum(t['geometry']['posy']) / len(t['geometry']['posy']), "
            "t['geometry']['tilt_degrees']]");
        ASSERT_EQ(truth.size(), 2u);
        EXPECT_NEAR(std::stod(after(run.log, "Computed mean Y = ")), truth[0], 1.0);
        EXPECT_NEAR(std::stod(after(run.log, "Computed tilt angle = ")), truth[1], 0.02);
    }

    // Runs a configuration of the night to its end and checks the measure lines of its log and,
    // when the trace was measured, the trace row and tilt against the truth.
    static Finished run_checked(const std::string& configuration, const std::vector<std::string>& measures) {
        Finished run = run_batch(night(), configuration);
        EXPECT_EQ(log_measures(run.log), measures);
        if (!run.log.empty() && measures.front() == "Computed mean Y = ") expect_geometry(run);
        return run;
    }

    // The last image's mean shift in the log against the one the truth gives for the calib_coef,
    // wavelength and line_pos of `configuration`, within `bound` columns. Lines of the target
    // itself (`moving`) are seen at the night's velocity, lamp lines at rest.
    static void expect_shift(const Finished& run, const std::string& configuration, bool moving, double bound,
                             const char* label) {
        const std::vector<std::string> keys = lines_of_file(configuration);
        const std::string coefficients = korvane_test::python_list(numbers_of(after(keys, "calib_coef: ")));
        const std::string velocity = moving ? "t['velocity_km_s'] / 299792.458" : "0";
        const double expected =
            night()
                .truth("[np.mean([w - np.polyval(" + coefficients +
                       ", min((r.real for r in np.roots(t['dispersion']['coefficients'][:-1] + "
                       "[t['dispersion']['coefficients'][-1] - w * (1 + " +
                       velocity + ")]) if abs(r.imag) < 1e-9), key=abs)) for w in " +
                       korvane_test::python_list(numbers_of(after(keys, "wavelength: "))) + "])]")
                .at(0);
        const double measured = std::stod(after(run.log, "Mean spectral shift = "));
        std::printf("%s: shift error %.4f columns\n", label, (measured - expected) / dispersion());
        EXPECT_NEAR(measured, expected, bound * dispersion()) << "expected " << expected;
    }

    // Dispersion of the truth at the middle of the detector, angstroms per column.
    static double dispersion() {
        return night()
            .truth("[np.polyval(np.polyder(t['dispersion']['coefficients']), t['image']['columns'] / 2)]")
            .at(0);
    }

    inline static std::unique_ptr<Night> night_;
};

// Small detectors: a few hundred rows and columns keep each night to a few seconds.
constexpr Scenario lamp{"hr-lamp", 400, 900}, lateral{"hr-lateral", 400, 900}, emission{"emission", 400, 900},
    absorption{"absorption", 400, 900}, extended{"extended", 400, 900}, hot_star{"lr-star-a", 400, 1000};

using LampNight = SimulatedNight<lamp>;
using LateralNight = SimulatedNight<lateral>;
using EmissionNight = SimulatedNight<emission>;
using AbsorptionNight = SimulatedNight<absorption>;
using ExtendedNight = SimulatedNight<extended>;
using HotStarNight = SimulatedNight<hot_star>;

std::vector<double> truth_coefficients(const Night& night) {
    return night.truth("t['dispersion']['coefficients']");
}

// ---- mode 0: lamp lines found automatically -------------------------------------------------

TEST_F(LampNight, Mode0FitsTheDispersionOnTheLampLines) {
    const Finished run = run_checked(night().configuration("hr-lamp"), fitted_measures);
    ASSERT_FALSE(run.log.empty());
    for (const char* check : {"_check_smile.fits", "_check_smile_sum.fits", "_check_bin.fits"})
        EXPECT_TRUE(fs::exists(night().path() + check)) << check;
    const std::vector<double> polynomial = numbers_of(after(run.log, "["));
    ASSERT_EQ(polynomial.size(), 3u);
    const double rms = night().column_rms(polynomial);
    std::printf("mode 0: dispersion RMS %.4f columns\n", rms);
    EXPECT_LT(rms, 0.05);

    // The console shows the same fit: the coefficient line from the log's full-precision values,
    // the residuals and the RMS in the log's forms.
    EXPECT_TRUE(has_line(run.out.lines, "calib_coef: " + typed_coefficients(polynomial, 0.0)))
        << run.out.output;
    EXPECT_EQ(after(run.out.lines, "O-C: "), after(run.log, "O-C: "));
    const std::string rms_text = after(run.log, "Root Mean Square Error = ");
    EXPECT_EQ(rms_text.size(), std::string("0.0000 A").size()) << rms_text;
    EXPECT_NEAR(std::stod(after(run.out.lines, "Root Mean Square Error = ")), std::stod(rms_text), 5e-5);

    // The profile's axis starts at the polynomial's first column, sampled twice per column.
    const auto [profile, header] = korvane_util::load_spec_fits(run.results[0]);
    EXPECT_EQ(profile.size(), 2u * 900u);
    EXPECT_NEAR(*header.get_real("CRVAL1"), polynomial.back(), 1e-3);
    EXPECT_EQ(header.get_text("EXPTIME2"), "2 x 60.0 s");
    EXPECT_EQ(after(run.out.lines, "Total exposure time = "), "120.0 seconds");
}

// ---- mode 2: a known polynomial shifted on the lamp lines -----------------------------------

TEST_F(LampNight, Mode2ShiftsTheKnownPolynomialOnTheLampLines) {
    const std::string typed = typed_coefficients(truth_coefficients(night()), 0.3);
    const std::string configuration =
        derive(night(), "hr-lamp-lines", "mode2", {{"calib_mode", "1"}, {"calib_coef", typed}});
    const Finished run = run_checked(configuration, shifted_measures);
    ASSERT_FALSE(run.log.empty());
    EXPECT_TRUE(fs::exists(night().path() + "_check_smile_sum.fits"));
    expect_shift(run, configuration, false, 0.05, "mode 2");
    EXPECT_EQ(after(run.log, "Mean spectral shift = "), after(run.out.lines, "Mean spectral shift = "));
}

// ---- modes 3 and 4: lateral neon bands ------------------------------------------------------

TEST_F(LateralNight, Mode3FitsEachImageOnItsLateralBands) {
    const Finished run = run_checked(night().configuration("hr-lateral-m3"), fitted_measures);
    ASSERT_FALSE(run.log.empty());
    EXPECT_TRUE(has_line(run.out.lines, "$$$$$ -> _step61"));
    EXPECT_EQ(std::count(run.out.lines.begin(), run.out.lines.end(), "Calibration coefficients:"), 1);
    // The log keeps the last image's polynomial.
    const double rms = night().column_rms(numbers_of(after(run.log, "[")));
    std::printf("mode 3: dispersion RMS %.4f columns\n", rms);
    EXPECT_LT(rms, 0.05);
}

TEST_F(LateralNight, Mode4ShiftsTheKnownPolynomialOnTheLateralBands) {
    const std::string configuration = night().configuration("hr-lateral-m4");
    const Finished run = run_checked(configuration, shifted_measures);
    ASSERT_FALSE(run.log.empty());
    expect_shift(run, configuration, false, 0.05, "mode 4");
}

// ---- modes 5 and 6: the target's own lines --------------------------------------------------

TEST_F(EmissionNight, Mode5ShiftsTheKnownPolynomialOnTheEmissionLines) {
    const std::string configuration = night().configuration("emission");
    const Finished run = run_checked(
        configuration, {"Computed mean Y = ", "Computed tilt angle = ", "Predefined slant angle = ",
                        "Calibration coefficients:", "[",
                        "FWHM = ", "Dispersion = ", "Resolution power = ", "Mean spectral shift = "});
    ASSERT_FALSE(run.log.empty());
    expect_shift(run, configuration, true, 0.1, "mode 5");
}

TEST_F(AbsorptionNight, Mode6ShiftsTheKnownPolynomialOnTheAbsorptionLines) {
    const std::string configuration = night().configuration("absorption");
    const Finished run = run_checked(
        configuration, {"Computed mean Y = ", "Computed tilt angle = ", "Predefined slant angle = ",
                        "Calibration coefficients:", "[", "Mean spectral shift = "});
    ASSERT_FALSE(run.log.empty());
    EXPECT_FALSE(std::any_of(run.out.lines.begin(), run.out.lines.end(),
                             [](const std::string& l) { return l.rfind("Resolution power = ", 0) == 0; }));
    const auto [profile, header] = korvane_util::load_spec_fits(run.results[0]);
    EXPECT_EQ(header.get_int("BSS_ITRP"), 0);
    expect_shift(run, configuration, true, 0.1, "mode 6");
}

// ---- mode 1: a known polynomial, the response divided out ----------------------------------

TEST_F(HotStarNight, Mode1KeepsTheContinuumShapeOnceTheResponseIsDividedOut) {
    korvane_test::write_flat_fielded_response(night().path(), night().path() + "resp.fits", 3650.0, 7450.0);
    const Finished run =
        run_checked(derive(night(), "lr-star-a-poly", "mode1", {{"instrumental_response", "\"resp\""}}),
                    {"Computed mean Y = ", "Computed tilt angle = ", "Calibration coefficients:", "["});
    ASSERT_FALSE(run.log.empty());
    EXPECT_FALSE(has_line(run.out.lines, "Evaluate lines position (1)..."));
    EXPECT_TRUE(has_line(run.out.lines, "Response correction..."));
    const auto [profile, header] = korvane_util::load_spec_fits(run.results[0]);
    EXPECT_EQ(header.get_int("BSS_ITRP"), 0);
    // Means over 100 A bins (wide against the Balmer lines' spread) of the profile over the star's
    // own spectrum (the light reaching the detector over the optics and the atmosphere), each
    // against their median.
    const double worst =
        korvane_test::python_values(
            "import json, numpy as np\nfrom astropy.io import fits\n"
            "def load(f):\n"
            "    h = fits.open(f)[0]\n"
            "    d = h.data.astype(float)\n"
            "    return h.header['CRVAL1'] + np.arange(d.size) * h.header['CDELT1'], d\n"
            "t = json.load(open('" +
            night().path() +
            "truth.json'))['response']\n"
            "wf, f = load('" +
            run.results[0] +
            "')\n"
            "wt, s = load('" +
            night().path() +
            "truth_target.fits')\n"
            "s = s / np.interp(wt, t['wavelengths'], np.array(t['instrument']) * np.array(t['atmosphere']))\n"
            "r = np.array([f[(wf >= a) & (wf < a + 100)].mean() / s[(wt >= a) & (wt < a + 100)].mean()\n"
            "              for a in range(3800, 7300, 100)])\n"
            "print(np.abs(r / np.median(r) - 1).max())\n")
            .at(0);
    std::printf("mode 1: continuum shape within %.2f %%\n", 100.0 * worst);
    EXPECT_LT(worst, 0.02);
}

// ---- wide_source 1: the Moon filling the slit -----------------------------------------------

TEST_F(ExtendedNight, WideSourceFitsTheDispersionWithItsFixedRow) {
    const Finished run = run_checked(
        night().configuration("extended"),
        {"Predefined Y = ", "Predefined tilt angle = ", "Predefined slant angle = ",
         "Calibration coefficients:", "[",
         "O-C: ", "Root Mean Square Error = ", "FWHM = ", "Dispersion = ", "Resolution power = "});
    ASSERT_FALSE(run.log.empty());
    EXPECT_TRUE(fs::exists(night().path() + "_check_smile.fits"));
    EXPECT_FALSE(fs::exists(night().path() + "_check_bin.fits"));  // no zones to mark
    EXPECT_TRUE(has_line(run.out.lines, "Median filtering..."));
    EXPECT_FALSE(has_line(run.out.lines, "Sky substraction..."));
    EXPECT_EQ(after(run.log, "Predefined Y = "),
              after(lines_of_file(night().configuration("extended")), "posy: "));
    const double rms = night().column_rms(numbers_of(after(run.log, "[")));
    std::printf("wide source: dispersion RMS %.4f columns\n", rms);
    EXPECT_LT(rms, 0.05);
}

// Mode 2 measures its shift at line_pos, with an extended source too: the positions are read and
// used as given.
TEST_F(ExtendedNight, WideSourceInMode2ShiftsTheKnownPolynomialAtTheGivenLines) {
    const std::vector<double> lines = night().truth(
        "[x for l in t['lamp']['lines'] if l['intensity'] >= 0.1 and 40 < l['column'] < "
        "t['image']['columns'] - 40 "
        "for x in (l['wavelength'], round(l['column']) + 1)]");
    std::vector<double> wavelengths, positions;
    for (std::size_t k = 0; k + 1 < lines.size(); k += 2)
        wavelengths.push_back(lines[k]), positions.push_back(lines[k + 1]);
    ASSERT_GE(wavelengths.size(), 3u);
    const std::string typed = typed_coefficients(truth_coefficients(night()), 0.3);
    const std::string configuration = derive(night(), "extended", "mode2",
                                             {{"calib_mode", "1"},
                                              {"calib_coef", typed},
                                              {"wavelength", korvane_test::python_list(wavelengths)},
                                              {"line_pos", korvane_test::python_list(positions)}},
                                             {"auto_calib", "poly_order"});
    const Finished run = run_batch(night(), configuration);
    ASSERT_FALSE(run.log.empty());
    expect_shift(run, configuration, false, 0.05, "wide source, mode 2");

    // Without them the run cannot measure its shift and says so before any image is read.
    const Captured missing = night().run(derive(night(), "mode2", "mode2-no-lines", {}, {"line_pos"}));
    EXPECT_EQ(missing.stop_status, 1);
    EXPECT_EQ(missing.lines,
              (std::vector<std::string>{"CONFIGURATION ERROR: line_pos parameter is mandatory.", "End."}));
}

// ---- messages that end a run ----------------------------------------------------------------

// A run that must stop: the configuration derived from `from`, the observation file (the night's
// own when empty) and the printed end; "{path}" stands for the night's directory and "*" for any
// one line.
struct RunEnd {
    const char* name;
    std::string observations = {};
    std::vector<std::pair<std::string, std::string>> keys = {};
    std::vector<std::string> dropped = {};
    std::vector<std::string> last_lines = {};
    const char* from = "hr-lamp";
};

// Copies of the target images without some header keys, as `base`1, `base`2.
void write_stripped_images(const Night& night, const std::string& base,
                           const std::vector<std::string>& keys) {
    for (int i = 1; i <= 2; ++i) {
        auto [image, header] =
            korvane_util::load_fits_image(night.path() + "vega-" + std::to_string(i), ".fits");
        for (const std::string& key : keys) header.remove(key);
        korvane_util::save_fits_image_uint16(night.path() + base + std::to_string(i) + ".fits", image,
                                             header);
    }
}

// Lamp images faulty-1 .. faulty-3, of which the lamps after the first are made at once: the
// first is neon-1, the second has no exposure time, the third another size.
void write_faulty_lamps(const Night& night) {
    auto [image, header] = korvane_util::load_fits_image(night.path() + "neon-1", ".fits");
    korvane_util::save_fits_image_uint16(night.path() + "faulty-1.fits", image, header);
    korvane_util::FitsHeader unexposed = header;
    unexposed.remove("EXPTIME");
    unexposed.remove("EXPOSURE");
    korvane_util::save_fits_image_uint16(night.path() + "faulty-2.fits", image, unexposed);
    korvane_util::save_fits_image_uint16(night.path() + "faulty-3.fits", korvane_util::Image(2, 2, 1.0),
                                         header);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Plays each case on the night: status 1, the expected last lines, and no output file of the
// target (named from `output_prefix`) left behind.
void expect_run_ends(const Night& night, const std::vector<RunEnd>& cases, const std::string& output_prefix) {
    const std::string observations = replaced(
        [&] {
            std::ifstream in(night.path() + "object.yaml");
            return std::string(std::istreambuf_iterator<char>(in), {});
        }(),
        "\r", "");
    for (const RunEnd& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(night.path()))
            if (entry.path().filename().string().rfind(output_prefix, 0) == 0) fs::remove(entry.path());
        night.write_observations(c.observations.empty() ? observations : c.observations);
        const Captured out = night.run(derive(night, c.from, "ending", c.keys, c.dropped));
        EXPECT_EQ(out.stop_status, 1) << out.output;
        ASSERT_GE(out.lines.size(), c.last_lines.size()) << out.output;
        const std::vector<std::string> end(out.lines.end() - static_cast<long>(c.last_lines.size()),
                                           out.lines.end());
        for (std::size_t k = 0; k < end.size(); ++k) {
            if (c.last_lines[k] != "*") {
                EXPECT_EQ(end[k], replaced(c.last_lines[k], "{path}", night.path())) << out.output;
            }
        }
        for (const auto& entry : fs::directory_iterator(night.path()))
            EXPECT_NE(entry.path().filename().string().rfind(output_prefix, 0), 0u) << entry.path();
    }
    night.write_observations(observations);
}

std::string entry(const std::string& values) { return "\"Vega\": [" + values + "]\n"; }

TEST_F(LampNight, RunEndingMessages) {
    write_stripped_images(night(), "undated-", {"DATE-OBS"});
    write_stripped_images(night(), "unplaced-", {"CRVAL1", "CRVAL2", "RA", "DEC"});
    write_faulty_lamps(night());
    const std::string masters = "\"flat-\", 5, \"dark-\", 5, \"offset-\", 5";
    const std::string lamp = "\"neon-\", 2, " + masters;
    const std::vector<RunEnd> cases = {
        {.name = "unreadable observation file",
         .observations = "\"Vega\": [\"Vega\", \"vega-\"\n",
         .last_lines = {"Error while parsing object.yaml file:", "*", "End."}},
        {.name = "eleven values",
         .observations = entry("\"Vega\", \"vega-\", 2, " + lamp),
         .last_lines = {"ERROR: Incorrect number of parameters for Vega object.", "End."}},
        {.name = "numeric catalogue name",
         .observations = entry("12, \"vega-\", 2, " + lamp + ", \"none\""),
         .last_lines = {"BATCH FILE ERROR: catalogue name parameter is not a string.", "End."}},
        {.name = "numeric image name",
         .observations = entry("\"Vega\", 12, 2, " + lamp + ", \"none\""),
         .last_lines = {"BATCH FILE ERROR: object name parameter is not a string.", "End."}},
        {.name = "real image count",
         .observations = entry("\"Vega\", \"vega-\", 2.0, " + lamp + ", \"none\""),
         .last_lines = {"BATCH FILE ERROR: object number parameter is not an integer.", "End."}},
        {.name = "no lamp image",
         .observations = entry("\"Vega\", \"vega-\", 2, \"neon-\", 0, " + masters + ", \"none\""),
         .last_lines = {"BATCH FILE ERROR: number of spectral calibration images is incorrect (>0).",
                        "End."}},
        {.name = "two faulty lamps",
         .observations = entry("\"Vega\", \"vega-\", 2, \"faulty-\", 3, " + masters + ", \"none\""),
         .last_lines = {"ERROR: no EXPOSURE or EXPTIME key in the header of {path}faulty-2.fits.", "End."}},
        {.name = "missing transmission profile",
         .observations = entry("\"Vega\", \"vega-\", 2, " + lamp + ", \"h2o\""),
         .last_lines = {"ERROR: File {path}h2o.fits not found.", "End."}},
        {.name = "missing image",
         .observations = entry("\"Vega\", \"vega-\", 3, " + lamp + ", \"none\""),
         .last_lines = {"ERROR: File {path}vega-3.fits not found.", "End."}},
        {.name = "corr_atmo without DATE-OBS",
         .observations = entry("\"Vega\", \"undated-\", 2, " + lamp + ", \"none\""),
         .keys = {{"corr_atmo", "0.1"}},
         .last_lines = {"ERROR: Use corr_atmo parameter, but DATE_OBS key not find in images FITS header.",
                        "End."}},
        {.name = "corr_atmo without longitude",
         .keys = {{"corr_atmo", "0.1"}},
         .dropped = {"longitude"},
         .last_lines = {"ERROR: Use of corr_atmo parameter, but observatory",
                        "longitude not defined in configuration file.", "End."}},
        {.name = "corr_atmo without latitude",
         .keys = {{"corr_atmo", "0.1"}},
         .dropped = {"latitude"},
         .last_lines = {"ERROR: Use of corr_atmo parameter, but observatory",
                        "latitude not defined in configuration file.", "End."}},
        {.name = "corr_atmo without coordinates",
         .observations = entry("\"Vega\", \"unplaced-\", 2, " + lamp + ", \"none\""),
         .keys = {{"corr_atmo", "0.1"}},
         .last_lines =
             {"ERROR: access to SIMBAD fail.",
              "(because use of corr_atmo parameter, but simbad parameter is not defined and CRVAL1 or "
              "CRVAL2 not find in images FITS header.)",
              "End."}},
        {.name = "sky below the image",
         .keys = {{"posy", "200"}, {"tilt", "-0.35"}, {"sky", "[250, 20, 20, 60]"}},
         .last_lines = {"CONFIGURATION ERROR: Sky zone out of the image size.",
                        "(ypos = 200.0   sky min limit =  -50.0)", "End."}},
        {.name = "sky above the image",
         .keys = {{"posy", "200"}, {"tilt", "-0.35"}, {"sky", "[60, 20, 20, 250]"}},
         .last_lines = {"CONFIGURATION ERROR: Sky zone too large (out of the image size).",
                        "(ypos = 200.0   vertical image size = 400   sky max limit =  450.0)", "End."}},
        {.name = "no lamp line for the slant",
         .keys = {{"auto_calib", "[7000, 7100]"}},
         .last_lines = {"ERROR: automatic lines seach fail.", "End."}},
        {.name = "more lines than wavelengths",
         .keys = {{"wavelength", "[6506.528, 6532.882, 6598.953, 6678.276]"}},
         .last_lines = {"ERROR: Different size between wavelength and line_pos parameters", "End."},
         .from = "hr-lamp-lines"},
        {.name = "no lamp line for the calibration",
         .keys = {{"auto_calib", "[7000, 7100]"}, {"slant", "0.45"}},
         .last_lines = {"ERROR : Automatic lines search failure.", "End."}},
    };
    expect_run_ends(night(), cases, "_vega_");
}

TEST_F(LateralNight, RunEndingMessages) {
    const std::vector<RunEnd> cases = {
        {.name = "no lateral line for the slant",
         .keys = {{"auto_calib", "[7000, 7100]"}},
         .last_lines = {"ERROR : Automatic lines search failure.", "End."},
         .from = "hr-lateral-m3"},
        {.name = "more lines than wavelengths",
         .keys = {{"line_pos", "[148, 206, 355, 534, 625]"},
                  {"wavelength", "[6506.528, 6532.882, 6598.953, 6678.276]"}},
         .dropped = {"auto_calib"},
         .last_lines = {"ERROR: different size between wavelength and line_pos parameters", "End."},
         .from = "hr-lateral-m3"},
    };
    expect_run_ends(night(), cases, "_altair_");
}

}  // namespace
}  // namespace korvane
