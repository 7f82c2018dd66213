// Reading of the processing keys: configuration text in, printed lines, stop status and the
// resulting parameters out.
#include "engine/parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/configuration.h"
#include "engine/entry.h"
#include "engine/run_context.h"
#include "tests/support/capture.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

// The parameters are only inspected by tests whose run passes; stop tests look at run alone.
struct Outcome {
    korvane_test::Captured run;
    RunParameters parameters;
};

// Owns a temporary working directory and a RunContext pointed at it, so that one reader can read
// several configurations in turn. Each read replaces the mode and the configuration but keeps the
// directory and any profile files added to it. NamedProfilesMustExistBeforeTheCrossChecks relies
// on this.
class Reader {
public:
    // The trailing slash is kept because file paths are built by plain concatenation, e.g.
    // working_path + "vega.fits", which is also how the expected "File ... not found." lines are
    // built.
    Reader() { context_.working_path = directory_.path() + "/"; }

    Outcome read(int mode, const std::string& configuration) {
        // The int is cast straight to CalibrationMode, so rows can pass values such as 100 that
        // the table in mode_resolution_test never produces.
        context_.calibration_mode = static_cast<CalibrationMode>(mode);
        context_.configuration = parse_yaml(configuration);
        Outcome outcome;
        // The parameters are assigned inside the captured call, so the printed lines and any stop
        // status of read_run_parameters land in outcome.run.
        outcome.run = korvane_test::capture([&] { outcome.parameters = read_run_parameters(context_); });
        return outcome;
    }

    // An empty profile file of that name in the working directory.
    void add_profile(const std::string& name) { std::ofstream(context_.working_path + name + ".fits") << ""; }
    // Exposed so that tests can build the exact path that appears in a missing-file message.
    const std::string& working_path() const { return context_.working_path; }

private:
    // The directory lives as long as the Reader, so files added between reads stay visible to
    // later reads.
    korvane_test::TempDir directory_;
    RunContext context_;
};

// Complete configurations of the predefined-polynomial mode (internal 1) and of the lamp mode
// (internal 0); each case adds its own keys.
const std::string poly = "xlimit: [100, 1500]\ncalib_coef: [1.0e-5, 0.9, 3800.0]\n";
// A mode-0 configuration with two lamp lines, their pixel positions and a degree-2 fit. Tests
// append their own keys to it.
const std::string lamp =
    "xlimit: [100, 1500]\nwavelength: [6506.53, 6532.88]\nline_pos: [237, 450]\npoly_order: 2\n";
// An extended-source variant with no xlimit and no line_pos.
// ExtendedSourceFixesTheAnglesAndSkipsSkyAndLines shows that both may then be absent.
const std::string lamp_wide = "wide_source: 1\nwavelength: [6506.53, 6532.88]\npoly_order: 2\n";
// The points without xlimit. LaterReadings cuts this text at "poly_order" to drop that key and
// keep the rest.
const std::string lamp_lines = "wavelength: [6506.53, 6532.88]\nline_pos: [237, 450]\npoly_order: 2\n";

// Builds a fresh Reader on each call, so every read gets its own empty working directory.
Outcome read(int mode, const std::string& configuration) { return Reader().read(mode, configuration); }

// An exact match: status 1 and exactly two printed lines, the message and then "End.". Any extra
// line makes the check fail.
void expect_stop(const Outcome& outcome, const std::string& message) {
    EXPECT_EQ(outcome.run.stop_status, 1) << outcome.run.output;
    EXPECT_EQ(outcome.run.lines, (std::vector<std::string>{message, "End."}));
}

// A passing run has no stop status at all (not even 0) and prints nothing.
void expect_passes(const Outcome& outcome) {
    EXPECT_EQ(outcome.run.stop_status, std::nullopt) << outcome.run.output;
    EXPECT_TRUE(outcome.run.lines.empty()) << outcome.run.output;
}

// configuration is a std::string so that rows can concatenate poly, lamp or lamp_lines with their
// own keys. name feeds case_name and must be unique within each instantiation.
struct StopCase {
    const char* name;
    int mode;
    std::string configuration;
    const char* message;
};

class StopsWith : public testing::TestWithParam<StopCase> {};

// Every StopsWith instantiation shares this body, so each row is judged only by expect_stop.
TEST_P(StopsWith, PrintsTheMessageAndEnd) {
    expect_stop(read(GetParam().mode, GetParam().configuration), GetParam().message);
}

// Returns the row's name unchanged, so names must hold only letters, digits and underscores to be
// valid test names.
std::string case_name(const testing::TestParamInfo<StopCase>& info) { return info.param.name; }

