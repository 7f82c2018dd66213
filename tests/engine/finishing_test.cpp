// Finishing of a processing run: output names and dates, and whole runs of the engine on the
// simulator's demo night (its truth.json and truth profiles give the expected values).
#include "engine/finishing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>

#include "engine/entry.h"
#include "engine/output_names.h"
#include "tests/support/capture.h"
#include "tests/support/python_oracle.h"
#include "tests/support/simulated_night.h"
#include "tests/support/temp_dir.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using korvane_test::capture;
using korvane_test::Captured;
using korvane_test::TempDir;

// ---- names and dates ------------------------------------------------------------------------

struct NameCase {
    // Object name as the run receives it, before any compaction or lowercasing.
    const char* catalogue;
    // FITS DATE-OBS text, with or without a time part.
    const char* date;
    // Expected output_base_name. In the cases below its last field is the day fraction since
    // midnight to three places, with trailing zeros dropped, e.g. 21:53:17 is 78797 s / 86400 =
    // 0.912.
    const char* base_name;
    // Expected sequence_second_name. It keeps the asterisk that the base name drops, and it shows
    // more digits of the same day fraction.
    const char* second_name;
    // Expected julian_date_text. In these cases it is rounded to four places with trailing zeros
    // trimmed: 02:57:42 is 0.623403 day after the JD midnight of 2460523.5, so the text is
    // "2460523.6234".
    const char* julian_date;
};

// Each case checks the three derived texts from one catalogue name and date. 2024-08-01T12:00:00
// anchors the JD at exactly 2460524.0, so midnight cases end in .5.
TEST(OutputNames, FromCatalogueNameAndDate) {
    const NameCase cases[] = {
        {"Vega", "2024-08-01T21:53:17", "_vega_20240801_912", "_@vega_20240801_91200", "2460524.412"},
        {"Vega", "2024-08-01T12:00:00", "_vega_20240801_5", "_@vega_20240801_500", "2460524.0"},
        {"V* CH Cyg", "2024-08-01T12:00:00", "_vchcyg_20240801_5", "_@v*chcyg_20240801_500", "2460524.0"},
        // 0.05 keeps its leading zero; 0.12340 has six characters and gets one zero.
        {"Vega", "2024-08-01T01:12:00", "_vega_20240801_05", "_@vega_20240801_0500", "2460523.55"},
        {"Vega", "2024-08-01T02:57:42", "_vega_20240801_123", "_@vega_20240801_12340", "2460523.6234"},
        // A fraction rounding to 1 gives 0; fractional seconds are left out of the name.
        {"Vega", "2024-12-31T23:59:59.9", "_vega_20241231_0", "_@vega_20241231_99999", "2460676.5"},
        {"HD 217014", "2025-01-05", "_hd217014_20250105_0", "_@hd217014_20250105_000", "2460680.5"},
    };
    // SCOPED_TRACE tags each failure with the case, because all cases share one test body.
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string(c.catalogue) + " " + c.date);
        EXPECT_EQ(output_base_name(c.catalogue, c.date), c.base_name);
        EXPECT_EQ(sequence_second_name(c.catalogue, c.date), c.second_name);
        EXPECT_EQ(julian_date_text(c.date), c.julian_date);
    }
    // Unlike the output names, the sequence name keeps the catalogue's case and the asterisk,
    // drops blanks and ends with a dash.
    EXPECT_EQ(sequence_name("V* CH Cyg"), "@V*CHCyg-");
}

// The response files of the calibration-only modes carry the same compacted name as the outputs:
// blanks go, other white space stays.
TEST(OutputNames, CompactNameDropsBlanksOnly) {
    // Only the blank is removed and letters are lowercased; the tab survives into both the compact
    // name and the base name.
    EXPECT_EQ(compact_name("HD 217\t014"), "hd217\t014");
    EXPECT_EQ(output_base_name("HD 217\t014", "2025-01-05"), "_hd217\t014_20250105_0");
}

// A date that is not FITS formatted stops the run through the engine's stop path instead of
// producing a name.
TEST(OutputNames, InvalidDateStops) {
    // capture runs the lambda and records the stop status and the printed lines, so the stop can
    // be inspected here.
    const Captured run = capture([] { output_base_name("Vega", "01/08/2024"); });
    EXPECT_EQ(run.stop_status, 1);
    EXPECT_EQ(run.lines.front(), "ERROR: Invalid FITS date: 01/08/2024");
}

// ---- whole runs on the demo night -----------------------------------------------------------

