// Function commands of a configuration: each command on a small file of the working directory,
// its printed lines and status, and its output against the toolkit function it stands for;
// the argument checks with their exact messages; the order and end of _begin sequences.
#include "engine/commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/entry.h"
#include "tests/support/capture.h"
#include "tests/support/melchiors_file.h"
#include "tests/support/temp_dir.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"
#include "toolkit/image_commands.h"
#include "toolkit/melchiors.h"
#include "toolkit/profile_commands.h"
#include "toolkit/profile_operations.h"
#include "toolkit/telluric.h"

namespace korvane {
namespace {

namespace ku = korvane_util;
using korvane_test::capture;
using korvane_test::Captured;
using korvane_test::TempDir;

// Depth of the four reference telluric lines, Gaussians of the given FWHM.
double telluric_depth(double w, double depth, double fwhm) {
    double d = 0.0;
    // Each reference line adds a Gaussian whose sigma is the FWHM divided by 2.355. At a line
    // centre that line adds the full depth, and half a FWHM away it adds half of it: exp(-0.5 *
    // 1.1775^2) is about 0.5. Tails of neighbouring lines add to the same sum, so d can exceed
    // depth where lines are close.
    for (double line : ku::kTelluricLines)
        d += depth * std::exp(-0.5 * std::pow((w - line) / (fwhm / 2.355), 2));
    return d;
}

// A working directory holding two images (img_a 60 s, img_b 10 s), a profile on
// 6500-6599.5 A (pro_a), a normalised profile with telluric lines on 6530-6590 A (star), a
// MELCHIORS library file (lib), and the program directory with a molecular model (h2o).
class CommandFixture {
public:
    // Both subdirectories of the program directory are created before anything is written, because
    // the molecular model below is saved into atmo_molecular, which must already exist.
    CommandFixture() {
        std::filesystem::create_directory(program_.file("_configuration"));
        std::filesystem::create_directory(program_.file("atmo_molecular"));
        // img_b is the same ramp at a quarter of the scale. For example, at row index 1 and column
        // index 2, img_a holds 100 + 14 + 30 = 144 and img_b holds 36.
        write_image("img_a", 60.0, 1.0);
        write_image("img_b", 10.0, 0.25);
        write_profile("pro_a",
                      [](double w) { return 1000.0 + 2.0 * (w - 6500.0) + 30.0 * std::sin(w / 3.0); });
        // The star profile samples every 0.05 A with depths 0.08 and FWHM 0.5, giving 1201
        // samples. The h2o model below samples every 0.01 A with depth 0.6 and FWHM 0.06, giving
        // 6001 samples, on the same 6530-6590 A span.
        write_telluric(path() + "star.fits", 0.05, 0.08, 0.5);
        write_telluric(program_.file("atmo_molecular/h2o.fits"), 0.01, 0.6, 0.06);
        // Written by the support helper with Extend::present and read only by the MELCHIORS
        // conversion case, whose expected object, date and velocity lines come from this file.
        korvane_test::write_melchiors(path() + "lib.fits", korvane_test::Extend::present);
    }

    // The trailing slash lets callers append a bare file name. The same string is passed as the
    // directory argument of every direct toolkit call.
    std::string path() const { return work_.path() + "/"; }
    std::string program_path() const { return program_.path() + "/"; }

    // The configuration is rewritten on every call, because the stream truncates it, so a fixture
    // reused for several runs sees only the YAML of the current one. working_path always comes
    // first, followed by the case's keys.
    Captured run(const std::string& yaml) const {
        const std::string file = work_.file("commands.yaml");
        // The temporary stream is flushed and closed at the end of this statement, before open_run
        // reads the file inside the capture.
        std::ofstream(file) << "working_path: " << work_.path() << "\n" << yaml;
        // capture collects the printed lines and the stop status. Opening and running both happen
        // inside it, so a stop raised while the configuration is read is recorded like one raised
        // by a command.
        return capture([&] {
            RunContext context = open_run(file, program_.path());
            run_function_commands(context);
        });
    }

    // The whole engine run on the same configuration: commands, then the processing run.
    Captured run_main(const std::string& yaml) const {
        const std::string file = work_.file("commands.yaml");
        std::ofstream(file) << "working_path: " << work_.path() << "\n" << yaml;
        // The same configuration file as run() goes to the engine's main, which also receives the
        // program directory and continues past the commands into processing.
        return capture([&] { main(file, program_.path()); });
    }