// The type check of every row of the reading order, and the extra value checks of some rows.
INSTANTIATE_TEST_SUITE_P(
    TypeChecks, StopsWith,
    testing::Values(
        StopCase{"auto_calib", 1, poly + "auto_calib: 6000",
                 "CONFIGURATION ERROR: auto_calib parameter is not a list."},
        StopCase{"wide_source", 1, poly + "wide_source: 1.0",
                 "CONFIGURATION ERROR: wide_source parameter is not an integer."},
        StopCase{"ratio", 1, poly + "ratio: yes", "CONFIGURATION ERROR: ratio parameter is not an integer."},
        StopCase{"auto_calib_th", 1, poly + "auto_calib_th: low",
                 "CONFIGURATION ERROR: auto_calib_th parameter is not a number."},
        StopCase{"sky", 1, poly + "sky: 120", "CONFIGURATION ERROR: sky parameter is not a list."},
        StopCase{"sky_element", 1, poly + "sky: [30, a, 10, 30]",
                 "CONFIGURATION ERROR: sky parameter do not contain only numbers."},
        StopCase{"sky_negative", 1, poly + "sky: [30, 10, -10, 30]",
                 "CONFIGURATION ERROR: sky parameter contain negative values."},
        StopCase{"bin_size", 1, poly + "bin_size: 12.0",
                 "CONFIGURATION ERROR: bin_size parameter is not an integer."},
        StopCase{"xlimit", 1, "xlimit: 100", "CONFIGURATION ERROR: xlimit parameter is not a list."},
        StopCase{"xlimit_element", 1, "xlimit: [100, end]",
                 "CONFIGURATION ERROR: xlimit parameter do not contain only numbers."},
        StopCase{"xlimit_missing", 1, "calib_coef: [0.9, 3800.0]",
                 "CONFIGURATION ERROR: xlimit parameter is mandatory."},
        StopCase{"wavelength", 0, "xlimit: [100, 1500]\nwavelength: 6563",
                 "CONFIGURATION ERROR: wavelength parameter is not a list."},
        StopCase{"wavelength_element", 0, "xlimit: [100, 1500]\nwavelength: [6563, Ha]",
                 "CONFIGURATION ERROR: wavelength parameter do not contain only numbers."},
        StopCase{"wavelength_missing", 0, "xlimit: [100, 1500]\nline_pos: [237]",
                 "CONFIGURATION ERROR: wavelength parameter is mandatory."},
        StopCase{"line_pos", 0, "xlimit: [100, 1500]\nwavelength: [6563]\nline_pos: 237",
                 "CONFIGURATION ERROR: line_pos parameter is not a list."},
        StopCase{"line_pos_element", 0, "xlimit: [100, 1500]\nwavelength: [6563]\nline_pos: [x]",
                 "CONFIGURATION ERROR: line_pos parameter do not contain only numbers."},
        StopCase{"line_pos_missing", 0, "xlimit: [100, 1500]\nwavelength: [6563]",
                 "CONFIGURATION ERROR: line_pos parameter is mandatory."},
        StopCase{"kernel_size", 1, poly + "kernel_size: 3.0",
                 "CONFIGURATION ERROR: median_size parameter is not an integer."},
        StopCase{"kernel_size_even", 1, poly + "kernel_size: 4",
                 "CONFIGURATION ERROR: median_size parameter is not an odd integer or zero."},
        StopCase{"kernel_size_even_negative", 1, poly + "kernel_size: -4",
                 "CONFIGURATION ERROR: median_size parameter is not an odd integer or zero."},
        StopCase{"sigma_gauss", 1, poly + "sigma_gauss: none",
                 "CONFIGURATION ERROR: sigma_gauss parameter is not a number."},
        StopCase{"sigma_resp", 1, poly + "sigma_resp: '6'",
                 "CONFIGURATION ERROR: sigma_resp parameter is not a number."},
        StopCase{"extract_mode", 1, poly + "extract_mode: 1.0",
                 "CONFIGURATION ERROR: extract_mode parameter is not an integer."},
        StopCase{"instrumental_response", 1, poly + "instrumental_response: 12",
                 "CONFIGURATION ERROR: response_name parameter is not a string."},
        StopCase{"check_mode", 1, poly + "check_mode: 'true'",
                 "CONFIGURATION ERROR: check_mode parameter is not an integer."},
        StopCase{"search_wide", 1, poly + "search_wide: 40.0",
                 "CONFIGURATION ERROR: search_wide parameter is not an integer."},
        StopCase{"clean_wave", 1, poly + "clean_wave: 6563",
                 "CONFIGURATION ERROR: clean_wave parameter is not a list."},
        StopCase{"clean_wide", 1, poly + "clean_wide: 2",
                 "CONFIGURATION ERRROR: clean_wide parameter is not a list."},
        StopCase{"clean_neon", 1, poly + "clean_neon: [2]",
                 "CONFIGURATION ERROR: clean_neon parameter is not a number."},
        StopCase{"batch_name", 1, poly + "batch_name: 2024",
                 "CONFIGURATION ERROR: batch_name parameter is not a string."},
        StopCase{"flat_mode", 1, poly + "flat_mode: none",
                 "CONFIGURATION ERROR: flat_mode parameter is not an integer."},
        StopCase{"smile_radius", 1, poly + "smile_radius: big",
                 "CONFIGURATION ERROR: smile_radius parameter is not a number."},
        StopCase{"posy", 1, poly + "posy: 376.0", "CONFIGURATION ERROR: posy parameter is not an integer."},
        StopCase{"posy_exclude", 1, poly + "posy_exclude: 300",
                 "CONFIGURATION ERROR: posy_exclude is not a list."},
        StopCase{"posy_exclude_element", 1, poly + "posy_exclude: [300, top]",
                 "CONFIGURATION ERROR: posy_exclude do not contain only numbers."},
        StopCase{"tilt", 1, poly + "tilt: flat", "CONFIGURATION ERROR: tilt parameter is not a number."},
        StopCase{"slant", 1, poly + "slant: [0.5]", "CONFIGURATION ERROR: slant parameter is not a number."},
        StopCase{"longitude_integer", 1, poly + "longitude: 7",
                 "CONFIGURATION ERROR: longitude parameter is not a float."},
        StopCase{"latitude_integer", 1, poly + "latitude: 45",
                 "CONFIGURATION ERROR: latitude parameter is not a float."},
        StopCase{"altitude", 1, poly + "altitude: high",
                 "CONFIGURATION ERROR: altitude parameter is not a number."},
        StopCase{"site", 1, poly + "site: 7", "CONFIGURATION ERROR: site parameter is not a str."},
        StopCase{"inst", 1, poly + "inst: 200", "CONFIGURATION ERROR: instrument parameter is not a string."},
        StopCase{"observer", 1, poly + "observer: [a, b]",
                 "CONFIGURATION ERROR: observer parameter is not a string."},
        StopCase{"spectral_shift_wave", 1, poly + "spectral_shift_wave: a",
                 "CONFIGURATION ERROR: spectral_shift_wave parameter is not a number."},
        StopCase{"spectral_shift_vel", 1, poly + "spectral_shift_vel: a",
                 "CONFIGURATION ERROR: spectral_shift_vel parameter is not a number."},
        StopCase{"hot_pixels", 1, poly + "hot_pixels: 500.0",
                 "CONFIGURATION ERROR: hot_pixels parameter is not an int."},
        StopCase{"hot_pixels2", 1, poly + "hot_pixels2: 500.0",
                 "CONFIGURATION ERROR: hot_pixels2 parameter is not an int."},
        StopCase{"cosmic_th", 1, poly + "cosmic_th: 2.5",
                 "CONFIGURATION ERROR: cosmic_th parameter is not an int."},
        StopCase{"calib_coef", 1, "xlimit: [100, 1500]\ncalib_coef: 3800",
                 "CONFIGURATION ERROR: calib_coef parameter is not a list."},
        StopCase{"calib_coef_element", 4,
                 "xlimit: [100, 1500]\nwavelength: [6563]\nline_pos: [3]\ncalib_coef: [0.9, x]",
                 "CONFIGURATION ERROR: calib_coef parameter do not contain only numbers."},
        StopCase{"calib_coef_missing", 2, "xlimit: [100, 1500]\nwavelength: [6563]\nline_pos: [3]",
                 "ERROR: calib_coef not present in configuration file."},
        StopCase{"poly_order", 3, "xlimit: [100, 1500]\nwavelength: [6563]\nline_pos: [3]\npoly_order: 2.0",
                 "CONFIGURATION ERROR: poly_order parameter is not an integer."},
        StopCase{"poly_order_missing", 0, "xlimit: [100, 1500]\nwavelength: [6563]\nline_pos: [3]",
                 "CONFIGURATION ERROR: poly_order parameter is mandatory."},
        StopCase{"sky_mode", 1, poly + "sky_mode: fit",
                 "CONFIGURATION ERROR: sky_mode parameter is not an integer."},
        StopCase{"sky_remove", 1, poly + "sky_remove: no",
                 "CONFIGURATION ERROR: sky_remove parameter is not an integer."},
        StopCase{"power_res", 1, poly + "power_res: max",
                 "CONFIGURATION ERROR: power_res parameter is not a number."},
        StopCase{"norm_wave", 1, poly + "norm_wave: 6600",
                 "CONFIGURATION ERROR: norm_wave parameter is not a list."},
        StopCase{"norm_wave_element", 1, poly + "norm_wave: [6600, b]",
                 "CONFIGURATION ERROR: norm_wave parameter do not contain only numbers."},
        StopCase{"crop_wave", 1, poly + "crop_wave: 6600",
                 "CONFIGURATION ERROR: crop_wave parameter is not a list."},
        StopCase{"crop_wave_element", 1, poly + "crop_wave: [6600, b]",
                 "CONFIGURATION ERROR: crop_wave parameter do not contain only numbers."},
        StopCase{"compute_wave", 1, poly + "compute_wave: 6600",
                 "CONFIGURATION ERROR: compute_wave parameter is not a list."},
        StopCase{"compute_wave_element", 1, poly + "compute_wave: [6600, b]",
                 "CONFIGURATION ERROR: compute_wave parameter do not contain only numbers."},
        StopCase{"exclude_zones", 1, poly + "exclude_zones: '(5860, 5975)'",
                 "CONFIGURATION ERROR: exclude_zones parameter is not a list."},
        StopCase{"bin_factor", 1, poly + "bin_factor: two",
                 "CONFIGURATION ERROR: bin_factor parameter is not a number."},
        StopCase{"ref_profile_name", 1, poly + "ref_profile_name: 42",
                 "CONFIGURATION ERROR: ref_profile_name parameter is not a string."},
        StopCase{"response_blur", 1, poly + "ref_profile_name: vega\nresponse_blur: wide",
                 "CONFIGURATION ERROR: calib_response parameter is not a number."},
        StopCase{"response_blur_missing", 1, poly + "ref_profile_name: vega",
                 "CONFIGURATION ERROR: response_blur parameter is mandatory."},
        StopCase{"planck", 1, poly + "planck: hot", "CONFIGURATION ERROR: planck parameter is not a number."},
        StopCase{"expand", 1, poly + "expand: tall",
                 "CONFIGURATION ERROR: expand parameter is not a number."},
        StopCase{"shift_posx", 1, poly + "shift_posx: left",
                 "CONFIGURATION ERROR: shift_posx is not a number."},
        StopCase{"corr_atmo", 1, poly + "corr_atmo: clear",
                 "CONFIGURATION ERROR: corr_atmo parameter is not a number."},
        StopCase{"corr_atmo2", 1, poly + "corr_atmo2: 0.1",
                 "CONFIGURATION ERROR: corr_atmo2 parameter is not a list."},
        StopCase{"atmo_blur", 1, poly + "atmo_blur: a",
                 "CONFIGURATION ERROR: atmo_blur parameter is not a number."},
        StopCase{"simbad", 1, poly + "simbad: yes", "CONFIGURATION ERROR: simbad parameter is not a number."},
        StopCase{"corr_topo", 1, poly + "corr_topo: a",
                 "CONFIGURATION ERROR: corr_topo parameter is not a number."},
        StopCase{"corr_bary", 1, poly + "corr_bary: a",
                 "CONFIGURATION ERROR: corr_bary parameter is not a number."},
        StopCase{"near_star", 1, poly + "near_star: 1234",
                 "CONFIGURATION ERROR: near_star parameter is not a string."},
        StopCase{"snr", 1, poly + "snr: 6600", "CONFIGURATION ERROR: snr parameter is not a list."},
        StopCase{"seq_mode", 1, poly + "seq_mode: all",
                 "CONFIGURATION ERROR: seq_mode parameter is not an integer."},
        StopCase{"calib_file", 1, poly + "calib_file: 7",
                 "CONFIGURATION ERROR: calib_file parameter is not a string."}),
    case_name);