const std::string dashes(52, '-');
// Kilometres per second; it turns a wavelength shift at H-alpha into a radial velocity.
constexpr double speed_of_light = 299792.458;

// Reads the whole file in binary mode, so line endings come back unchanged. A file that cannot be
// opened gives an empty string.
std::string read_text(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits on '\n' only. A final newline adds no empty last line, and any '\r' stays in the line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Keeps the header's card order, so the tests below can compare key order and not just key
// presence.
std::vector<std::string> keys_of(const korvane_util::FitsHeader& header) {
    std::vector<std::string> keys;
    for (const auto& card : header.cards()) keys.push_back(card.key);
    return keys;
}

// The demo night written once by the simulator; every test works on its own copy.
class DemoNight : public ::testing::Test {
protected:
    // Runs the simulator once for the whole suite. Its console output goes to sim.txt and is
    // printed only if the command fails.
    static void SetUpTestSuite() {
        night_ = new TempDir;
        const std::string command = std::string(KORVANE_BIN_DIR) + "/korvane-sim demo " + night_->path() +
                                    "/night > " + night_->path() + "/sim.txt 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << read_text(night_->file("sim.txt"));
    }
    // Deleting the TempDir frees the shared night after the last test of the suite.
    static void TearDownTestSuite() {
        delete night_;
        night_ = nullptr;
    }

    // Gives each test a fresh copy of the night and a clean program directory. The configuration
    // keeps pointing at the copy, so runs never touch the shared night.
    void SetUp() override {
        ASSERT_NE(night_, nullptr);
        // The target w must not exist yet; RunEndingMessages removes it before calling SetUp
        // again.
        fs::copy(night_->file("night"), work(), fs::copy_options::recursive);
        // run() writes its configuration into this directory of the program path.
        fs::create_directory(program_.file("_configuration"));
        configuration_ = read_text(night_->file("night/_configuration/demo.yaml"));
        const std::string old_path = "\"" + night_->path() + "/night/\"";
        // Only the first quoted occurrence of the night path is rewritten. The configuration must
        // contain it, or find returns npos and replace throws.
        configuration_.replace(configuration_.find(old_path), old_path.size(), "\"" + work() + "/\"");
    }

    // Work lives under a per-test TempDir, so outputs of one test never reach another.
    std::string work() const { return work_.path() + "/w"; }
    std::string file(const std::string& name) const { return work() + "/" + name; }

    // Removes the configuration line that starts with `key`.
    void drop_key(const std::string& key) {
        // The leading '\n' makes the key match only at the start of a line, so a key that only
        // appears inside another key's line is not found. The file's first line is not reachable
        // this way.
        const std::size_t at = configuration_.find("\n" + key + ":");
        ASSERT_NE(at, std::string::npos) << key;
        // Erases from the line start through its newline. For "\nlongitude: 5.7\n" the length is
        // 15: 14 characters plus the newline. A last line without a newline gives npos, and erase
        // then stops at the end.
        configuration_.erase(at + 1, configuration_.find('\n', at + 1) - at);
    }
    // Removes header keys from every target image.
    void drop_image_keys(const std::vector<std::string>& keys) {
        // The demo night has three target images, vega-1 to vega-3. Each one is rewritten as
        // 16-bit with the keys removed.
        for (int i = 1; i <= 3; ++i) {
            const std::string base = file("vega-" + std::to_string(i));
            auto [image, header] = korvane_util::load_fits_image(base, ".fits");
            for (const std::string& key : keys) header.remove(key);
            korvane_util::save_fits_image_uint16(base + ".fits", image, header);
        }
    }

    // Every call rewrites the configuration file from configuration_ plus `extra`, so extras from
    // earlier runs never pile up. result_ receives the file list returned by korvane::main.
    Captured run(const std::string& extra = {}) {
        const std::string configuration = program_.file("_configuration/demo.yaml");
        std::ofstream(configuration, std::ios::binary) << configuration_ << extra;
        // The program path is passed with a trailing slash, matching how the engine joins it with
        // _configuration.
        return capture([&] { result_ = korvane::main(configuration, program_.path() + "/"); });
    }

    // The first target's DATE-OBS, from which the run names its outputs. It dereferences the
    // optional, so the key must be present.
    std::string date_obs() const {
        return *korvane_util::load_fits_image(file("vega-1"), ".fits").second.get_text("DATE-OBS");
    }
    // Files returned by the most recent run; the first entry is the final profile.
    std::vector<std::string> result_;
    // Configuration text that run() writes. drop_key edits it, and SetUp reloads it.
    std::string configuration_;

private:
    // Shared across the suite and owned by SetUpTestSuite/TearDownTestSuite.
    static TempDir* night_;
    TempDir work_, program_;
};

TempDir* DemoNight::night_ = nullptr;

// Lines strictly after the first line equal to `first`, up to the next dashes line or the end. The
// result is empty when `first` is absent.
std::vector<std::string> block_after(const std::vector<std::string>& lines, const std::string& first) {
    auto at = std::find(lines.begin(), lines.end(), first);
    if (at == lines.end()) return {};
    auto end = std::find(at, lines.end(), dashes);
    return {at + 1, end};
}

// seq_mode 2 also writes each exposure under its second name, expand 12 sets the rows of the 2D
// picture, and snr chooses the window of the SNR measure.
TEST_F(DemoNight, WritesTheOutputFilesTheLogAndTheSequence) {
    const Captured out = run("seq_mode: 2\nexpand: 12\nsnr: [6600, 6640]\n");
    ASSERT_FALSE(out.stop_status) << out.output;
    EXPECT_EQ(out.lines.back(), "End of the processing.");
    const std::string base = output_base_name("Vega", date_obs());
    const std::string prefix = work() + "/" + base;
    // Only the final profile is returned, even though seven files are written.
    EXPECT_EQ(result_, (std::vector<std::string>{prefix + ".fits"}));

    const std::vector<std::string> outputs{prefix + ".fits",     prefix + ".png",     prefix + "_2D.fits",
                                           prefix + "_2D2.fits", prefix + "_2D2.png", prefix + ".yaml",
                                           prefix + "_log.txt"};
    EXPECT_EQ(block_after(out.lines, "Output files name:"), outputs);
    for (const std::string& output : outputs) EXPECT_TRUE(fs::exists(output)) << output;
    // Files starting with ".~" must not be left behind in the work directory once the run ends.
    for (const auto& entry : fs::directory_iterator(work()))
        EXPECT_NE(entry.path().filename().string().rfind(".~", 0), 0u) << entry.path();
    // The saved configuration is the text actually run, extras included, appended after the base
    // configuration.
    EXPECT_EQ(read_text(prefix + ".yaml"), configuration_ + "seq_mode: 2\nexpand: 12\nsnr: [6600, 6640]\n");

    const auto [profile, header] = korvane_util::load_spec_fits(prefix + ".fits");
    const std::vector<std::string> final_keys{
        "SIMPLE",   "BITPIX",  "NAXIS",    "NAXIS1",   "CRVAL1",   "CDELT1",   "BZERO",    "BSCALE",
        "EXPTIME",  "OBJNAME", "OBJECT",   "EXPTIME2", "BSS_ITRP", "SPE_RPOW", "BSS_VHEL", "DATE-OBS",
        "GEO_LONG", "GEO_LAT", "GEO_ELEV", "BSS_SITE", "BSS_INST", "OBSERVER", "BSS_COSM", "BSS_TELL",
        "BSS_NORM", "CRPIX1",  "CTYPE1",   "CUNIT1",   "VERSION",  "JD-OBS"};
    // Exact order matters: the header is compared card by card.
    EXPECT_EQ(keys_of(header), final_keys);
    // Three 30 s exposures stacked give 90 s, and EXPTIME2 spells out the same product.
    EXPECT_EQ(header.get_real("EXPTIME"), 90.0);
    EXPECT_EQ(header.get_text("EXPTIME2"), "3 x 30.0 s");
    EXPECT_EQ(header.get_text("JD-OBS"), julian_date_text(date_obs()));
    // With no corr_topo, no radial velocity correction is applied, so BSS_VHEL stays 0.
    EXPECT_EQ(header.get_int("BSS_VHEL"), 0);
    EXPECT_EQ(header.get_real("GEO_LONG"), 5.7134);
    EXPECT_EQ(header.get_text("VERSION"), "Korvane 4.0");
    EXPECT_GT(*header.get_int("BSS_ITRP"), 5000);

    // The header dump: one 80-character card per line, from SIMPLE to JD-OBS.
    const auto simple = std::find_if(out.lines.begin(), out.lines.end(),
                                     [](const std::string& l) { return l.rfind("SIMPLE  =", 0) == 0; });
    ASSERT_NE(simple, out.lines.end());
    // The dump printed to the console, taken from the SIMPLE card. It is reused below to check the
    // copy in the log.
    const std::vector<std::string> dump(simple, simple + 29);
    for (const std::string& card : dump) EXPECT_EQ(card.size(), 80u) << card;
    EXPECT_EQ(dump.back().substr(0, 10), "JD-OBS  = ");
    // The dashes line must directly follow the JD-OBS card, which closes the dump.
    EXPECT_EQ(*(simple + 29), dashes);

    const auto snr = std::find_if(out.lines.begin(), out.lines.end(), [](const std::string& l) {
        return l.rfind("Signal to Noise Ratio = ", 0) == 0;
    });
    ASSERT_NE(snr, out.lines.end());
    // The SNR line sits right after a dashes line, outside the header dump block.
    EXPECT_EQ(*(snr - 1), dashes);
    // Offset 24 is the length of "Signal to Noise Ratio = ", so stoi reads the leading integer.
    EXPECT_GT(std::stoi(snr->substr(24)), 50);

    // The log: its banner, the measures, the header and the output block, no SNR line.
    const std::vector<std::string> log = lines_of(read_text(prefix + "_log.txt"));
    // Guards the fixed indices read below.
    ASSERT_GT(log.size(), 12u);
    // The log opens with the base name framed by dashes lines.
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3),
              (std::vector<std::string>{dashes, base, dashes}));
    EXPECT_EQ(log[3].rfind("Computed mean Y = ", 0), 0u);
    EXPECT_EQ(log[4].rfind("Computed tilt angle = ", 0), 0u);
    EXPECT_EQ(log[5].rfind("Computed slant angle = ", 0), 0u);
    // log[7] holds the coefficients and log[11] follows the FWHM line; their contents are not
    // checked.
    EXPECT_EQ(log[6], "Calibration coefficients:");
    EXPECT_EQ(log[8].rfind("O-C: [", 0), 0u);
    EXPECT_EQ(log[9].rfind("Root Mean Square Error = ", 0), 0u);
    EXPECT_EQ(log[10].rfind("FWHM = ", 0), 0u);
    EXPECT_EQ(log[12].rfind("Resolution power = ", 0), 0u);
    EXPECT_EQ(log[13], dashes);
    EXPECT_EQ(std::vector<std::string>(log.begin() + 14, log.begin() + 43), dump);
    EXPECT_EQ(block_after(log, "Output files name:"), outputs);
    // Unlike the console, the log never contains a line beginning "Signal".
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("Signal") == 0; }), 0);

    // The individual files under both names; together they make the stacked profile.
    const std::vector<std::string> sequence_keys{
        "SIMPLE",  "BITPIX",   "NAXIS",    "NAXIS1",   "CRVAL1",   "CDELT1",   "BZERO",    "BSCALE",
        "OBJNAME", "OBJECT",   "DATE-OBS", "EXPTIME",  "BSS_ITRP", "SPE_RPOW", "BSS_VHEL", "GEO_LONG",
        "GEO_LAT", "GEO_ELEV", "BSS_SITE", "BSS_INST", "OBSERVER", "BSS_COSM", "BSS_TELL", "BSS_NORM",
        "CRPIX1",  "CTYPE1",   "CUNIT1",   "VERSION",  "JD-OBS"};
    // Summing the three per-exposure profiles must rebuild the stacked profile sample by sample.
    std::vector<double> sum(profile.size(), 0.0);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        const auto [values, sequence_header] =
            korvane_util::load_spec_fits(file("@Vega-" + std::to_string(i) + ".fits"));
        EXPECT_EQ(keys_of(sequence_header), sequence_keys);
        const std::string date = *sequence_header.get_text("DATE-OBS");
        EXPECT_EQ(date, *korvane_util::load_fits_image(file("vega-" + std::to_string(i)), ".fits")
                             .second.get_text("DATE-OBS"));
        EXPECT_EQ(sequence_header.get_text("JD-OBS"), julian_date_text(date));
        EXPECT_EQ(sequence_header.get_real("EXPTIME"), 30.0);
        EXPECT_EQ(sequence_header.get_int("BSS_ITRP"), header.get_int("BSS_ITRP"));
        // The second-name copy, derived from each exposure's own date, carries exactly the same
        // values.
        const auto second = korvane_util::load_spec_fits(file(sequence_second_name("Vega", date) + ".fits"));
        EXPECT_EQ(second.first, values);
        ASSERT_EQ(values.size(), profile.size());
        for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += values[k];
    }
    for (std::size_t k = 0; k < sum.size(); ++k)
        ASSERT_NEAR(sum[k], profile[k], 1e-5 * std::abs(profile[k]) + 1e-3);

    // The 2D picture: the profile repeated on 12 rows, scaled to 32767, framed by zeros.
    const auto [picture, picture_header] = korvane_util::load_fits_image(prefix + "_2D2", ".fits");
    EXPECT_EQ(picture.rows(), 12u);
    EXPECT_EQ(picture.columns(), profile.size());
    EXPECT_EQ(picture_header.get_int("BITPIX"), -64);
    const double top = *std::max_element(picture.values().begin(), picture.values().end());
    EXPECT_LE(top, 32767.0 + 1e-6);
    EXPECT_GT(top, 30000.0);
    // Column 5 of row 0 lies in the zero frame, not in the repeated profile.
    EXPECT_EQ(picture(0, 5), 0.0);
}