    // Names are given without extension, as in the YAML, and ".fits" is appended here.
    bool exists(const std::string& name) const { return std::filesystem::exists(path() + name + ".fits"); }

private:
    // Pixels are indexed (y, x), and rows() and columns() bound the loops, so the ramp rises by
    // 100 per y step and 7 per x step, plus 30, all times scale.
    void write_image(const std::string& name, double exposure, double scale) const {
        ku::Image image(12, 20);
        for (std::size_t y = 0; y < image.rows(); ++y)
            for (std::size_t x = 0; x < image.columns(); ++x)
                image(y, x) = scale * (100.0 * static_cast<double>(y) + 7.0 * static_cast<double>(x) + 30.0);
        // This pixel is set after scaling, so it holds 65000 in both images. That is above the
        // 60000 threshold the merge case passes.
        image(3, 4) = 65000.0;
        ku::FitsHeader header;
        header.set("EXPTIME", exposure);
        ku::save_fits_image(path() + name, image, header, ".fits");
    }
    // The 200 samples start at 6500 A with a 0.5 A step, so the last one is at 6599.5 A. The
    // capture-less lambda in the constructor converts to this function pointer.
    void write_profile(const std::string& name, double (*shape)(double)) const {
        std::vector<double> values(200);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = shape(6500.0 + 0.5 * static_cast<double>(i));
        ku::save_spec_fits(path() + name + ".fits", values,
                           ku::minimal_profile_header(values.size(), 6500.0, 0.5));
    }

    // lround keeps 60 / step from truncating just below an integer. The + 1 includes both ends:
    // for a step of 0.05 there are 1201 samples, and the last one is at 6530 + 0.05 * 1200 = 6590
    // A.
    void write_telluric(const std::string& file, double step, double depth, double fwhm) const {
        std::vector<double> values(static_cast<std::size_t>(std::lround(60.0 / step)) + 1);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = 1.0 - telluric_depth(6530.0 + step * static_cast<double>(i), depth, fwhm);
        ku::save_spec_fits(file, values, ku::minimal_profile_header(values.size(), 6530.0, step));
    }