// Modes -4 and -1 read wavelength, line_pos and poly_order a second time, all mandatory; mode -7 a
// third poly_order.
INSTANTIATE_TEST_SUITE_P(
    LaterReadings, StopsWith,
    testing::Values(StopCase{"points_wavelength_missing", -4, "line_pos: [237, 450]\npoly_order: 1",
                             "CONFIGURATION ERROR: wavelength parameter is mandatory."},
                    StopCase{"points_line_pos_first", -4, "wavelength: [6506.53, 6532.88]\npoly_order: 1",
                             "CONFIGURATION ERROR: line_pos parameter is mandatory."},
                    StopCase{"points_poly_order_missing", -4,
                             lamp_lines.substr(0, lamp_lines.find("poly_order")),
                             "CONFIGURATION ERROR: poly_order parameter is mandatory."},
                    StopCase{"star_line_pos_missing", -1,
                             "xlimit: [100, 1500]\nwavelength: [6563]\npoly_order: 1",
                             "CONFIGURATION ERROR: line_pos parameter is mandatory."},
                    StopCase{"star_wavelength_type", -1,
                             "xlimit: [100, 1500]\nwavelength: 6563\nline_pos: [3]\npoly_order: 1",
                             "CONFIGURATION ERROR: wavelength parameter is not a list."},
                    StopCase{"star_wide_line_pos_element", -1,
                             "wide_source: 1\nwavelength: [6563]\nline_pos: [a]\npoly_order: 1",
                             "CONFIGURATION ERROR: POSLINE0 parameter do not contain only numbers."},
                    StopCase{"hot_star_poly_order", -7,
                             "xlimit: [100, 1500]\ncalib_file: ref\ncrop_wave: [6400, 6800]\npoly_order: 2.0",
                             "CONFIGURATION ERROR: poly_order parameter is not an integer."},
                    StopCase{"cold_star_wide_needs_line_pos", -6,
                             "wide_source: 1\nwavelength: [6563, 6678]\ncalib_file: ref\ncrop_wave: [6400, "
                             "6800]\ncompute_wave: [6450, 6750]",
                             "CONFIGURATION ERROR: line_pos parameter is mandatory."}),
    case_name);