// Parallel arrays: values[k] is measured at wavelengths[k].
struct Profile {
    std::vector<double> values, wavelengths;
};

// Wavelengths come from the header's wavelength calibration.
Profile load_profile(const std::string& file) {
    auto [values, header] = korvane_util::load_spec_fits(file);
    return {values, korvane_util::get_wavelength(header)};
}

// Mean of the samples of [w1, w2).
double band_mean(const Profile& p, double w1, double w2) {
    double sum = 0.0;
    int n = 0;
    for (std::size_t k = 0; k < p.values.size(); ++k)
        if (p.wavelengths[k] >= w1 && p.wavelengths[k] < w2) sum += p.values[k], ++n;
    return n ? sum / n : std::nan("");
}

// Linear interpolation of a profile on an even grid.
double value_at(const Profile& p, double w) {
    const double x = (w - p.wavelengths.front()) / (p.wavelengths[1] - p.wavelengths[0]);
    // Clamping to [0, size-2] extrapolates linearly from the end segment outside the range.
    // Example: with a grid starting at 6460 with a 1 A step, w = 6462.3 gives x = 2.3, i = 2, and
    // v2 + 0.3 (v3 - v2).
    const auto i = static_cast<std::size_t>(std::clamp(std::floor(x), 0.0, double(p.values.size() - 2)));
    return p.values[i] + (x - double(i)) * (p.values[i + 1] - p.values[i]);
}