    // Two separate temporary directories, so a file read from the program directory can never be
    // found by looking in the working one.
    TempDir program_, work_;
};

// One command run alone: the lines it prints (then "End.", status 0) and the file it writes,
// compared with the same toolkit function called directly into "expected".
struct CommandCase {
    // Used as the gtest name suffix, so each case needs a distinct name made of identifier
    // characters.
    const char* name;
    // Appended after the working_path line of the configuration, so it must be complete YAML keys.
    const char* yaml;
    // The report lines expected from the command, excluding the final "End." the test adds.
    std::vector<std::string> lines;  // before "End."
    // Also selects the comparison kind: a name starting with "i_" is compared as an image, and
    // anything else as a profile.
    const char* output;              // file written by the command, nullptr when none
    // Writes "expected" into the directory it is given. It is called only when output is set, so a
    // case with an output must supply it, because calling the empty default throws
    // std::bad_function_call.
    std::function<void(const std::string& path)> direct = {};
    // Checked only in the image branch of expect_same_file. Profile comparisons ignore it.
    const char* header_key = nullptr;  // a header card the two files must share
};

// Doubles are compared with exact equality, so the command must call the toolkit function with
// identical arguments, not just close ones. The ASSERTs end only this helper, not the calling
// test.
void expect_same_file(const std::string& actual, const std::string& expected, const char* header_key,
                      bool image) {
    if (image) {
        const auto [a, ha] = ku::load_fits_image(actual, ".fits");
        const auto [e, he] = ku::load_fits_image(expected, ".fits");
        ASSERT_EQ(a.rows(), e.rows());
        ASSERT_EQ(a.columns(), e.columns());
        // Pixels are walked through the flat data buffer once both dimensions are known to match,
        // so a transposed image fails on the size checks rather than on pixel values.
        for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a.data()[i], e.data()[i]) << "pixel " << i;
        // The key is required in the command's file, and its value must equal the one in the
        // expected file.
        if (header_key) {
            ASSERT_NE(ha.find(header_key), nullptr);
            EXPECT_EQ(ha.find(header_key)->value, he.find(header_key)->value);
        }
        return;
    }
    // For profiles only the sample values and the two wavelength-axis cards are compared: the
    // start wavelength CRVAL1 and the step CDELT1.
    const auto [a, ha] = ku::load_spec_fits(actual + ".fits");
    const auto [e, he] = ku::load_spec_fits(expected + ".fits");
    EXPECT_EQ(a, e);
    EXPECT_EQ(ha.get_real("CRVAL1"), he.get_real("CRVAL1"));
    EXPECT_EQ(ha.get_real("CDELT1"), he.get_real("CDELT1"));
}

class OneCommand : public ::testing::TestWithParam<CommandCase> {};

// Each case gets a fresh fixture, so an output left by one case never serves as input for another.
TEST_P(OneCommand, PrintsItsReportAndWritesWhatTheToolkitWrites) {
    const CommandCase& c = GetParam();
    CommandFixture fixture;
    const Captured run = fixture.run(c.yaml);
    std::vector<std::string> expected = c.lines;
    expected.push_back("End.");
    EXPECT_EQ(run.lines, expected);
    EXPECT_EQ(run.stop_status, 0);
    // Cases that write nothing, such as the smile computation, stop after checking the report.
    if (!c.output) return;
    ASSERT_TRUE(fixture.exists(c.output)) << c.output;
    // The direct call runs inside capture only to keep its printed lines out of the test output.
    // What it prints is not compared here.
    capture([&] { c.direct(fixture.path()); });
    // A starts-with test: rfind anchored at 0 matches only a prefix, so "i_m" is compared as an
    // image and "p_r" as a profile.
    const bool image = std::string(c.output).rfind("i_", 0) == 0;
    expect_same_file(fixture.path() + c.output, fixture.path() + "expected", c.header_key, image);
}

// The extension argument every direct toolkit call takes, matching the ".fits" files the fixture
// writes.
const std::string ext = ".fits";

// Among the mappings pinned here: "2.50" is reported as 2.5; _pro_div2 gives the same output as
// pro_div; _pro_clean7 and the blur variants map onto pro_clean and pro_blur; and the cleaning
// wavelengths go to the toolkit in the order written, even when descending.
INSTANTIATE_TEST_SUITE_P(
    Commands, OneCommand,
    ::testing::Values(
        CommandCase{"ImgMerge",
                    "_img_merge: [img_b, img_a, 60000, i_m]",
                    {"Merging...", "img_b + img_a -> i_m"},
                    "i_m",
                    [](const std::string& p) { ku::img_merge(p, "img_b", "img_a", 60000, "expected", ext); }},
        CommandCase{"ImgMakeOffset",
                    "_img_make_offset: [img_a, i_o]",
                    {"Make offset image...", "img_a -> i_o"},
                    "i_o",
                    [](const std::string& p) { ku::img_make_offset(p, "img_a", "expected", ext); }},
        CommandCase{"ImgAdd",
                    "_img_add: [img_a, img_b, i_s]",
                    {"Addition...", "img_a + img_b -> i_s"},
                    "i_s",
                    [](const std::string& p) { ku::img_add(p, "img_a", "img_b", "expected", ext); },
                    "EXPTIME"},
        CommandCase{"ImgSub",
                    "_img_sub: [img_a, img_b, i_d]",
                    {"Substraction...", "img_a - img_b -> i_d"},
                    "i_d",
                    [](const std::string& p) { ku::img_sub(p, "img_a", "img_b", "expected", ext); }},
        CommandCase{"ImgFill",
                    "_img_fill: [img_a, 3, 10.5, i_f]",
                    {"Fill...", "img_a -> i_f"},
                    "i_f",
                    [](const std::string& p) { ku::img_fill(p, "img_a", 3, 10.5, "expected", ext); }},
        CommandCase{"ImgMultInteger",
                    "_img_mult: [img_a, 2, i_x]",
                    {"Multiplication...", "img_a * 2 -> i_x"},
                    "i_x",
                    [](const std::string& p) { ku::img_mult(p, "img_a", 2.0, "expected", ext); }},
        CommandCase{"ImgMultReal",
                    "_img_mult: [img_a, 2.50, i_x]",
                    {"Multiplication...", "img_a * 2.5 -> i_x"},
                    "i_x",
                    [](const std::string& p) { ku::img_mult(p, "img_a", 2.5, "expected", ext); }},
        CommandCase{"ImgOffset",
                    "_img_offset: [img_a, -1.5, i_o]",
                    {"Offset...", "img_a + -1.5 -> i_o"},
                    "i_o",
                    [](const std::string& p) { ku::img_offset(p, "img_a", -1.5, "expected", ext); }},
        CommandCase{"ImgUniform",
                    "_img_uniform: [img_a, 7, i_u]",
                    {"Create uniform image...", "img_a + 7 -> i_u"},
                    "i_u",
                    [](const std::string& p) { ku::img_uniform(p, "img_a", 7.0, "expected", ext); }},
        CommandCase{"ImgAddItemFloat",
                    "_img_add_item_float: [img_a, GAIN, 2, i_g]",
                    {"Add item...", "img_a -> i_g"},
                    "i_g",
                    [](const std::string& p) { ku::img_add_item(p, "img_a", "GAIN", 2.0, "expected", ext); },
                    "GAIN"},
        CommandCase{"ImgAddItemIntTruncates",
                    "_img_add_item_int: [img_a, BINNING, 2.9, i_g]",
                    {"Add item...", "img_a -> i_g"},
                    "i_g",
                    [](const std::string& p) {
                        // The integer item is cut toward zero: 2.9 in the YAML reaches the toolkit
                        // as the integer 2, not 3.
                        ku::img_add_item(p, "img_a", "BINNING", std::int64_t{2}, "expected", ext);
                    },
                    "BINNING"},
        CommandCase{"ImgAddItemStrKeepsTheInteger",
                    "_img_add_item_str: [img_a, FOCUS, 1234, i_g]",
                    {"Add item...", "img_a -> i_g"},
                    "i_g",
                    [](const std::string& p) {
                        // A numeric value given to the string variant is stored as the integer
                        // 1234, not as text, so the FOCUS card must equal the integer card written
                        // directly.
                        ku::img_add_item(p, "img_a", "FOCUS", std::int64_t{1234}, "expected", ext);
                    },
                    "FOCUS"},
        CommandCase{"ProShiftWaveFromText",
                    "_pro_shift_wave: [pro_a, '1.5', p_s]",
                    {"Spectral shift (wavelength)...", "pro_a -> p_s"},
                    "p_s",
                    [](const std::string& p) { ku::pro_shift_wave(p, "pro_a", 1.5, "expected", ext); }},
        CommandCase{"ProShiftVel",
                    "_pro_shift_vel: [pro_a, -20, p_s]",
                    {"Spectral shift (km/s)...", "pro_a -> p_s"},
                    "p_s",
                    [](const std::string& p) { ku::pro_shift_vel(p, "pro_a", -20.0, "expected", ext); }},
        CommandCase{"ProGauss",
                    "_pro_gauss: [pro_a, 1.5, p_g]",
                    {"Gaussian filtering...", "pro_a -> p_g"},
                    "p_g",
                    [](const std::string& p) { ku::pro_gauss(p, "pro_a", 1.5, "expected", ext); }},
        CommandCase{"ProSample",
                    "_pro_sample: [pro_a, 0.25, p_r]",
                    {"Resampling...", "6500.0", "6599.5", "0.5", "0.25", "200", "200", "398", "pro_a -> p_r"},
                    "p_r",
                    [](const std::string& p) { ku::pro_sample(p, "pro_a", 0.25, "expected", ext); }},
        CommandCase{"ProOffset",
                    "_pro_offset: [pro_a, 3, p_o]",
                    {"Offset...", "pro_a -> p_o"},
                    "p_o",
                    [](const std::string& p) { ku::pro_offset(p, "pro_a", 3.0, "expected", ext); }},
        CommandCase{"ProDiv2IsTheWavelengthMatchedDivision",
                    "_pro_div2: [pro_a, pro_a, p_d]",
                    {"Profile divison...", "pro_a / pro_a -> p_d"},
                    "p_d",
                    [](const std::string& p) { ku::pro_div(p, "pro_a", "pro_a", "expected", ext); }},
        CommandCase{"ProDiv",
                    "_pro_div: [pro_a, pro_a, p_d]",
                    {"Profile divison...", "pro_a / pro_a -> p_d"},
                    "p_d",
                    [](const std::string& p) { ku::pro_div(p, "pro_a", "pro_a", "expected", ext); }},
        CommandCase{"ProClean",
                    "_pro_clean: [pro_a, 6560, 6540.2, p_c]",
                    {"Clean profile...", "pro_a -> p_c"},
                    "p_c",
                    [](const std::string& p) { ku::pro_clean(p, "pro_a", 6560.0, 6540.2, "expected", ext); }},
        CommandCase{"ProClean7",
                    "_pro_clean7: [pro_a, 6510, 6520, p_c]",
                    {"Clean profile...", "pro_a -> p_c"},
                    "p_c",
                    [](const std::string& p) { ku::pro_clean(p, "pro_a", 6510.0, 6520.0, "expected", ext); }},
        CommandCase{"ProBlur",
                    "_pro_blur: [pro_a, 10, p_b]",
                    {"Blur filtering...", "pro_a -> p_b"},
                    "p_b",
                    [](const std::string& p) { ku::pro_blur(p, "pro_a", 10, "expected", ext); }},
        CommandCase{"ProBlur2",
                    "_pro_blur2: [pro_a, 5, p_b]",
                    {"Blur filtering...", "pro_a -> p_b"},
                    "p_b",
                    [](const std::string& p) { ku::pro_blur(p, "pro_a", 5, "expected", ext); }},
        CommandCase{"ProBlur3",
                    "_pro_blur3: [pro_a, 8, p_b]",
                    {"Blur filtering...", "pro_a -> p_b"},
                    "p_b",
                    [](const std::string& p) { ku::pro_blur(p, "pro_a", 8, "expected", ext); }},
        CommandCase{"ProNorm",
                    "_pro_norm: [pro_a, 6550, 6560, p_n]",
                    {"Normalize...", "pro_a -> p_n"},
                    "p_n",
                    [](const std::string& p) { ku::pro_norm(p, "pro_a", 6550.0, 6560.0, "expected", ext); }},
        CommandCase{"ProNorm2",
                    "_pro_norm2: [pro_a, 6520, 6530.5, p_n]",
                    {"Normalize...", "pro_a -> p_n"},
                    "p_n",
                    [](const std::string& p) { ku::pro_norm(p, "pro_a", 6520.0, 6530.5, "expected", ext); }},
        CommandCase{"ImgSmile",
                    "_img_smile: [img_a, 6, 500, i_c]",
                    {"Smile...", "img_a -> i_c"},
                    "i_c",
                    [](const std::string& p) { ku::img_smile(p, "img_a", 6.0, 500.0, "expected", ext); }},
        CommandCase{
            "ProFit",
            "_pro_fit: [pro_a, 6500.5, 6530, 6560, 6599, p_f]",
            {"Fit profile...", "pro_a -> p_f"},
            "p_f",
            [](const std::string& p) { ku::pro_fit(p, "pro_a", 6500.5, 6530, 6560, 6599, "expected", ext); }},
        CommandCase{"ProFit2",
                    "_pro_fit2: [pro_a, 6505, 6525, 6545, 6565, 6585, p_f]",
                    {"Fit profile...", "pro_a -> p_f"},
                    "p_f",
                    [](const std::string& p) {
                        ku::pro_fit2(p, "pro_a", 6505, 6525, 6545, 6565, 6585, "expected", ext);
                    }},
        CommandCase{"ProFit3",
                    "_pro_fit3: [pro_a, 6505, 6520, 6540, 6560, 6580, 6595, p_f]",
                    {"Fit profile...", "pro_a -> p_f"},
                    "p_f",
                    [](const std::string& p) {
                        ku::pro_fit3(p, "pro_a", 6505, 6520, 6540, 6560, 6580, 6595, "expected", ext);
                    }},
        CommandCase{
            "ProTelluricManual",
            "_pro_telluric2: [star, 0.5, 2, pro_a, p_t]",
            {"Tellutic removing (manual)...", "pro_a -> p_t"},
            "p_t",
            [](const std::string& p) { ku::pro_telluric(p, "star", 0.5, 2.0, "pro_a", "expected", ext); }},
        CommandCase{"ProConvMelchiorsWithoutTelluricCorrection",
                    "_pro_conv_melchiors: [lib, p_m, 0]",
                    {"Convert MELCHIORS fits file...", "Object =  HD 87901",
                     "Barycentric Julien Date = 2456789.123457",
                     "Barycentric Velocity Corrrection = -12.345679 km/s", "lib -> p_m"},
                    "p_m",
                    [](const std::string& p) { ku::convert_spec_MELCHIORS(p, "lib", "expected", 0, ext); }},
        CommandCase{"ImgComputeSmile",
                    "_img_compute_smile: [10, 0, 0, 100, 10, 200]",
                    {"Compute smile...", "Smile radius = 505 (centre: x = 505, y = 100)"},
                    nullptr}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// Argument checks: the exact message of the first failing check, "End.", status 1.
struct CheckCase {
    // Test name suffix, distinct per case.
    const char* name;
    const char* yaml;
    // The exact single line printed before "End.". Only the first failing check of a command is
    // reported.
    std::string message;
};

class ArgumentCheck : public ::testing::TestWithParam<CheckCase> {};

// An argument error must print exactly its message and "End.", and stop with status 1 rather than
// the 0 of a successful run.
TEST_P(ArgumentCheck, StopsWithItsMessage) {
    const CheckCase& c = GetParam();
    CommandFixture fixture;
    const Captured run = fixture.run(c.yaml);
    EXPECT_EQ(run.lines, (std::vector<std::string>{c.message, "End."}));
    EXPECT_EQ(run.stop_status, 1);
}

// The messages name commands as the code prints them, which is not always the key written: img_add
// without its underscore, _pro_blur3 as _pro_blur2, _pro_norm2 as _pro_norm, and _pro_telluric2 as
// _pro_telluric3 for the list check. In FitChecksInOrder both wave2 and wave3 are bad, and only
// wave2 is reported. A quoted '2' is rejected as a coefficient, although the shift-wave case
// accepts '1.5'.
INSTANTIATE_TEST_SUITE_P(
    Commands, ArgumentCheck,
    ::testing::Values(
        CheckCase{"NotAList", "_img_add: img_a", "CONFIGURATION ERROR: _img_add parameter is not a list."},
        CheckCase{"CountNameWithoutUnderscore", "_img_add: [img_a, img_b]",
                  "ERROR: Number of parameters in img_add is incorrect."},
        CheckCase{"CountNameOfMerge", "_img_merge: [a, b, c]",
                  "ERROR: Number of parameters in _img_merge is incorrect."},
        CheckCase{"Blur3CountsAsBlur2", "_pro_blur3: [a, 5]",
                  "ERROR: Number of parameters in _pro_blur2 is incorrect."},
        CheckCase{"Blur3ListAsBlur2", "_pro_blur3: 5",
                  "CONFIGURATION ERROR: _pro_blur2 parameter is not a list."},
        CheckCase{"Norm2CountsAsNorm", "_pro_norm2: [a, 1, b]",
                  "ERROR: Number of parameters in _pro_norm is incorrect."},
        CheckCase{"Norm2ListAsNorm", "_pro_norm2: a",
                  "CONFIGURATION ERROR: _pro_norm parameter is not a list."},
        CheckCase{"TelluricManualListName", "_pro_telluric2: a",
                  "CONFIGURATION ERROR: _pro_telluric3 parameter is not a list."},
        CheckCase{"MergeThreshold", "_img_merge: [a, b, high, c]",
                  "ERROR: Threshold parameter is not a number."},
        CheckCase{"FillSecondColumn", "_img_fill: [a, 1, x, c]", "ERROR: X2 parameter is not a number."},
        CheckCase{"MultCoefficient", "_img_mult: [a, '2', c]",
                  "ERROR: coefficient parameter is not a number."},
        CheckCase{"ItemStrWithText", "_img_add_item_str: [img_a, OBSERVER, Smith, out]",
                  "ERROR: coordinate value is not a number."},
        CheckCase{"ShiftTextNotNumber", "_pro_shift_vel: [a, fast, c]",
                  "ERROR: shift value is not a number."},
        CheckCase{"BlurRealWindow", "_pro_blur: [pro_a, 5.0, out]", "ERROR: sigma value is not an integer."},
        CheckCase{"CleanFirstWavelength", "_pro_clean: [a, x, 2, c]",
                  "ERROR: wavelength value is not a number."},
        CheckCase{"Clean2FirstWavelength", "_pro_clean2: [a, x, 2, c]",
                  "ERROR: wvavelength value is not a number."},
        CheckCase{"Clean2SecondWavelength", "_pro_clean2: [a, 1, x, c]",
                  "ERROR: wavelength value is not a number."},
        CheckCase{"FitChecksInOrder", "_pro_fit: [a, 1, x, y, 4, c]", "ERROR: wave2 value is not a number."},
        CheckCase{"Fit3SixthWave", "_pro_fit3: [a, 1, 2, 3, 4, 5, x, c]",
                  "ERROR: wave6 value is not a number."},
        CheckCase{"TelluricSigma", "_pro_telluric2: [t, 1, s, a, b]", "ERROR: sigma value is not a number."},
        CheckCase{"MelchiorsFlag", "_pro_conv_melchiors: [a, b, yes]",
                  "ERROR: telluric value is not a number."},
        CheckCase{"SmileLastPoint", "_img_compute_smile: [1, 2, 3, 4, 5, y]", "ERROR: y3 is not a number."},
        CheckCase{"TelluricCoefficient", "_pro_telluric2: [t, x, 1, a, b]",
                  "ERROR: coefficient value is not a number."},
        CheckCase{"TelluricAutomaticCount", "_pro_telluric: [h2o, star]",
                  "ERROR: Number of parameters in _pro_telluric is incorrect."},
        CheckCase{
            "FileNameNotText", "_img_add: [img_a, 5, out]",
            "CONFIGURATION ERROR: argument 2 of _img_add is not a text (a file name or a header key)."}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// A NaN or infinite value in an input stops the command with the file named and the first such
// pixel (1-based, x = column), before anything is written.
struct NonFiniteCase {
    // Test name suffix, distinct per case.
    const char* name;
    const char* yaml;
    // Expected lines, including the final "End.".
    std::vector<std::string> lines;  // "{path}" stands for the working path
};

class NonFiniteInput : public ::testing::TestWithParam<NonFiniteCase> {};

TEST_P(NonFiniteInput, StopsNamingTheFile) {
    const NonFiniteCase& c = GetParam();
    CommandFixture fixture;
    // A flat profile on the same 6500 A start and 0.5 A step as pro_a, so only the bad sample can
    // make a command stop.
    std::vector<double> profile(200, 1.0);
    // Index 12 is reported as pixel 13, because positions are counted from 1.
    profile[12] = std::nan("");
    ku::save_spec_fits(fixture.path() + "nan_pro.fits", profile,
                       ku::minimal_profile_header(200, 6500.0, 0.5));
    // The NaN is cleared before the infinity is set, so each file has exactly one bad sample.
    // Index 199, the last one, is reported as pixel 200.
    profile[12] = 1.0;
    profile[199] = -INFINITY;
    ku::save_spec_fits(fixture.path() + "inf_pro.fits", profile,
                       ku::minimal_profile_header(200, 6500.0, 0.5));
    // Every pixel is a finite 100 except one.
    ku::Image image(12, 20, 100.0);
    // Index (2, 5), taken as (y, x), is reported as (x, y) = (6, 3): the column index plus one
    // comes first, then the row index plus one.
    image(2, 5) = INFINITY;
    ku::FitsHeader header;
    header.set("EXPTIME", 60.0);
    ku::save_fits_image(fixture.path() + "inf_img", image, header, ".fits");

    const Captured run = fixture.run(c.yaml);
    std::vector<std::string> expected = c.lines;
    // The 6 is the length of "{path}". Only the first occurrence in each line is replaced, which
    // is enough because each message names one file.
    for (std::string& line : expected)
        if (const std::size_t at = line.find("{path}"); at != std::string::npos)
            line.replace(at, 6, fixture.path());
    EXPECT_EQ(run.lines, expected);
    EXPECT_EQ(run.stop_status, 1);
    // The check stops the command before its output is written, so no "out.fits" may appear.
    EXPECT_FALSE(fixture.exists("out"));
}

// In the division and addition cases the bad file is the second operand, so the check covers every
// input, not just the first. In the automatic telluric case it is the profile, with the valid h2o
// model ahead of it.
INSTANTIATE_TEST_SUITE_P(
    Commands, NonFiniteInput,
    ::testing::Values(
        NonFiniteCase{"NanProfile",
                      "_pro_norm: [nan_pro, 6520, 6540, out]",
                      {"Normalize...",
                       "ERROR: File {path}nan_pro.fits holds a NaN or infinite value at pixel 13.", "End."}},
        NonFiniteCase{"InfiniteLastSampleOfTheDivisor",
                      "_pro_div: [pro_a, inf_pro, out]",
                      {"Profile divison...",
                       "ERROR: File {path}inf_pro.fits holds a NaN or infinite value at pixel 200.", "End."}},
        NonFiniteCase{
            "InfinitePixel",
            "_img_mult: [inf_img, 2, out]",
            {"Multiplication...",
             "ERROR: File {path}inf_img.fits holds a NaN or infinite value at pixel (x, y) = (6, 3).",
             "End."}},
        NonFiniteCase{
            "SecondImage",
            "_img_add: [img_a, inf_img, out]",
            {"Addition...",
             "ERROR: File {path}inf_img.fits holds a NaN or infinite value at pixel (x, y) = (6, 3).",
             "End."}},
        NonFiniteCase{"ManualTelluricTransmission",
                      "_pro_telluric2: [nan_pro, 1, 0, star, out]",
                      {"Tellutic removing (manual)...",
                       "ERROR: File {path}nan_pro.fits holds a NaN or infinite value at pixel 13.", "End."}},
        NonFiniteCase{"AutomaticTelluricInput",
                      "_pro_telluric: [h2o, nan_pro, out]",
                      {"Telluric removing (automatic)...",
                       "ERROR: File {path}nan_pro.fits holds a NaN or infinite value at pixel 13.", "End."}}),
    [](const ::testing::TestParamInfo<NonFiniteCase>& info) { return std::string(info.param.name); });

// The command gets the band as 6560, 6520 and the toolkit gets 6520, 6560. Equal lines therefore
// require the command to accept a descending band and compute the same statistics.
TEST(Snr, PrintsSignalNoiseAndRoundedRatio) {
    CommandFixture fixture;
    const Captured run = fixture.run("_pro_snr: [pro_a, 6560, 6520]\n");
    const ku::SignalToNoise snr = ku::pro_snr(fixture.path(), "pro_a", 6520.0, 6560.0, ext);
    char signal[64], noise[64], ratio[64];
    std::snprintf(signal, sizeof signal, "Mean signal : %.4f", snr.signal);
    std::snprintf(noise, sizeof noise, "Noise : %.5f", snr.noise);
    // The ratio is rounded with nearbyint, which under the default rounding mode sends halves to
    // the even neighbour, before printing with no decimals.
    std::snprintf(ratio, sizeof ratio, "Signal to Noise Ratio : %.0f", std::nearbyint(snr.ratio));
    EXPECT_EQ(run.lines, (std::vector<std::string>{"Noise calculation...", signal, noise, ratio, "End."}));
    EXPECT_EQ(run.stop_status, 0);
    // The ramp of pro_a is removable, but the 30 * sin(w / 3) term is not, so the noise must
    // exceed 1.
    EXPECT_GT(snr.noise, 1.0);  // the sine of the fixture is the noise
}

// 6400-6450 A lies wholly below the profile's 6500 A start, so no samples fall in the band.
TEST(Snr, BandOutsideTheProfileStopsEvenInASequence) {
    CommandFixture fixture;
    // Inside a _begin sequence the failing command still stops the whole run with status 1. No
    // later command or "End." is reached on the normal path.
    const Captured run = fixture.run("_begin: 1\n_pro_snr: [pro_a, 6400, 6450]\n");
    EXPECT_EQ(run.lines, (std::vector<std::string>{
                             "Noise calculation...",
                             "ERROR: Enable to compute statistic (check wavelength values).", "End."}));
    EXPECT_EQ(run.stop_status, 1);
}

// The automatic removal reads its model from the program's directory, not the working one, and
// prints the toolkit's measurement lines between its first line and its report.
TEST(TelluricAutomatic, UsesTheProgramsModelAndPrintsTheMeasurement) {
    CommandFixture fixture;
    // The model name h2o exists only under the program directory, so a command looking in the
    // working directory would fail to find it.
    const Captured run = fixture.run("_begin: 1\n_pro_telluric: [h2o, star, star_t]\n_end: 1\n");
    const Captured direct = capture([&] {
        // The direct call gets the model's full path in the program directory, plus the working
        // directory for the star profile and the output.
        ku::pro_telluric2(fixture.path(), fixture.program_path() + "atmo_molecular/h2o.fits", "star",
                          "expected", ext);
    });
    // The toolkit must print exactly four measurement lines. On failure, its whole output is
    // shown.
    ASSERT_EQ(direct.lines.size(), 4u) << direct.output;
    std::vector<std::string> expected = {"Telluric removing (automatic)..."};
    // The toolkit's lines, as printed by the direct call, must appear unchanged between the
    // command's title and its report.
    expected.insert(expected.end(), direct.lines.begin(), direct.lines.end());
    expected.push_back("star -> star_t");
    expected.push_back("End.");
    EXPECT_EQ(run.lines, expected);
    EXPECT_EQ(run.stop_status, 0);
    expect_same_file(fixture.path() + "star_t", fixture.path() + "expected", nullptr, false);
    // After the two runs, the working directory must also hold "@atmo.fits".
    EXPECT_TRUE(fixture.exists("@atmo"));
}

TEST(Sequences, CleaningRunsBeforeNormalisationWhateverTheFileOrder) {
    CommandFixture fixture;
    // The normalisation reads the cleaned file: written first, it would find no input.
    const Captured run = fixture.run(
        "_begin: 1\n_pro_norm: [p_c, 6550, 6560, p_n]\n_pro_clean: [pro_a, 6530, 6540, p_c]\n_end: 1\n");
    // The report order shows the clean running first, even though the YAML lists the normalisation
    // before it.
    EXPECT_EQ(run.lines, (std::vector<std::string>{"Clean profile...", "pro_a -> p_c", "Normalize...",
                                                   "p_c -> p_n", "End."}));
    EXPECT_EQ(run.stop_status, 0);
    // The same two steps are reproduced directly, through an intermediate "c", so the chained
    // output can be compared with the final file.
    ku::pro_clean(fixture.path(), "pro_a", 6530.0, 6540.0, "c", ext);
    ku::pro_norm(fixture.path(), "c", 6550.0, 6560.0, "expected", ext);
    expect_same_file(fixture.path() + "p_n", fixture.path() + "expected", nullptr, false);
}

// Three points symmetric about y = 100 put the centre on that line. Solving (10 - c)^2 + 100^2 =
// c^2 gives c = 505, and the distance from (505, 100) to (0, 100) is 505, the printed radius.
constexpr const char* smile_points = "_img_compute_smile: [10, 0, 0, 100, 10, 200]\n";
const std::string smile_line = "Smile radius = 505 (centre: x = 505, y = 100)";

// Here _end precedes the smile command in the file, yet the smile report still appears, and "End."
// is printed once, after it, with status 0.
TEST(Sequences, SecondGroupCommandEndsOnceAtTheEnd) {
    CommandFixture fixture;
    const Captured run = fixture.run(std::string("_begin: 1\n_end: 1\n") + smile_points);
    EXPECT_EQ(run.lines, (std::vector<std::string>{"Compute smile...", smile_line, "End."}));
    EXPECT_EQ(run.stop_status, 0);
}

TEST(Sequences, FirstGroupCommandEndsTheSequence) {
    CommandFixture fixture;
    // Written last, the multiplication still comes first in the table, and ends the run.
    const Captured run =
        fixture.run(std::string("_begin: 1\n") + smile_points + "_img_mult: [img_a, 2, i_x]\n_end: 1\n");
    // The smile command, written earlier, prints nothing, because the run ends with the
    // multiplication.
    EXPECT_EQ(run.lines, (std::vector<std::string>{"Multiplication...", "img_a * 2 -> i_x", "End."}));
    EXPECT_EQ(run.stop_status, 0);
    EXPECT_TRUE(fixture.exists("i_x"));
}

TEST(Sequences, WithoutEndTheRunGoesOn) {
    CommandFixture fixture;
    // With no _end key the function returns normally: no "End." is printed and no stop status is
    // recorded.
    const Captured run = fixture.run(std::string("_begin: 1\n") + smile_points);
    EXPECT_EQ(run.lines, (std::vector<std::string>{"Compute smile...", smile_line}));
    EXPECT_EQ(run.stop_status, std::nullopt);
}

// The engine itself goes on after the sequence: its processing run reads the parameters, which
// this configuration, written for commands only, lacks (the first one read is xlimit).
TEST(Sequences, WithoutEndTheEngineGoesOnIntoAProcessingRun) {
    CommandFixture fixture;
    // run_main, not run, so that main continues into the processing run after the commands.
    const Captured run = fixture.run_main(std::string("_begin: 1\n") + smile_points);
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{"Compute smile...", smile_line,
                                        "CONFIGURATION ERROR: xlimit parameter is mandatory.", "End."}));
    EXPECT_EQ(run.stop_status, 1);
}

TEST(Sequences, FailureStopsTheSequence) {
    CommandFixture fixture;
    // These points differ from the succeeding smile case only in the second y, which is 0 instead
    // of 100. The command must fail and end the sequence.
    const Captured run =
        fixture.run(std::string("_begin: 1\n_img_compute_smile: [10, 0, 0, 0, 10, 200]\n_end: 1\n"));
    // The message itself is not pinned, only that the command started, the run printed "End."
    // last, and the status is 1.
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.front(), "Compute smile...");
    EXPECT_EQ(run.lines.back(), "End.");
    EXPECT_EQ(run.stop_status, 1);
}

TEST(Sequences, EndAloneAndNoCommand) {
    CommandFixture fixture;
    // _end alone, with no command, still prints "End.".
    EXPECT_EQ(fixture.run("_end: 1\n").lines, std::vector<std::string>{"End."});
    // The same fixture is reused. The configuration is rewritten, so the earlier _end no longer
    // applies, and a file without command keys prints nothing and does not stop.
    const Captured none = fixture.run("site: Hill Station\n");
    EXPECT_TRUE(none.lines.empty());
    EXPECT_EQ(none.stop_status, std::nullopt);
}

}  // namespace
}  // namespace korvane