// The cross-checks, each alone, in the order they are made.
INSTANTIATE_TEST_SUITE_P(
    CrossChecks, StopsWith,
    testing::Values(
        StopCase{"xlimit_length", 1, "xlimit: [100]\ncalib_coef: [0.9, 3800.0]",
                 "CONFIGURATION ERROR: xlimit parameter is incorrect."},
        StopCase{"sky_empty", 1, poly + "sky: []", "CONFIGURATION ERROR: sky parameter is incorrect."},
        StopCase{"sky_two", 1, poly + "sky: [30, 10]", "CONFIGURATION ERROR: sky parameter is incorrect."},
        StopCase{"sky_order", 1, poly + "sky: [30, 180, 30, 180]",
                 "CONFIGURATION ERROR: sky parameter is incorrec (order of the value)."},
        StopCase{"sky_order_upper", 1, poly + "sky: [180, 30, 30, 30]",
                 "CONFIGURATION ERROR: sky parameter is incorrec (order of the value)."},
        StopCase{"posy_exclude_length", 1, poly + "posy_exclude: [300]",
                 "CONFIGURATION ERROR: exclude_posy parameter is incorrect."},
        StopCase{"posy_exclude_order", 1, poly + "posy_exclude: [400, 300]",
                 "CONFIGURATION ERROR: exclude_posy parameter is incorrect (order of the value)."},
        StopCase{"xlimit_order", 1, "xlimit: [1500, 1500]\ncalib_coef: [0.9, 3800.0]",
                 "CONFIGURATION ERROR: xlimit parameter is incorrect."},
        StopCase{"norm_wave_order", 1, poly + "norm_wave: [6640, 6620]",
                 "CONFIGURATION ERROR: norm_wave parameter is incorrect (invert values)."},
        StopCase{"crop_wave_order", 1, poly + "crop_wave: [6700, 6700]",
                 "CONFIGURATION ERROR: crop_wave parameter is incorrect (invert values)."},
        StopCase{"norm_outside_crop", 1, poly + "norm_wave: [6600, 6620]\ncrop_wave: [6640, 6700]",
                 "CONFIGURATION ERROR: norm parameter is incorrect relative to crop_wave parameter values."},
        StopCase{"norm_above_crop", 1, poly + "norm_wave: [6600, 6720]\ncrop_wave: [6500, 6700]",
                 "CONFIGURATION ERROR: norm parameter is incorrect relative to crop_wave parameter values."},
        StopCase{"clean_wave_alone", 1, poly + "clean_wave: [6563]",
                 "CONFIGURATION ERROR: clean_wide parameter is mandatory."},
        StopCase{"clean_wide_alone", 1, poly + "clean_wide: [4]",
                 "CONFIGURATION ERROR: clean_wave parameter is mandatory."},
        StopCase{"clean_sizes", 1, poly + "clean_wave: [6563, 6678]\nclean_wide: [4]",
                 "CONFIGURATION ERROR: size of clean_wave and clean_wide parameters are not the same."},
        StopCase{"lamp_points_auto_calib", -2,
                 "posy: 300\nauto_calib: [6000, 7000]\nline_pos: [237]\npoly_order: 1",
                 "ERROR: Mode -2 is incompatible with auto calib option."},
        StopCase{"lamp_points_sizes", -2,
                 "posy: 300\nwavelength: [6506.53, 6532.88]\nline_pos: [237]\npoly_order: 1",
                 "ERROR: Incoherent size of wavelength and pos_line parameters."},
        StopCase{"corr_atmo2_length", 1, poly + "corr_atmo2: [0.1]",
                 "CONFIGURATION ERROR: corr_atmo2 parameter is incorrect."},
        StopCase{"emission_without_slant", 5, poly + "line_pos: [237]\nwavelength: [6563]",
                 "CONFIGURATION ERROR: slant parameter is mandatory."},
        StopCase{"extract_mode_range", 1, poly + "extract_mode: 3",
                 "CONFIGURATION ERROR: extract_mode parameter not equal to 0, 1 or 2."},
        StopCase{"mode_below_range", -8, poly + "wavelength: [6563]\nline_pos: [237]",
                 "CONFIGURATION ERROR: check calib_mode value."},
        StopCase{"check_mode_range", 1, poly + "check_mode: 2",
                 "CONFIGURATION ERROR: check_mode parameter not equal to 0 or 1."},
        StopCase{"sky_mode_range", 1, poly + "sky_mode: -1",
                 "CONFIGURATION ERROR: sky_mode parameter not equal to 0 or 1."},
        StopCase{"sky_remove_range", 1, poly + "sky_remove: 2",
                 "CONFIGURATION ERROR: sky_remove parameter not equal to 0 or 1."},
        StopCase{"calib_file_missing", -7, "xlimit: [100, 1500]\ncrop_wave: [6400, 6800]",
                 "CONFIGURATION ERROR: calib_file parameter is mandatory."},
        StopCase{"crop_wave_missing", -6,
                 lamp_lines + "xlimit: [100, 1500]\ncalib_file: ref\ncompute_wave: [6450, 6750]",
                 "CONFIGURATION ERROR: crop_wave parameter is mandatory."},
        StopCase{"compute_wave_missing", -6,
                 lamp_lines + "xlimit: [100, 1500]\ncalib_file: ref\ncrop_wave: [6400, 6800]",
                 "CONFIGURATION ERROR: compute_wave parameter is mandatory."}),
    case_name);

// The first failing check wins, in the order of the reading table and then of the cross-checks.
INSTANTIATE_TEST_SUITE_P(
    FirstFailure, StopsWith,
    testing::Values(
        StopCase{"no_calib_mode_no_xlimit", 100, "", "CONFIGURATION ERROR: xlimit parameter is mandatory."},
        StopCase{"no_calib_mode", 100, lamp, "CONFIGURATION ERROR: check calib_mode value."},
        StopCase{"type_before_cross_check", 1, poly + "extract_mode: 7\ncalib_file: 7",
                 "CONFIGURATION ERROR: calib_file parameter is not a string."},
        StopCase{"cross_checks_in_order", 1, poly + "check_mode: 3\nextract_mode: 7",
                 "CONFIGURATION ERROR: extract_mode parameter not equal to 0, 1 or 2."},
        StopCase{"lamp_points_posy_after_posy_exclude", -2, "wavelength: [6563]\nline_pos: [3]\ntilt: steep",
                 "CONFIGURATION ERROR: posy parameter is mandatory if calib_mode = -2."},
        StopCase{"lamp_points_negative_posy", -2, "posy: -300\nwavelength: [6563]\nline_pos: [3]",
                 "CONFIGURATION ERROR: posy parameter is mandatory if calib_mode = -2."},
        StopCase{"lamp_points_posy_exclude_type_first", -2,
                 "posy_exclude: 3\nwavelength: [6563]\nline_pos: [3]",
                 "CONFIGURATION ERROR: posy_exclude is not a list."}),
    case_name);