// Squared residual of p over [w1, w2) against the truth shifted by s, times the best straight
// line (the instrument's slow response).
double misfit(const Profile& p, const Profile& truth, double w1, double w2, double s) {
    // Sums for the least-squares fit b ≈ alpha·t + beta·t·(w - w1), a truth scaled by a straight
    // line in wavelength.
    double stt = 0, stx = 0, sxx = 0, sbt = 0, sbx = 0, sbb = 0;
    for (std::size_t k = 0; k < p.values.size(); ++k) {
        const double w = p.wavelengths[k];
        if (w < w1 || w >= w2) continue;
        // Sampling the truth at w - s moves its features by +s in wavelength.
        const double t = value_at(truth, w - s), x = t * (w - w1), b = p.values[k];
        stt += t * t, stx += t * x, sxx += x * x, sbt += b * t, sbx += b * x, sbb += b * b;
    }
    // Cramer's rule on the two normal equations.
    const double det = stt * sxx - stx * stx;
    const double alpha = (sbt * sxx - sbx * stx) / det, beta = (sbx * stt - sbt * stx) / det;
    // At the least-squares optimum, the residual sum of squares reduces to sbb - alpha·sbt -
    // beta·sbx.
    return sbb - alpha * sbt - beta * sbx;
}

// Shift (angstroms) of p against the truth around H-alpha: the best of a 0.002 A scan, refined by
// the parabola through its neighbours.
double shift_against(const Profile& p, const Profile& truth) {
    // H-alpha window with a scan of ±1 A in 0.002 A steps.
    const double w1 = 6530.0, w2 = 6600.0, step = 0.002;
    double best = -1.0, best_misfit = misfit(p, truth, w1, w2, best);
    // Strict < keeps the first of equal minima. s accumulates in floating point, so the last step
    // may land slightly off +1.
    for (double s = -1.0; s <= 1.0; s += step)
        if (const double m = misfit(p, truth, w1, w2, s); m < best_misfit) best = s, best_misfit = m;
    const double left = misfit(p, truth, w1, w2, best - step), right = misfit(p, truth, w1, w2, best + step);
    // Vertex of the parabola through the three misfits. Example: left 4, centre 1, right 2 gives
    // 0.5·0.002·2/4 = +0.0005 A.
    return best + 0.5 * step * (left - right) / (left - 2.0 * best_misfit + right);
}