// Angles of a quarter turn or more and a negative smoothing (outside mode -6, where it smooths the
// reference spectrum) mean nothing: each names its key.
INSTANTIATE_TEST_SUITE_P(
    ExtremeValues, StopsWith,
    testing::Values(
        StopCase{"slant_90", 1, poly + "slant: 90",
                 "CONFIGURATION ERROR: slant parameter must lie strictly between -90 and 90 degrees."},
        StopCase{"tilt_minus_90", 1, poly + "tilt: -90.0",
                 "CONFIGURATION ERROR: tilt parameter must lie strictly between -90 and 90 degrees."},
        StopCase{"sigma_gauss_negative", 1, poly + "sigma_gauss: -1",
                 "CONFIGURATION ERROR: sigma_gauss parameter is negative (0 for no smoothing)."}),
    case_name);

// Cases with no message of their own: a clear configuration error, "End.", status 1.
INSTANTIATE_TEST_SUITE_P(
    UndefinedValues, StopsWith,
    testing::Values(
        StopCase{"pair_too_short", 1, poly + "norm_wave: [6600]",
                 "CONFIGURATION ERROR: norm_wave parameter is incorrect (two values needed)."},
        StopCase{"auto_calib_too_short", 0, lamp + "auto_calib: []",
                 "CONFIGURATION ERROR: auto_calib parameter is incorrect (two values needed)."},
        StopCase{"auto_calib_element", 0, lamp + "auto_calib: [6000, max]",
                 "CONFIGURATION ERROR: auto_calib parameter do not contain only numbers."},
        StopCase{"snr_too_short", 1, poly + "snr: [6600]",
                 "CONFIGURATION ERROR: snr parameter is incorrect (two values needed)."},
        StopCase{"calib_coef_single", 1, "xlimit: [100, 1500]\ncalib_coef: [3800.0]",
                 "CONFIGURATION ERROR: calib_coef parameter is incorrect (at least two coefficients)."},
        StopCase{"poly_order_negative", 0,
                 "xlimit: [100, 1500]\nwavelength: [6563]\nline_pos: [3]\npoly_order: -1",
                 "CONFIGURATION ERROR: poly_order parameter is negative."},
        StopCase{"poly_order_beyond_int", 0,
                 "xlimit: [100, 1500]\nwavelength: [6563]\nline_pos: [3]\npoly_order: 4294967298",
                 "CONFIGURATION ERROR: poly_order parameter is too large."},
        StopCase{"clean_wave_element", 1, poly + "clean_wave: [Ha]",
                 "CONFIGURATION ERROR: clean_wave parameter do not contain only numbers."},
        StopCase{"corr_atmo2_element", 1, poly + "corr_atmo2: [0.1, zenith]",
                 "CONFIGURATION ERROR: corr_atmo2 parameter do not contain only numbers."},
        StopCase{"exclude_zones_odd", 1, poly + "exclude_zones: [(5860, 5975), (6520]",
                 "CONFIGURATION ERROR: exclude_zones parameter has an odd number of values."},
        StopCase{"exclude_zones_text", 1, poly + "exclude_zones: [(5860, red)]",
                 "CONFIGURATION ERROR: exclude_zones parameter do not contain only numbers."},
        StopCase{"exclude_zones_nested", 1, poly + "exclude_zones: [[5860, 5975]]",
                 "CONFIGURATION ERROR: exclude_zones parameter do not contain only numbers."},
        StopCase{"bin_factor_fraction", 1, poly + "bin_factor: 2.5",
                 "CONFIGURATION ERROR: bin_factor parameter is not a whole number of at least 1."},
        StopCase{"bin_factor_zero", 1, poly + "bin_factor: 0",
                 "CONFIGURATION ERROR: bin_factor parameter is not a whole number of at least 1."},
        StopCase{"response_blur_fraction", 1, poly + "ref_profile_name: vega\nresponse_blur: 30.5",
                 "CONFIGURATION ERROR: response_blur parameter is not a whole number of at least 1."},
        StopCase{"planck_zero", 1, poly + "planck: 0", "CONFIGURATION ERROR: planck parameter is zero."},
        StopCase{"shift_posx_without_line_pos", 0,
                 "xlimit: [100, 1500]\nauto_calib: [6000, 7000]\npoly_order: 2\nshift_posx: -10",
                 "CONFIGURATION ERROR: shift_posx parameter needs the line_pos parameter."}),
    case_name);

// With only xlimit and calib_coef given in mode 1, every other field takes the default checked
// below.
TEST(RunParameters, DefaultsOfAPredefinedPolynomialRun) {
    const Outcome outcome = read(1, poly);
    expect_passes(outcome);
    const RunParameters& p = outcome.parameters;
    // A one-element sky list; LampRunMeasuresEverythingAndKeepsItsPoints notes that one element
    // means computed on the first target.
    EXPECT_EQ(p.sky, std::vector<double>{0.0});
    EXPECT_EQ(p.bin_size, -1);
    // With posy absent, the trace row is computed and no search centre is used; TraceRowFromPosy
    // covers the posy values.
    EXPECT_TRUE(p.trace_row_computed);
    EXPECT_FALSE(p.trace_search_centre);
    // Tilt is measured unless given or wide_source is 1. Slant stays fixed at 0 in this mode.
    EXPECT_TRUE(p.tilt_computed);
    EXPECT_FALSE(p.slant_computed);  // mode 1 never measures the slant
    EXPECT_EQ(p.slant_angle, 0.0);
    // The degree is 2, matching the three coefficients of poly.
    EXPECT_EQ(p.polynomial_degree, 2);
    // The coefficients are kept in the order written.
    EXPECT_EQ(p.calib_coef, (std::vector<double>{1.0e-5, 0.9, 3800.0}));
    // A power_res of 0.0 here contrasts with LampRunMeasuresEverythingAndKeepsItsPoints, where the
    // same 0 value goes with the measured case.
    EXPECT_EQ(p.power_res, 0.0);
    // The sampling factor, camera gain and readout noise hold these values even though no key sets
    // them.
    EXPECT_EQ(p.sampling_factor, 2.0);
    EXPECT_EQ(p.detector_gain, 1.0);
    EXPECT_EQ(p.readout_noise, 5.0);
    EXPECT_EQ(p.search_wide, 40);
    EXPECT_EQ(p.sigma_resp, 6.0);
    EXPECT_EQ(p.cosmic_th, 25);
    // The batch name defaults to "object" and the instrumental response to the empty string, so no
    // profile file is looked for.
    EXPECT_EQ(p.batch_name, "object");
    EXPECT_EQ(p.sky_remove, 1);
    EXPECT_EQ(p.instrumental_response, "");
    // Mode 1 reads no line positions, so has_line_pos is false and wavelength stays empty.
    EXPECT_FALSE(p.has_line_pos);
    EXPECT_TRUE(p.wavelength.empty());
    // xlimit is a ValuePair taken in order from the list [100, 1500].
    EXPECT_EQ(p.xlimit, (ValuePair{100.0, 1500.0}));
    // No radial velocity correction, normalisation band or catalogue query is asked for by
    // default.
    EXPECT_FALSE(p.radial_velocity_correction);
    EXPECT_FALSE(p.norm_wave);
    EXPECT_FALSE(p.simbad_query);
    // Without an exclude_zones key, these five built-in bands are used, each ordered low to high.
    const std::vector<ValuePair> built_in{
        {5860, 5975}, {6520, 6620}, {6840, 7040}, {7140, 7370}, {7570, 7710}};
    EXPECT_EQ(p.exclude_zones, built_in);
}

// Mode 0 with lamp plus optional sky, posy_exclude and corr_atmo2 lists of the lengths they allow
// (1, 2 and 2).
TEST(RunParameters, LampRunMeasuresEverythingAndKeepsItsPoints) {
    const Outcome outcome = read(0, lamp + "sky: [120]\nposy_exclude: [300, 450]\ncorr_atmo2: [0.1, 35.0]");
    expect_passes(outcome);
    const RunParameters& p = outcome.parameters;
    // Both angles are measured when neither tilt nor slant is given and the source is not
    // extended.
    EXPECT_TRUE(p.slant_computed);
    EXPECT_TRUE(p.tilt_computed);
    EXPECT_FALSE(p.power_res);  // measured
    EXPECT_EQ(p.polynomial_degree, 2);
    // The lamp points are kept as read: two positions paired with two wavelengths.
    EXPECT_TRUE(p.has_line_pos);
    EXPECT_EQ(p.line_pos, (std::vector<double>{237, 450}));
    EXPECT_EQ(p.wavelength, (std::vector<double>{6506.53, 6532.88}));
    EXPECT_EQ(p.sky, std::vector<double>{120.0});  // one element: computed on the first target
    // posy_exclude and corr_atmo2 each hold exactly two ordered values; one value stops in
    // CrossChecks.
    EXPECT_EQ(p.posy_exclude, (ValuePair{300, 450}));
    EXPECT_EQ(p.corr_atmo2, (ValuePair{0.1, 35.0}));
}

// sky_remove: yes stops a mode-1 run with a type error, and line_pos: none is not a list. With
// wide_source 1 the run still passes, so neither key is used.
TEST(RunParameters, ExtendedSourceFixesTheAnglesAndSkipsSkyAndLines) {
    const Outcome outcome = read(0, lamp_wide + "sky_remove: yes\nline_pos: none");
    expect_passes(outcome);
    const RunParameters& p = outcome.parameters;
    EXPECT_FALSE(p.tilt_computed);
    EXPECT_FALSE(p.slant_computed);
    // The tilt is fixed at zero rather than measured.
    EXPECT_EQ(p.tilt_angle, 0.0);
    // sky_remove ends at 0 whatever was written.
    EXPECT_EQ(p.sky_remove, 0);
    EXPECT_FALSE(p.has_line_pos);
    // xlimit is an unset optional here, because lamp_wide gives none and no mandatory-key stop
    // occurs.
    EXPECT_FALSE(p.xlimit);
}

// Given angles are used as they are and are not measured again. slant -1 is read as the real -1.0.
TEST(RunParameters, GivenAnglesAreFixed) {
    const RunParameters p = read(0, lamp + "tilt: 0.5\nslant: -1\nwide_source: 0").parameters;
    EXPECT_FALSE(p.tilt_computed);
    EXPECT_EQ(p.tilt_angle, 0.5);
    EXPECT_FALSE(p.slant_computed);
    EXPECT_EQ(p.slant_angle, -1.0);
}

// The sign of posy selects the case: 0 gives a fixed row 0, a positive value a fixed row, and a
// negative value a computed row searched around its absolute value.
TEST(RunParameters, TraceRowFromPosy) {
    const RunParameters zero = read(1, poly + "posy: 0").parameters;
    EXPECT_FALSE(zero.trace_row_computed);
    EXPECT_EQ(zero.trace_row, 0);
    // posy -376 sets the search centre to 376 and leaves trace_row at 0 until it is computed.
    const RunParameters around = read(1, poly + "posy: -376").parameters;
    EXPECT_TRUE(around.trace_row_computed);
    EXPECT_EQ(around.trace_search_centre, 376);
    EXPECT_EQ(around.trace_row, 0);
    const RunParameters fixed = read(1, poly + "posy: 400").parameters;
    EXPECT_FALSE(fixed.trace_row_computed);
    EXPECT_EQ(fixed.trace_row, 400);
}

// Values at the edge that are still accepted: an odd negative kernel_size (-4 is refused), a
// longitude written as a real (7 is refused as an integer), check_mode true read as 1, and
// bin_factor 3.0 read as the whole number 3.
TEST(RunParameters, EdgeValuesThatPass) {
    const Outcome outcome = read(
        1,
        poly +
            "kernel_size: -3\nlongitude: 7.0\nlatitude: 45.5\ncheck_mode: true\nsimbad: 1\nbin_factor: 3.0");
    expect_passes(outcome);
    EXPECT_EQ(outcome.parameters.kernel_size, -3);
    EXPECT_EQ(outcome.parameters.longitude, 7.0);
    EXPECT_EQ(outcome.parameters.check_mode, 1);
    EXPECT_TRUE(outcome.parameters.simbad_query);
    EXPECT_EQ(outcome.parameters.bin_factor, 3);
    // Only simbad 1 turns the query on; 2 is accepted but leaves it off.
    EXPECT_FALSE(read(1, poly + "simbad: 2").parameters.simbad_query);
}

// Either corr_topo or corr_bary turns the correction on and sets the velocity.
TEST(RunParameters, RadialVelocityFromCorrTopoOrCorrBary) {
    const RunParameters topo = read(1, poly + "corr_topo: -12.5").parameters;
    EXPECT_TRUE(topo.radial_velocity_correction);
    EXPECT_EQ(topo.radial_velocity, -12.5);
    // corr_bary wins whatever the order in the file.
    EXPECT_EQ(read(1, poly + "corr_topo: -12.5\ncorr_bary: 3").parameters.radial_velocity, 3.0);
    EXPECT_EQ(read(1, poly + "corr_bary: 3\ncorr_topo: -12.5").parameters.radial_velocity, 3.0);
}