// The light's way to the detector, the demo's instrument response times the atmosphere (truth.json),
// on an even 1 A grid.
void write_truth_response(const std::string& night, const std::string& file) {
    // The profile is computed by the Python helper on the simulator's truth.json; the expression
    // interpolates instrument times atmosphere onto the grid.
    korvane_test::write_truth_profile(
        night + "/", file, 6460.0, 6745.0,
        "np.interp(w, t['response']['wavelengths'], "
        "np.array(t['response']['instrument']) * np.array(t['response']['atmosphere']))");
}

TEST_F(DemoNight, ResponseDividedOutLeavesTheTargetsContinuumShape) {
    // The run divides by the response of the flat-fielded instrument; the target's own spectrum is
    // what reached the detector over the optics and the atmosphere.
    write_truth_response(work(), file("throughput.fits"));
    // The response the engine is told to divide by, as the flat-fielded instrument would show it.
    korvane_test::write_flat_fielded_response(work() + "/", file("resp.fits"), 6460.0, 6745.0);
    // The response is named without its extension, as the other inputs are.
    const Captured out = run("instrumental_response: \"resp\"\n");
    ASSERT_FALSE(out.stop_status) << out.output;
    EXPECT_NE(std::find(out.lines.begin(), out.lines.end(), "Response correction..."), out.lines.end());
    const Profile final_profile = load_profile(result_.at(0));
    Profile expected = load_profile(file("truth_target.fits"));
    const Profile response = load_profile(file("throughput.fits"));
    for (std::size_t k = 0; k < expected.values.size(); ++k) {
        const double w = expected.wavelengths[k];
        // The throughput is on a 1 A grid starting at 6460, so w - 6460 truncated picks the sample
        // at or just below w.
        const double r = response.values[static_cast<std::size_t>(w - 6460.0)];
        expected.values[k] /= r;
    }
    // Means over 8 A bins (the line spread keeps them), each ratio against their median.
    std::vector<double> ratios;
    // Thirty 8 A bins from 6480 to 6720 stay clear of the grid edges.
    for (double w = 6480.0; w < 6720.0; w += 8.0)
        ratios.push_back(band_mean(final_profile, w, w + 8.0) / band_mean(expected, w, w + 8.0));
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    // The median removes the unknown overall scale. With 30 ratios, this picks the upper of the
    // two middle values.
    const double median = sorted[sorted.size() / 2];
    double worst = 0.0;
    for (double r : ratios) worst = std::max(worst, std::abs(r / median - 1.0));
    RecordProperty("continuum_shape_worst_percent", std::to_string(100.0 * worst));
    // No bin may stray more than 2 % from the median shape.
    EXPECT_LT(worst, 0.02);
}