// The shift is added to each line position: 237 - 10 = 227 and 450 - 10 = 440. shift_posx keeps
// the shift itself.
TEST(RunParameters, ShiftPosxIsAddedOnce) {
    const Outcome outcome = read(0, lamp + "shift_posx: -10");
    expect_passes(outcome);
    EXPECT_EQ(outcome.parameters.line_pos, (std::vector<double>{227, 440}));
    EXPECT_EQ(outcome.parameters.shift_posx, -10.0);
    // The second reading of mode -1 replaces the list, and the shift is still added once.
    EXPECT_EQ(read(-1, lamp + "shift_posx: -10").parameters.line_pos, (std::vector<double>{227, 440}));
    // Mode 1 reads no line positions, so the shift has nothing to act on and is no error.
    expect_passes(read(1, poly + "shift_posx: -10"));
}

// Each call needs no line positions. Mode -5 needs only xlimit, and auto_calib spares mode 0 the
// wavelength and line_pos keys.
TEST(RunParameters, LinePositionsOptionalWhereExcused) {
    expect_passes(read(-5, "xlimit: [100, 1500]"));
    expect_passes(read(0, "xlimit: [100, 1500]\nauto_calib: [6000, 7000]\npoly_order: 2"));
    // The extended cold-star run with auto_calib also passes without line_pos, and its slant is
    // not measured.
    const Outcome cold_wide = read(-6,
                                   "wide_source: 1\nauto_calib: [6400, 6800]\ncalib_file: ref\n"
                                   "crop_wave: [6400, 6800]\ncompute_wave: [6450, 6750]");
    expect_passes(cold_wide);
    EXPECT_FALSE(cold_wide.parameters.has_line_pos);
    EXPECT_FALSE(cold_wide.parameters.slant_computed);
    // Mode 1 does not read line_pos at all.
    expect_passes(read(1, poly + "line_pos: none"));
}

// The cold-star mode -6 needs xlimit, calib_file, crop_wave and compute_wave besides its lines.
// Without norm_wave or poly_order it falls back to the band 6620 to 6640 and degree 2.
TEST(RunParameters, StarModesDefaultTheirDegreeAndNormalisationBand) {
    const Outcome cold = read(-6,
                              "xlimit: [100, 1500]\nwavelength: [6563, 6678]\nline_pos: [237, 450]\n"
                              "calib_file: ref\ncrop_wave: [6400, 6800]\ncompute_wave: [6450, 6750]");
    expect_passes(cold);
    EXPECT_EQ(cold.parameters.norm_wave, (ValuePair{6620, 6640}));
    EXPECT_EQ(cold.parameters.polynomial_degree, 2);
    EXPECT_FALSE(cold.parameters.slant_computed);

    // In the hot-star mode -7, a given norm_wave is kept, the degree also defaults to 2, and
    // poly_order 3 replaces that default.
    const Outcome hot =
        read(-7, "xlimit: [100, 1500]\ncalib_file: ref\ncrop_wave: [6400, 6800]\nnorm_wave: [6500, 6520]");
    expect_passes(hot);
    EXPECT_EQ(hot.parameters.norm_wave, (ValuePair{6500, 6520}));
    EXPECT_EQ(hot.parameters.polynomial_degree, 2);

    EXPECT_EQ(read(-7, "xlimit: [100, 1500]\ncalib_file: ref\ncrop_wave: [6400, 6800]\npoly_order: 3")
                  .parameters.polynomial_degree,
              3);
}

// The flow form writes pairs in brackets. The block form splits each pair into quoted "(a" and
// "b)" items, yet both give the same ordered bands.
TEST(RunParameters, ExcludeZonesFlowAndBlockFormsGiveTheSameBands) {
    const std::vector<ValuePair> bands{{5860, 5975}, {6520, 6620}};
    EXPECT_EQ(read(1, poly + "exclude_zones: [(5860, 5975), (6520, 6620)]").parameters.exclude_zones, bands);
    EXPECT_EQ(read(1, poly + "exclude_zones:\n  - \"(5860\"\n  - \"5975)\"\n  - \"(6520\"\n  - \"6620)\"")
                  .parameters.exclude_zones,
              bands);
    // Each pair is ordered; plain numbers are taken as they are.
    EXPECT_EQ(read(1, poly + "exclude_zones: [(5975, 5860), 6620, 6520.0]").parameters.exclude_zones, bands);
}

// Mode -4 reads no image key: the faulty sky and bin_size are never looked at, and the run ends
// with its fitted polynomial (status 0).
TEST(RunParameters, PointsModeSkipsTheImageKeys) {
    // Three points with degree 2 are enough for the fit this mode ends with.
    const Outcome outcome = read(-4,
                                 "wavelength: [6506.53, 6532.88, 6598.95]\nline_pos: [237, 450, 633]\n"
                                 "poly_order: 2\nsky: top\nbin_size: wide");
    EXPECT_EQ(outcome.run.stop_status, 0) << outcome.run.output;
    // The size check guards lines[1]. The first printed line comes before "Polynomial fit", and
    // "End." is always last.
    ASSERT_GE(outcome.run.lines.size(), 2u);
    EXPECT_EQ(outcome.run.lines[1], "Polynomial fit");
    EXPECT_EQ(outcome.run.lines.back(), "End.");
}

// One reader is reused, so files added later are seen by later reads in the same directory.
TEST(RunParameters, NamedProfilesMustExistBeforeTheCrossChecks) {
    Reader reader;
    // extract_mode 9 would fail a cross-check, but the missing rep_vega.fits stops the run first.
    expect_stop(reader.read(1, poly + "instrumental_response: rep_vega\nextract_mode: 9"),
                "ERROR: File " + reader.working_path() + "rep_vega.fits not found.");
    // ref_profile_name is checked the same way, with its own file name.
    expect_stop(reader.read(1, poly + "ref_profile_name: vega\nresponse_blur: 30"),
                "ERROR: File " + reader.working_path() + "vega.fits not found.");
    // Empty files are enough: only the existence of the file is checked here.
    reader.add_profile("rep_vega");
    reader.add_profile("vega");
    const Outcome outcome =
        reader.read(1, poly + "instrumental_response: rep_vega\nref_profile_name: vega\nresponse_blur: 30");
    expect_passes(outcome);
    // response_blur 30 is read as 31, while 31 stays 31.
    EXPECT_EQ(outcome.parameters.response_blur, 31);
    EXPECT_EQ(reader.read(1, poly + "ref_profile_name: vega\nresponse_blur: 31").parameters.response_blur,
              31);
}

// Through the engine's entry: the parameters are read after the opening steps, key names in any
// case, and a faulty configuration stops before anything is written to the working directory.
TEST(RunParameters, EntryStopsOnTheFirstFaultyKeyAndWritesNothing) {
    // An empty key set stops on the missing xlimit. The second set writes keys in mixed case
    // (XLimit, Calib_Coef, NORM_WAVE) and still reaches the norm_wave against crop_wave
    // cross-check, so all of them were recognised.
    const struct {
        std::string keys;
        const char* message;
    } cases[] = {
        {"", "CONFIGURATION ERROR: xlimit parameter is mandatory."},
        {"calib_mode: 1\nline_type: none\nXLimit: [100, 1500]\nCalib_Coef: [0.9, 3800.0]\n"
         "NORM_WAVE: [6600, 6620]\ncrop_wave: [6640, 6700]",
         "CONFIGURATION ERROR: norm parameter is incorrect relative to crop_wave parameter values."},
    };
    // Fresh program and working directories for each case, so the emptiness check sees only what
    // that run wrote.
    for (const auto& c : cases) {
        korvane_test::TempDir program, work;
        // The configuration file is placed in a _configuration folder under the program directory,
        // and that directory's path is passed to main with the file.
        std::filesystem::create_directory(program.file("_configuration"));
        const std::string file = program.file("_configuration/night.yaml");
        // working_path is the first key and points to the separate working directory that must
        // stay empty.
        std::ofstream(file) << "working_path: " + work.path() + "\n" + c.keys + "\n";
        const korvane_test::Captured run = korvane_test::capture([&] { main(file, program.path()); });
        EXPECT_EQ(run.stop_status, 1) << run.output;
        EXPECT_EQ(run.lines, (std::vector<std::string>{c.message, "End."}));
        // Both cases stop at the parameter reading, and nothing was created in the working
        // directory before that.
        EXPECT_TRUE(std::filesystem::is_empty(work.path()));
    }
}

// calib_refine, a key of our own: 0 or 1 in any mode, absent meaning 0; any other value or type
// stops with one message.
TEST(RunParameters, CalibRefineIsZeroOrOne) {
    // A minimal passing mode -7 configuration; calib_refine is appended to it.
    const std::string hot = "xlimit: [100, 1500]\ncalib_file: ref\ncrop_wave: [6400, 6800]\n";
    const std::string message = "CONFIGURATION ERROR: calib_refine must be 0 or 1.";
    const struct {
        const char* value;  // nullptr: the key is absent
        std::int64_t refine;
    } passing[] = {{nullptr, 0}, {"0", 0}, {"1", 1}, {"true", 1}};
    for (const auto& c : passing) {
        const Outcome outcome = read(-7, hot + (c.value ? "calib_refine: " + std::string(c.value) : ""));
        expect_passes(outcome);
        EXPECT_EQ(outcome.parameters.calib_refine, c.refine) << (c.value ? c.value : "absent");
    }
    // Out-of-range integers, a word, a quoted "1", the real 1.0 and a one-element list all stop
    // with the same message.
    for (const char* value : {"2", "-1", "yes", "\"1\"", "1.0", "[1]"})
        expect_stop(read(-7, hot + "calib_refine: " + value), message);
    // The same check applies in mode -6, with its own mandatory keys present.
    expect_stop(read(-6,
                     "xlimit: [100, 1500]\nwavelength: [6563, 6678]\nline_pos: [237, 450]\ncalib_file: ref\n"
                     "crop_wave: [6400, 6800]\ncompute_wave: [6450, 6750]\ncalib_refine: 2"),
                message);
}

// error_spectrum, a key of our own, with the camera of its noise model: detector_gain and
// readout_noise are read only when it is 1 (a configuration without it runs as before, whatever
// they hold), and the polynomial sky, whose noise is not modelled, is refused with it.
TEST(RunParameters, ErrorSpectrumAndItsCamera) {
    // This local lamp hides the file-level one: two lines and a degree-1 fit.
    const std::string lamp =
        "xlimit: [100, 1500]\nwavelength: [6563, 6678]\nline_pos: [237, 450]\npoly_order: 1\n";
    // Without error_spectrum, an invalid gain and a text readout noise pass, because neither key
    // is read.
    const Outcome plain = read(0, lamp + "detector_gain: -3\nreadout_noise: text");
    expect_passes(plain);
    EXPECT_EQ(plain.parameters.error_spectrum, 0);
    // With error_spectrum 1, both camera values are read into camera; the integer 6 becomes 6.0.
    const Outcome asked = read(0, lamp + "error_spectrum: 1\ndetector_gain: 1.3\nreadout_noise: 6");
    expect_passes(asked);
    EXPECT_EQ(asked.parameters.error_spectrum, 1);
    EXPECT_EQ(asked.parameters.camera.gain, 1.3);
    EXPECT_EQ(asked.parameters.camera.read_out_noise, 6.0);
    // When the camera keys are absent, gain 1.0 and readout noise 5.0 are used.
    const Outcome defaults = read(0, lamp + "error_spectrum: 1");
    EXPECT_EQ(defaults.parameters.camera.gain, 1.0);
    EXPECT_EQ(defaults.parameters.camera.read_out_noise, 5.0);

    // A value of 2 or a quoted "1" for error_spectrum, a gain of 0, a list as the readout noise,
    // and sky_mode 1 each stop with its own message.
    const struct {
        const char* keys;
        const char* message;
    } stops[] = {
        {"error_spectrum: 2", "CONFIGURATION ERROR: error_spectrum must be 0 or 1."},
        {"error_spectrum: \"1\"", "CONFIGURATION ERROR: error_spectrum must be 0 or 1."},
        {"error_spectrum: 1\ndetector_gain: 0",
         "CONFIGURATION ERROR: detector_gain must be a number above 0 (electrons per ADU)."},
        {"error_spectrum: 1\nreadout_noise: [5]",
         "CONFIGURATION ERROR: readout_noise must be a number above 0 (electrons)."},
        {"error_spectrum: 1\nsky_mode: 1",
         "CONFIGURATION ERROR: error_spectrum needs the median sky (sky_mode 0): the noise of the polynomial "
         "sky "
         "is not modelled."},
    };
    // Each stop case is appended to the same lamp configuration in mode 0.
    for (const auto& c : stops) expect_stop(read(0, lamp + c.keys), c.message);
    // The polynomial sky is accepted when sky_remove is 0, so the refusal applies only when that
    // sky would be removed.
    expect_passes(read(0, lamp + "error_spectrum: 1\nsky_mode: 1\nsky_remove: 0"));
}

}  // namespace
}  // namespace korvane