// The truth profile is already at -13.9 km/s. A measured shift adds shift/6562.8·c, so 0.01 A is
// about 0.46 km/s, and the 1 km/s tolerance is about 0.022 A.
TEST_F(DemoNight, RadialVelocityIsRecoveredAndCorrected) {
    const double truth_velocity = -13.9;                            // truth.json velocity_km_s
    const Profile truth = load_profile(file("truth_target.fits"));  // observed at truth_velocity
    auto velocity_of = [&](const Profile& p) {
        return truth_velocity + shift_against(p, truth) / 6562.8 * speed_of_light;
    };

    Captured out = run();
    ASSERT_FALSE(out.stop_status) << out.output;
    const double measured = velocity_of(load_profile(result_.at(0)));
    RecordProperty("velocity_error_km_s", std::to_string(measured - truth_velocity));
    EXPECT_NEAR(measured, truth_velocity, 1.0);

    // corr_topo enables the correction; the velocity applied is read back from BSS_VHEL.
    out = run("corr_topo: -13.9\n");
    ASSERT_FALSE(out.stop_status) << out.output;
    EXPECT_NE(std::find(out.lines.begin(), out.lines.end(), "Radial velocity correction..."),
              out.lines.end());
    const auto [values, header] = korvane_util::load_spec_fits(result_.at(0));
    const double applied = *header.get_real("BSS_VHEL");
    // The correction must be large enough to be visible against the 1 km/s tolerance.
    EXPECT_GT(std::abs(applied), 1.0);
    // After correction, the profile's velocity must have moved by the amount recorded in BSS_VHEL.
    EXPECT_NEAR(velocity_of(load_profile(result_.at(0))), truth_velocity - applied, 1.0);
}

// Lines of `wanted` found in `lines` in this order.
bool in_order(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
    auto at = lines.begin();
    for (const std::string& line : wanted)
        if ((at = std::find(at, lines.end(), line)) == lines.end()) return false;
    return true;
}

// Every correction applied to the stacked profile must reach each sequence file too, so the sum
// and the wavelength axis still match.
TEST_F(DemoNight, SequenceFilesReceiveTheCorrectionsToo) {
    const Captured out =
        run("seq_mode: 1\ncorr_atmo2: [0.1, 80.0]\nplanck: -9500\nbin_factor: 2\n"
            "crop_wave: [6500, 6700]\n");
    ASSERT_FALSE(out.stop_status) << out.output;
    // The log order fixes the order of the steps: Planck division, binning, atmosphere, then
    // cropping.
    EXPECT_TRUE(
        in_order(out.lines, {"Divide by Planck function...", "Binning...",
                             "Atmospheric transmission correction (corr_atmo2 parameter)...", "AOD = 0.10",
                             "Angular elevation = 80.00 deg.", "Cropping...", "Output files name:"}))
        << out.output;
    const auto [profile, header] = korvane_util::load_spec_fits(result_.at(0));
    std::vector<double> sum(profile.size(), 0.0);
    for (int i = 1; i <= 3; ++i) {
        const auto [values, sequence_header] =
            korvane_util::load_spec_fits(file("@Vega-" + std::to_string(i) + ".fits"));
        ASSERT_EQ(values.size(), profile.size());
        EXPECT_EQ(sequence_header.get_real("CRVAL1"), header.get_real("CRVAL1"));
        EXPECT_EQ(sequence_header.get_real("CDELT1"), header.get_real("CDELT1"));
        for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += values[k];
    }
    for (std::size_t k = 0; k < sum.size(); ++k)
        ASSERT_NEAR(sum[k], profile[k], 1e-5 * std::abs(profile[k]) + 1e-6) << k;
    // Cropping at 6500 A moves the first wavelength there, to within a fraction of the binned
    // step.
    EXPECT_NEAR(*header.get_real("CRVAL1"), 6500.0, 0.3);
    // seq_mode 1 writes the @Vega files but no second names, so no name starts with "_@".
    for (const auto& entry : fs::directory_iterator(work()))  // seq_mode 1: no second names
        EXPECT_NE(entry.path().filename().string().rfind("_@", 0), 0u) << entry.path();
}

// A ref_profile_name switches the run to building a response; response_blur smooths it.
TEST_F(DemoNight, ResponseBuildingReturnsTheResponse) {
    // The reference is the truth target profile, so the response is the scale between extraction
    // and truth.
    fs::copy_file(file("truth_target.fits"), file("reference.fits"));
    const Captured out = run("ref_profile_name: \"reference\"\nresponse_blur: 51\n");
    ASSERT_FALSE(out.stop_status) << out.output;
    const std::string response = file("_rep.fits");
    // The response file is the only result and replaces the usual profile.
    EXPECT_EQ(result_, std::vector<std::string>{response});
    EXPECT_NE(std::find(out.lines.begin(), out.lines.end(), "Computed response file: " + response),
              out.lines.end());
    // Entry 0 of the output block is the response itself, and entry 1 is its picture.
    EXPECT_EQ(block_after(out.lines, "Output files name:").at(1), file("_rep.png"));
    EXPECT_TRUE(fs::exists(file("_rep.png")));
    // The profile over the truth (the target seen through the response): the flat-field and
    // extraction scale, nearly constant across the range.
    const Profile rep = load_profile(response);
    const double first = band_mean(rep, 6490, 6500), last = band_mean(rep, 6700, 6710);
    // Bands at both ends must agree within 3 %.
    EXPECT_NEAR(first / last, 1.0, 0.03);
}

TEST_F(DemoNight, RatioOfTheFirstTwoTargets) {
    // With a single object, ratio: 1 writes no ratio file and prints no "Ratio file:" block.
    Captured out = run("ratio: 1\n");
    ASSERT_FALSE(out.stop_status) << out.output;
    EXPECT_EQ(std::find(out.lines.begin(), out.lines.end(), "Ratio file:"), out.lines.end());
    for (const auto& entry : fs::directory_iterator(work()))
        EXPECT_EQ(entry.path().string().find("_ratio"), std::string::npos) << entry.path();

    // Three objects built from the same vega- images, with 3, 2 and 1 exposures. The ratio uses
    // the first two.
    std::ofstream(file("object.yaml"), std::ios::binary)
        << "\"Vega\": [\"Vega\", \"vega-\", 3, \"neon-\", 2, \"flat-\", 3, \"dark-\", 3, \"offset-\", 3, "
           "\"none\"]\n"
           "\"B\": [\"Vega B\", \"vega-\", 2, \"neon-\", 2, \"flat-\", 3, \"dark-\", 3, \"offset-\", 3, "
           "\"none\"]\n"
           "\"C\": [\"Vega C\", \"vega-\", 1, \"neon-\", 2, \"flat-\", 3, \"dark-\", 3, \"offset-\", 3, "
           "\"none\"]\n";
    out = run("ratio: 1\n");
    ASSERT_FALSE(out.stop_status) << out.output;
    // One result per object.
    ASSERT_EQ(result_.size(), 3u);
    const std::string base = output_base_name("Vega", date_obs());
    // The ratio file is named after the first object and the first image's date.
    const std::string ratio_file = file(base + "_ratio.fits");
    EXPECT_EQ(block_after(out.lines, "Ratio file:"), std::vector<std::string>{ratio_file});
    EXPECT_EQ(std::count(out.lines.begin(), out.lines.end(), "Ratio file:"), 1);
    // Per image, three exposures of the same star over two of them: 1 within the noise.
    const auto [ratio, header] = korvane_util::load_spec_fits(ratio_file);
    const auto [first, first_header] = korvane_util::load_spec_fits(result_[0]);
    ASSERT_EQ(ratio.size(), first.size());
    // Trims 100 samples at each end, then takes the median of the rest.
    std::vector<double> interior(ratio.begin() + 100, ratio.end() - 100);
    std::sort(interior.begin(), interior.end());
    EXPECT_NEAR(interior[interior.size() / 2], 1.0, 0.02);
    // The ratio header carries the first object's name.
    EXPECT_EQ(header.get_text("OBJNAME"), "Vega");
}

struct StopCase {
    const char* name;
    // Whole configuration lines removed by drop_key before the run.
    std::vector<std::string> dropped_keys;        // configuration lines removed
    std::vector<std::string> dropped_image_keys;  // header keys removed from the target images
    // Text appended to the configuration for this case.
    const char* extra;
    // The final console lines expected, in order.
    std::vector<std::string> last_lines;
};

// Each case makes the run stop with status 1 before it writes any output file.
TEST_F(DemoNight, RunEndingMessages) {
    const StopCase cases[] = {
        {"no DATE-OBS for the radial velocity",
         {},
         {"DATE-OBS"},
         "corr_topo: 0\n",
         {"ERROR: Use corr_topo parameter, but DATE_OBS key not find in images FITS header.", "End."}},
        {"no longitude",
         {"longitude"},
         {},
         "corr_topo: 0\n",
         {"ERROR: Use of corr_topo parameter, but observatory",
          "longitude not defined in configuration file.", "End."}},
        {"no latitude",
         {"latitude"},
         {},
         "corr_topo: 0\n",
         {"ERROR: Use of corr_topo parameter, but observatory", "latitude not defined in configuration file.",
          "End."}},
        {"no coordinates",
         {},
         {"RA", "DEC"},
         "corr_topo: 0\n",
         {"ERROR: access to SIMBAD fail.",
          "(because use of corr_topo parameter, but simbad parameter is not defined and CRVAL1 or CRVAL2 not "
          "find in "
          "images FITS header.)",
          "End."}},
        {"no DATE-OBS for the output names",
         {},
         {"DATE-OBS"},
         "",
         {"ERROR: DATE-OBS key not find in the FITS header of the first image of Vega.",
          "(the output file names and JD-OBS are made from it)", "End."}},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Deleting the copy lets SetUp copy the night again and reload the configuration, undoing
        // the previous case's edits.
        fs::remove_all(work());
        SetUp();
        for (const std::string& key : c.dropped_keys) drop_key(key);
        drop_image_keys(c.dropped_image_keys);
        const Captured out = run(c.extra);
        EXPECT_EQ(out.stop_status, 1) << out.output;
        ASSERT_GE(out.lines.size(), c.last_lines.size());
        // The last lines are compared as a block; the size is cast for the iterator arithmetic.
        EXPECT_EQ(std::vector<std::string>(out.lines.end() - static_cast<long>(c.last_lines.size()),
                                           out.lines.end()),
                  c.last_lines)
            << out.output;
        // A stopped run must leave neither final outputs ("_vega…") nor sequence files ("@…").
        for (const auto& entry : fs::directory_iterator(work())) {
            const std::string name = entry.path().filename().string();
            EXPECT_NE(name.rfind("_vega", 0), 0u) << name;
            EXPECT_NE(name.rfind("@", 0), 0u) << name;
        }
    }
}

}  // namespace
}  // namespace korvane
