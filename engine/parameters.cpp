// Reading of the processing keys. The keys are read in the order of kKeyRules, each one only when
// its row says so; the first failing check stops the run. Then the line positions are shifted,
// mode -4 runs, the named profiles must exist, and the values are cross-checked (kCrossChecks).
//
// One key of kKeyRules is our own addition to the configuration vocabulary, read after all the
// others:
//   calib_refine  integer 0 or 1, default 0 (anything else: "CONFIGURATION ERROR: calib_refine
//                 must be 0 or 1."). With 1, the calibration-only modes without a lamp refine the
//                 solution of their reference method before the response is computed: mode -7
//                 measures every Balmer line the law puts on the detector, H-alpha included,
//                 against the reference star and refits until the lines settle; mode -6
//                 correlates windows of equal wavelength span on the observation and the
//                 reference, to a fraction of a column, and refits until the law settles. When
//                 the refinement cannot converge the reference solution is kept and the run says
//                 why. With 0 both modes run exactly as without the key.
//   error_spectrum integer 0 or 1, default 0 ("CONFIGURATION ERROR: error_spectrum must be 0 or
//                 1."). With 1 every final profile gets its uncertainty spectrum, the file
//                 <profile name>_err; with 0 nothing changes.
//   detector_gain, readout_noise  numbers above 0, read only with error_spectrum 1: the camera's
//                 electrons per ADU (default 1.0) and read-out noise in electrons (default 5), the
//                 values the optimal extractions weigh with. They describe the camera for the
//                 uncertainty spectrum alone: the extractions keep their fixed weights.
#include "engine/parameters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string_view>

#include "engine/calibration_only_runs.h"
#include "engine/config_value.h"
#include "engine/file_names.h"
#include "engine/run_context.h"
#include "toolkit/console.h"
#include "toolkit/file_checks.h"

namespace korvane {

namespace {

using korvane_util::stop;
using enum CalibrationMode;

// What a key's value must be (type words of the configuration: a boolean passes as an integer).
enum class Shape { Integer, Number, Real, Text, List, NumberList };

// The parameters being built, plus the raw lists whose length only the cross-checks judge.
struct Reading {
    // Held by reference, so a Reading must not outlive the RunContext passed to
    // read_run_parameters; the mode and the configuration both come from it.
    const RunContext& context;
    // Starts from the RunParameters defaults. A key that is absent keeps its default unless its
    // row's `absent` action sets another.
    RunParameters parameters{};
    // Held as full lists because the cross-checks first require exactly two values; as_pair only
    // turns them into pairs once every check has passed.
    std::optional<std::vector<double>> xlimit{};
    std::optional<std::vector<double>> posy_exclude{};
    std::optional<std::vector<double>> corr_atmo2{};
    // Set only when slant is actually stored. The slant cross-check needs it because
    // slant_computed can also end up false when slant is absent.
    bool slant_given = false;

    // The mode comes from the context alone; no row here reads calib_mode.
    CalibrationMode mode() const { return context.calibration_mode; }
    bool mode_in(std::initializer_list<CalibrationMode> modes) const {
        return std::find(modes.begin(), modes.end(), mode()) != modes.end();
    }
};

using Condition = bool (*)(const Reading&);
using Store = void (*)(Reading&, const ConfigValue&);
using Action = void (*)(Reading&);

// One row of the reading order. A key is read when read_when is null or true. When it is absent it
// is mandatory if mandatory_message is set and mandatory_when is null or true; otherwise `absent`
// (if any) sets its default. `after` runs once the row is done, whether the key was read or not.
struct KeyRule {
    // The same key can occupy several rows (wavelength, line_pos, poly_order). Each row applies
    // its own conditions, and a later store overwrites an earlier one.
    std::string_view key;
    Shape shape;
    std::string_view type_message;
    // Elements are checked only for NumberList rows. exclude_zones is a List row, and zone_value
    // judges its elements instead.
    std::string_view element_message = {};  // NumberList: an element that is not a number
    // Checks only a minimum of two values. first_two then reads the first two and ignores any
    // extra ones.
    std::string_view pair_message = {};     // NumberList: set when at least two values are needed
    // A condition sees only what earlier rows stored, which is why auto_calib and wide_source come
    // first: many later conditions depend on them.
    Condition read_when = nullptr;
    std::string_view mandatory_message = {};
    // Consulted only when mandatory_message is non-empty and the key is missing.
    Condition mandatory_when = nullptr;
    // read_key calls this without a null check whenever the key is present, so every row must
    // supply it; every row of kKeyRules does.
    Store store = nullptr;
    // Runs only when the row was eligible (read_when passed) and the key was missing. A row
    // skipped by read_when leaves the value untouched.
    Action absent = nullptr;
    Action after = nullptr;
};

// check_value has already rejected non-finite elements before any store calls this.
std::vector<double> numbers(const ConfigValue& value) {
    std::vector<double> result;
    for (const ConfigValue& item : value.items()) result.push_back(item.as_number());
    return result;
}

// Used only by rows that set pair_message, so check_value has already guaranteed at least two
// items.
ValuePair first_two(const ConfigValue& value) {
    const std::vector<ConfigValue>& items = value.items();
    return {items[0].as_number(), items[1].as_number()};
}

// A text key that names a file: a bare name, since the engine joins it to its directory.
std::string bare_name(const ConfigValue& value, std::string_view key) {
    const std::string& name = value.as_text();
    // bare_name rejects the name only when has_directory_part reports a directory; otherwise it
    // returns the name unchanged.
    if (has_directory_part(name))
        stop(1, {"CONFIGURATION ERROR: " + std::string(key) + " parameter " + name + " has a directory part.",
                 "(give the file name alone, without directory and extension)"});
    return name;
}

// An exclude_zones element: a number, or a text such as "(5860" or "5975)," whose brackets, commas
// and blanks at both ends are dropped.
std::optional<double> zone_value(const ConfigValue& item) {
    // A boolean is refused even when it reports as a number, so true or false never counts as a
    // zone limit.
    if (item.is_number() && !item.is_boolean()) return item.as_number();
    if (!item.is_text()) return std::nullopt;
    std::string_view text = item.as_text();
    constexpr std::string_view kStrip = "(), ";
    const std::size_t first = text.find_first_not_of(kStrip);
    if (first == std::string_view::npos) return std::nullopt;
    // "(5860" keeps the characters from index 1 through 4, giving "5860", and "5975)," gives
    // "5975". Blanks or commas in the middle stay, and from_chars then fails to reach the end.
    text = text.substr(first, text.find_last_not_of(kStrip) - first + 1);
    double number = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole trimmed text must parse. "58x0" stops partway and is refused, and an "inf" that
    // from_chars accepts fails the isfinite test.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

constexpr std::string_view kSkyNegativeMessage =
    "CONFIGURATION ERROR: sky parameter contain negative values.";
constexpr std::string_view kKernelEvenMessage =
    "CONFIGURATION ERROR: median_size parameter is not an odd integer or zero.";
constexpr std::string_view kPosyModeMessage =
    "CONFIGURATION ERROR: posy parameter is mandatory if calib_mode = -2.";
constexpr std::string_view kPolyOrderNegativeMessage =
    "CONFIGURATION ERROR: poly_order parameter is negative.";
constexpr std::string_view kPolyOrderLargeMessage = "CONFIGURATION ERROR: poly_order parameter is too large.";
constexpr std::string_view kExcludeZonesNumberMessage =
    "CONFIGURATION ERROR: exclude_zones parameter do not contain only numbers.";
constexpr std::string_view kExcludeZonesOddMessage =
    "CONFIGURATION ERROR: exclude_zones parameter has an odd number of values.";
constexpr std::string_view kBinFactorWholeMessage =
    "CONFIGURATION ERROR: bin_factor parameter is not a whole number of at least 1.";
constexpr std::string_view kResponseBlurWholeMessage =
    "CONFIGURATION ERROR: response_blur parameter is not a whole number of at least 1.";
constexpr std::string_view kPlanckZeroMessage = "CONFIGURATION ERROR: planck parameter is zero.";
constexpr std::string_view kShiftPosxAloneMessage =
    "CONFIGURATION ERROR: shift_posx parameter needs the line_pos parameter.";

std::vector<ValuePair> exclusion_bands(const ConfigValue& value) {
    std::vector<double> values;
    for (const ConfigValue& item : value.items()) {
        const std::optional<double> number = zone_value(item);
        if (!number) stop(1, kExcludeZonesNumberMessage);
        values.push_back(*number);
    }
    // Every element is validated first, so a non-number is reported before an odd count.
    if (values.size() % 2 != 0) stop(1, kExcludeZonesOddMessage);
    std::vector<ValuePair> bands;
    // minmax orders each pair, so [5975, 5860] gives the band (5860, 5975), and a reversed pair is
    // never an error.
    for (std::size_t i = 0; i < values.size(); i += 2) bands.push_back(std::minmax(values[i], values[i + 1]));
    return bands;
}

// A number that is used as a count: a whole value of at least 1.
std::int64_t whole_count(const ConfigValue& value, std::string_view message) {
    const double number = value.as_number();
    // The negated test also catches NaN, 2.5 fails the floor test, and the 1e15 ceiling keeps the
    // cast exact within int64. 3.0 gives 3.
    if (!(number >= 1.0) || number != std::floor(number) || number > 1e15) stop(1, message);
    return static_cast<std::int64_t>(number);
}

// The fits take the degree as an int: a larger value would wrap to an unrelated degree.
void store_degree(Reading& r, const ConfigValue& value) {
    // Negative values are tested first, so -1 gets the "negative" message rather than the size
    // one.
    if (value.as_integer() < 0) stop(1, kPolyOrderNegativeMessage);
    if (value.as_integer() > std::numeric_limits<int>::max()) stop(1, kPolyOrderLargeMessage);
    r.parameters.polynomial_degree = value.as_integer();
}

void store_line_pos(Reading& r, const ConfigValue& value) {
    r.parameters.line_pos = numbers(value);
    // The flag is set even for an empty list. shift_line_positions tests this flag, not the list's
    // length.
    r.parameters.has_line_pos = true;
}

// The line_pos rule of the first reading: read unless the mode is 1 or an extended source is
// processed outside modes -6 and 2 (mode 2 measures its shift at the given positions, whatever
// the source).
bool line_pos_first_read(const Reading& r) {
    const std::int64_t wide = r.parameters.wide_source;
    // Mode 1 with a point source gives false, so the key is not read. star_g_to_poly or lamp_shift
    // with wide_source 1 gives true. Any other mode with wide_source other than 1 gives true.
    return (r.mode() != calib_poly && wide != 1) || (r.mode_in({star_g_to_poly, lamp_shift}) && wide == 1);
}

bool line_pos_first_mandatory(const Reading& r) {
    if (r.parameters.auto_calib) return false;
    // A present auto_calib always waives the requirement. Otherwise an extended source always
    // needs line_pos, and a point source needs it in every mode except the three listed.
    return r.parameters.wide_source == 1 || !r.mode_in({star_to_poly, raw_profile, star_a_to_poly});
}

// These messages are shared between the first and second readings of the same key, so both report
// identical text.
constexpr std::string_view kWavelengthType = "CONFIGURATION ERROR: wavelength parameter is not a list.";
constexpr std::string_view kWavelengthElement =
    "CONFIGURATION ERROR: wavelength parameter do not contain only numbers.";
constexpr std::string_view kWavelengthMandatory = "CONFIGURATION ERROR: wavelength parameter is mandatory.";
constexpr std::string_view kLinePosType = "CONFIGURATION ERROR: line_pos parameter is not a list.";
constexpr std::string_view kLinePosMandatory = "CONFIGURATION ERROR: line_pos parameter is mandatory.";
constexpr std::string_view kPolyOrderType = "CONFIGURATION ERROR: poly_order parameter is not an integer.";
constexpr std::string_view kPolyOrderMandatory = "CONFIGURATION ERROR: poly_order parameter is mandatory.";
constexpr std::string_view kCalibRefineMessage = "CONFIGURATION ERROR: calib_refine must be 0 or 1.";
constexpr std::string_view kErrorSpectrumMessage = "CONFIGURATION ERROR: error_spectrum must be 0 or 1.";
constexpr std::string_view kDetectorGainMessage =
    "CONFIGURATION ERROR: detector_gain must be a number above 0 (electrons per ADU).";
constexpr std::string_view kReadoutNoiseMessage =
    "CONFIGURATION ERROR: readout_noise must be a number above 0 (electrons).";

constexpr std::string_view kErrorSpectrumSkyMessage =
    "CONFIGURATION ERROR: error_spectrum needs the median sky (sky_mode 0): the noise of the polynomial "
    "sky is not modelled.";

// error_spectrum is stored before detector_gain and readout_noise, so their read_when sees its
// final value.
bool error_spectrum_asked(const Reading& r) { return r.parameters.error_spectrum == 1; }

double positive_number(const ConfigValue& value, std::string_view message) {
    // The negated comparison also rejects NaN, and zero is refused. 0.5 passes.
    if (!(value.as_number() > 0.0)) stop(1, message);
    return value.as_number();
}

// The table order is the reading order, and the first failing check stops the run.
const KeyRule kKeyRules[] = {
    {.key = "auto_calib",
     .shape = Shape::NumberList,
     .type_message = "CONFIGURATION ERROR: auto_calib parameter is not a list.",
     .element_message = "CONFIGURATION ERROR: auto_calib parameter do not contain only numbers.",
     .pair_message = "CONFIGURATION ERROR: auto_calib parameter is incorrect (two values needed).",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.auto_calib = first_two(v); }},
    {.key = "wide_source",
     .shape = Shape::Integer,
     .type_message = "CONFIGURATION ERROR: wide_source parameter is not an integer.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.wide_source = v.as_integer(); }},
    {.key = "ratio",
     .shape = Shape::Integer,
     .type_message = "CONFIGURATION ERROR: ratio parameter is not an integer.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.ratio = v.as_integer(); }},
    {.key = "auto_calib_th",
     .shape = Shape::Number,
     .type_message = "CONFIGURATION ERROR: auto_calib_th parameter is not a number.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.auto_calib_th = v.as_number(); }},
    {.key = "sky",
     .shape = Shape::NumberList,
     .type_message = "CONFIGURATION ERROR: sky parameter is not a list.",
     .element_message = "CONFIGURATION ERROR: sky parameter do not contain only numbers.",
     .read_when = [](const Reading& r) { return r.mode() != points_to_poly; },
     .store =
         [](Reading& r, const ConfigValue& v) {
             r.parameters.sky = numbers(v);
             // All offsets are stored first, then each is checked in turn. The first negative one
             // stops the run, so [10, -2, -5] reports once.
             for (double offset : r.parameters.sky)
                 if (offset < 0.0) stop(1, kSkyNegativeMessage);
         }},
    {.key = "bin_size",
     .shape = Shape::Integer,
     .type_message = "CONFIGURATION ERROR: bin_size parameter is not an integer.",
     .read_when = [](const Reading& r) { return r.mode() != points_to_poly; },
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.bin_size = v.as_integer(); }},
    {.key = "xlimit",
     .shape = Shape::NumberList,
     .type_message = "CONFIGURATION ERROR: xlimit parameter is not a list.",
     .element_message = "CONFIGURATION ERROR: xlimit parameter do not contain only numbers.",
     .read_when =
         [](const Reading& r) {
             // Read only for point sources outside lamp_to_poly and points_to_poly. It has no
             // mandatory_when, so whenever it is read it is mandatory.
             return r.parameters.wide_source == 0 && !r.mode_in({lamp_to_poly, points_to_poly});
         },
     .mandatory_message = "CONFIGURATION ERROR: xlimit parameter is mandatory.",
     .store = [](Reading& r, const ConfigValue& v) { r.xlimit = numbers(v); }},
    {.key = "wavelength",
     .shape = Shape::NumberList,
     .type_message = kWavelengthType,
     .element_message = kWavelengthElement,
     .read_when =
         [](const Reading& r) {
             // Skipped whenever auto_calib was stored earlier. points_to_poly and star_to_poly
             // read wavelength in the second reading instead.
             return !r.mode_in({calib_poly, star_to_poly, points_to_poly, raw_profile, star_a_to_poly}) &&
                    !r.parameters.auto_calib;
         },
     .mandatory_message = kWavelengthMandatory,
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.wavelength = numbers(v); }},
    {.key = "line_pos",
     .shape = Shape::NumberList,
     .type_message = kLinePosType,
     .element_message = "CONFIGURATION ERROR: line_pos parameter do not contain only numbers.",
     .read_when = line_pos_first_read,
     .mandatory_message = kLinePosMandatory,
     .mandatory_when = line_pos_first_mandatory,
     .store = store_line_pos},
    {.key = "kernel_size",
     .shape = Shape::Integer,
     .type_message = "CONFIGURATION ERROR: median_size parameter is not an integer.",
     .store =
         [](Reading& r, const ConfigValue& v) {
             // 0 or any odd value passes. For example, 4 stops the run and 5 is kept.
             if (v.as_integer() % 2 == 0 && v.as_integer() != 0) stop(1, kKernelEvenMessage);
             r.parameters.kernel_size = v.as_integer();
         }},
    {.key = "sigma_gauss",
     .shape = Shape::Number,
     .type_message = "CONFIGURATION ERROR: sigma_gauss parameter is not a number.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.sigma_gauss = v.as_number(); }},
    {.key = "sigma_resp",
     .shape = Shape::Number,
     .type_message = "CONFIGURATION ERROR: sigma_resp parameter is not a number.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.sigma_resp = v.as_number(); }},
    {.key = "extract_mode",
     .shape = Shape::Integer,
     .type_message = "CONFIGURATION ERROR: extract_mode parameter is not an integer.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.extract_mode = v.as_integer(); }},
    {.key = "instrumental_response",
     .shape = Shape::Text,
     .type_message = "CONFIGURATION ERROR: response_name parameter is not a string.",
     .store =
         [](Reading& r, const ConfigValue& v) {
             // The named file must also exist under the working path; check_named_profiles
             // verifies this once all keys are read.
             r.parameters.instrumental_response = bare_name(v, "instrumental_response");
         }},
    {.key = "check_mode",
     .shape = Shape::Integer,
     .type_message = "CONFIGURATION ERROR: check_mode parameter is not an integer.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.check_mode = v.as_integer(); }},
    {.key = "search_wide",
     .shape = Shape::Integer,
     .type_message = "CONFIGURATION ERROR: search_wide parameter is not an integer.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.search_wide = v.as_integer(); }},
    {.key = "clean_wave",
     .shape = Shape::NumberList,
     .type_message = "CONFIGURATION ERROR: clean_wave parameter is not a list.",
     .element_message = "CONFIGURATION ERROR: clean_wave parameter do not contain only numbers.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.clean_wave = numbers(v); }},
    {.key = "clean_wide",
     .shape = Shape::NumberList,
     .type_message = "CONFIGURATION ERRROR: clean_wide parameter is not a list.",
     .element_message = "CONFIGURATION ERROR: clean_wide parameter do not contain only numbers.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.clean_wide = numbers(v); }},
    {.key = "clean_neon",
     .shape = Shape::Number,
     .type_message = "CONFIGURATION ERROR: clean_neon parameter is not a number.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.clean_neon = v.as_number(); }},
    {.key = "batch_name",
     .shape = Shape::Text,
     .type_message = "CONFIGURATION ERROR: batch_name parameter is not a string.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.batch_name = bare_name(v, "batch_name"); }},
    {.key = "flat_mode",
     .shape = Shape::Integer,
     .type_message = "CONFIGURATION ERROR: flat_mode parameter is not an integer.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.flat_mode = v.as_integer(); }},
    {.key = "smile_radius",
     .shape = Shape::Number,
     .type_message = "CONFIGURATION ERROR: smile_radius parameter is not a number.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.smile_radius = v.as_number(); }},
    {.key = "posy",
     .shape = Shape::Integer,
     .type_message = "CONFIGURATION ERROR: posy parameter is not an integer.",
     .store =
         [](Reading& r, const ConfigValue& v) {
             const std::int64_t posy = v.as_integer();
             // Only one of trace_search_centre and trace_row is set. -120 asks for a computed row
             // searched around 120, while 0 or 120 fixes the row itself.
             r.parameters.trace_row_computed = posy < 0;
             if (posy < 0)
                 r.parameters.trace_search_centre = -posy;
             else
                 r.parameters.trace_row = posy;
         }},
    {.key = "posy_exclude",
     .shape = Shape::NumberList,
     .type_message = "CONFIGURATION ERROR: posy_exclude is not a list.",
     .element_message = "CONFIGURATION ERROR: posy_exclude do not contain only numbers.",
     .store = [](Reading& r, const ConfigValue& v) { r.posy_exclude = numbers(v); },
     .after =
         [](Reading& r) {
             // Placed in an `after` hook so it runs whether or not posy_exclude is present. The
             // posy row has already decided trace_row_computed by this point.
             if (r.mode() == lamp_to_poly && r.parameters.trace_row_computed) stop(1, kPosyModeMessage);
         }},
    {.key = "tilt",
     .shape = Shape::Number,
     .type_message = "CONFIGURATION ERROR: tilt parameter is not a number.",
     .store =
         [](Reading& r, const ConfigValue& v) {
             // A given tilt turns off its computation. When tilt is absent, the angle is computed
             // for every source except an extended one.
             r.parameters.tilt_computed = false;
             r.parameters.tilt_angle = v.as_number();
         },
     .absent = [](Reading& r) { r.parameters.tilt_computed = r.parameters.wide_source != 1; }},
    {.key = "slant",
     .shape = Shape::Number,
     .type_message = "CONFIGURATION ERROR: slant parameter is not a number.",
     .store =
         [](Reading& r, const ConfigValue& v) {
             // Marks that the key was present, which the cross-check for modes with lines on the
             // trace requires.
             r.slant_given = true;
             r.parameters.slant_computed = false;
             r.parameters.slant_angle = v.as_number();
         },
     .absent =
         [](Reading& r) {
             // When slant is absent, the angle is computed only for a point source outside the
             // five listed modes; in all other cases it is neither given nor computed.
             r.parameters.slant_computed =
                 r.parameters.wide_source != 1 &&
                 !r.mode_in({calib_poly, star_to_poly, raw_profile, star_g_to_poly, star_a_to_poly});
         }},
    {.key = "longitude",
     .shape = Shape::Real,
     .type_message = "CONFIGURATION ERROR: longitude parameter is not a float.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.longitude = v.as_number(); }},
    {.key = "latitude",
     .shape = Shape::Real,
     .type_message = "CONFIGURATION ERROR: latitude parameter is not a float.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.latitude = v.as_number(); }},
    {.key = "altitude",
     .shape = Shape::Number,
     .type_message = "CONFIGURATION ERROR: altitude parameter is not a number.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.altitude = v.as_number(); }},
    {.key = "site",
     .shape = Shape::Text,
     .type_message = "CONFIGURATION ERROR: site parameter is not a str.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.site = v.as_text(); }},
    {.key = "inst",
     .shape = Shape::Text,
     .type_message = "CONFIGURATION ERROR: instrument parameter is not a string.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.inst = v.as_text(); }},
    {.key = "observer",
     .shape = Shape::Text,
     .type_message = "CONFIGURATION ERROR: observer parameter is not a string.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.observer = v.as_text(); }},
    {.key = "spectral_shift_wave",
     .shape = Shape::Number,
     .type_message = "CONFIGURATION ERROR: spectral_shift_wave parameter is not a number.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.spectral_shift_wave = v.as_number(); }},
    {.key = "spectral_shift_vel",
     .shape = Shape::Number,
     .type_message = "CONFIGURATION ERROR: spectral_shift_vel parameter is not a number.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.spectral_shift_vel = v.as_number(); }},
    {.key = "hot_pixels",
     .shape = Shape::Integer,
     .type_message = "CONFIGURATION ERROR: hot_pixels parameter is not an int.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.hot_pixels = v.as_integer(); }},
    {.key = "hot_pixels2",
     .shape = Shape::Integer,
     .type_message = "CONFIGURATION ERROR: hot_pixels2 parameter is not an int.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.hot_pixels2 = v.as_integer(); }},
    {.key = "cosmic_th",
     .shape = Shape::Integer,
     .type_message = "CONFIGURATION ERROR: cosmic_th parameter is not an int.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.cosmic_th = v.as_integer(); }},
    {.key = "calib_coef",
     .shape = Shape::NumberList,
     .type_message = "CONFIGURATION ERROR: calib_coef parameter is not a list.",
     .element_message = "CONFIGURATION ERROR: calib_coef parameter do not contain only numbers.",
     .pair_message = "CONFIGURATION ERROR: calib_coef parameter is incorrect (at least two coefficients).",
     .read_when = [](const Reading& r) { return traits(r.mode()).predefined_law; },
     .mandatory_message = "ERROR: calib_coef not present in configuration file.",
     .store =
         [](Reading& r, const ConfigValue& v) {
             r.parameters.calib_coef = numbers(v);
             // The degree follows the coefficient count: [a, b, c] gives degree 2. Because
             // pair_message demands two coefficients, the degree is at least 1.
             r.parameters.polynomial_degree = static_cast<std::int64_t>(r.parameters.calib_coef.size()) - 1;
         }},
    {.key = "poly_order",
     .shape = Shape::Integer,
     .type_message = kPolyOrderType,
     .read_when =
         [](const Reading& r) {
             // For the first three modes poly_order is mandatory, and the stop happens before
             // `absent` could run. The default degree of 2 therefore applies only to
             // star_g_to_poly.
             return r.mode_in({calib_lamp, lateral_lines, lamp_to_poly, star_g_to_poly});
         },
     .mandatory_message = kPolyOrderMandatory,
     .mandatory_when = [](const Reading& r) { return r.mode() != star_g_to_poly; },
     .store = store_degree,
     .absent = [](Reading& r) { r.parameters.polynomial_degree = 2; }},
    {.key = "sky_mode",
     .shape = Shape::Integer,
     .type_message = "CONFIGURATION ERROR: sky_mode parameter is not an integer.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.sky_mode = v.as_integer(); }},
    {.key = "sky_remove",
     .shape = Shape::Integer,
     .type_message = "CONFIGURATION ERROR: sky_remove parameter is not an integer.",
     .read_when = [](const Reading& r) { return r.parameters.wide_source != 1; },
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.sky_remove = v.as_integer(); },
     .after =
         [](Reading& r) {
             // An extended source always ends with sky_remove 0, whether the key was read or its
             // default kept.
             if (r.parameters.wide_source == 1) r.parameters.sky_remove = 0;
         }},
    {.key = "power_res",
     .shape = Shape::Number,
     .type_message = "CONFIGURATION ERROR: power_res parameter is not a number.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.power_res = v.as_number(); },
     .absent =
         [](Reading& r) {
             // When power_res is absent, calib_poly and absorption_shift get 0.0; every other mode
             // keeps the RunParameters default.
             if (r.mode_in({calib_poly, absorption_shift})) r.parameters.power_res = 0.0;
         }},
    {.key = "norm_wave",
     .shape = Shape::NumberList,
     .type_message = "CONFIGURATION ERROR: norm_wave parameter is not a list.",
     .element_message = "CONFIGURATION ERROR: norm_wave parameter do not contain only numbers.",
     .pair_message = "CONFIGURATION ERROR: norm_wave parameter is incorrect (two values needed).",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.norm_wave = first_two(v); }},
    {.key = "crop_wave",
     .shape = Shape::NumberList,
     .type_message = "CONFIGURATION ERROR: crop_wave parameter is not a list.",
     .element_message = "CONFIGURATION ERROR: crop_wave parameter do not contain only numbers.",
     .pair_message = "CONFIGURATION ERROR: crop_wave parameter is incorrect (two values needed).",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.crop_wave = first_two(v); }},
    {.key = "compute_wave",
     .shape = Shape::NumberList,
     .type_message = "CONFIGURATION ERROR: compute_wave parameter is not a list.",
     .element_message = "CONFIGURATION ERROR: compute_wave parameter do not contain only numbers.",
     .pair_message = "CONFIGURATION ERROR: compute_wave parameter is incorrect (two values needed).",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.compute_wave = first_two(v); }},
    {.key = "exclude_zones",
     .shape = Shape::List,
     .type_message = "CONFIGURATION ERROR: exclude_zones parameter is not a list.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.exclude_zones = exclusion_bands(v); }},
    {.key = "bin_factor",
     .shape = Shape::Number,
     .type_message = "CONFIGURATION ERROR: bin_factor parameter is not a number.",
     .store = [](Reading& r,
                 const ConfigValue& v) { r.parameters.bin_factor = whole_count(v, kBinFactorWholeMessage); }},
    {.key = "ref_profile_name",
     .shape = Shape::Text,
     .type_message = "CONFIGURATION ERROR: ref_profile_name parameter is not a string.",
     .store = [](Reading& r,
                 const ConfigValue& v) { r.parameters.ref_profile_name = bare_name(v, "ref_profile_name"); }},
    {.key = "response_blur",
     .shape = Shape::Number,
     .type_message = "CONFIGURATION ERROR: calib_response parameter is not a number.",
     .read_when = [](const Reading& r) { return r.parameters.ref_profile_name.has_value(); },
     .mandatory_message = "CONFIGURATION ERROR: response_blur parameter is mandatory.",
     .store =
         [](Reading& r, const ConfigValue& v) {
             const std::int64_t window = whole_count(v, kResponseBlurWholeMessage);
             // An even window is raised to the next odd one, so 4 gives 5, while 7 stays 7.
             r.parameters.response_blur = window % 2 == 0 ? window + 1 : window;
         }},
    {.key = "planck",
     .shape = Shape::Number,
     .type_message = "CONFIGURATION ERROR: planck parameter is not a number.",
     .store =
         [](Reading& r, const ConfigValue& v) {
             // Only zero is refused; a negative value is stored as given.
             if (v.as_number() == 0.0) stop(1, kPlanckZeroMessage);
             r.parameters.planck = v.as_number();
         }},
    {.key = "expand",
     .shape = Shape::Number,
     .type_message = "CONFIGURATION ERROR: expand parameter is not a number.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.expand = v.as_number(); }},
    // Second reading for the modes that fit configured points or star lines: all three mandatory.
    {.key = "wavelength",
     .shape = Shape::NumberList,
     .type_message = kWavelengthType,
     .element_message = kWavelengthElement,
     .read_when =
         [](const Reading& r) {
             // Mandatory whenever read, because no mandatory_when narrows it.
             return r.mode_in({points_to_poly, star_to_poly});
         },
     .mandatory_message = kWavelengthMandatory,
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.wavelength = numbers(v); }},
    {.key = "line_pos",
     .shape = Shape::NumberList,
     .type_message = kLinePosType,
     .element_message = "CONFIGURATION ERROR: POSLINE0 parameter do not contain only numbers.",
     .read_when =
         [](const Reading& r) {
             // For star_to_poly or points_to_poly with a point source, the first line_pos row may
             // already have stored positions; this reading replaces them.
             return r.mode_in({points_to_poly, star_to_poly});
         },
     .mandatory_message = kLinePosMandatory,
     .store = store_line_pos},
    {.key = "poly_order",
     .shape = Shape::Integer,
     .type_message = kPolyOrderType,
     .read_when =
         [](const Reading& r) {
             // Stores through store_degree, so the negative and int-range checks apply here as
             // well.
             return r.mode_in({points_to_poly, star_to_poly});
         },
     .mandatory_message = kPolyOrderMandatory,
     .store = store_degree},
    // Third reading, mode -7.
    {.key = "poly_order",
     .shape = Shape::Integer,
     .type_message = kPolyOrderType,
     .read_when = [](const Reading& r) { return r.mode() == star_a_to_poly; },
     .store = store_degree,
     .absent = [](Reading& r) { r.parameters.polynomial_degree = 2; }},
    {.key = "shift_posx",
     .shape = Shape::Number,
     .type_message = "CONFIGURATION ERROR: shift_posx is not a number.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.shift_posx = v.as_number(); }},
    {.key = "corr_atmo",
     .shape = Shape::Number,
     .type_message = "CONFIGURATION ERROR: corr_atmo parameter is not a number.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.corr_atmo = v.as_number(); }},
    {.key = "corr_atmo2",
     .shape = Shape::NumberList,
     .type_message = "CONFIGURATION ERROR: corr_atmo2 parameter is not a list.",
     .element_message = "CONFIGURATION ERROR: corr_atmo2 parameter do not contain only numbers.",
     .store = [](Reading& r, const ConfigValue& v) { r.corr_atmo2 = numbers(v); }},
    {.key = "atmo_blur",
     .shape = Shape::Number,
     .type_message = "CONFIGURATION ERROR: atmo_blur parameter is not a number.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.atmo_blur = v.as_number(); }},
    {.key = "simbad",
     .shape = Shape::Number,
     .type_message = "CONFIGURATION ERROR: simbad parameter is not a number.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.simbad_query = v.as_number() == 1.0; }},
    {.key = "corr_topo",
     .shape = Shape::Number,
     .type_message = "CONFIGURATION ERROR: corr_topo parameter is not a number.",
     .store =
         [](Reading& r, const ConfigValue& v) {
             r.parameters.radial_velocity_correction = true;
             // corr_bary writes the same two fields and is read later, so when both keys are
             // present the corr_bary value is the one kept.
             r.parameters.radial_velocity = v.as_number();
         }},
    {.key = "corr_bary",
     .shape = Shape::Number,
     .type_message = "CONFIGURATION ERROR: corr_bary parameter is not a number.",
     .store =
         [](Reading& r, const ConfigValue& v) {
             r.parameters.radial_velocity_correction = true;
             r.parameters.radial_velocity = v.as_number();
         }},
    {.key = "near_star",
     .shape = Shape::Text,
     .type_message = "CONFIGURATION ERROR: near_star parameter is not a string.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.near_star = v.as_text(); }},
    {.key = "snr",
     .shape = Shape::NumberList,
     .type_message = "CONFIGURATION ERROR: snr parameter is not a list.",
     .element_message = "CONFIGURATION ERROR: snr parameter do not contain only numbers.",
     .pair_message = "CONFIGURATION ERROR: snr parameter is incorrect (two values needed).",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.snr = first_two(v); }},
    {.key = "seq_mode",
     .shape = Shape::Integer,
     .type_message = "CONFIGURATION ERROR: seq_mode parameter is not an integer.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.seq_mode = v.as_integer(); }},
    {.key = "calib_file",
     .shape = Shape::Text,
     .type_message = "CONFIGURATION ERROR: calib_file parameter is not a string.",
     .store = [](Reading& r, const ConfigValue& v) { r.parameters.calib_file = bare_name(v, "calib_file"); }},
    {.key = "calib_refine",
     .shape = Shape::Integer,
     .type_message = kCalibRefineMessage,
     .store =
         [](Reading& r, const ConfigValue& v) {
             // The shape check runs first with the same message, so a text value and a value of 2
             // both report "must be 0 or 1".
             if (v.as_integer() != 0 && v.as_integer() != 1) stop(1, kCalibRefineMessage);
             r.parameters.calib_refine = v.as_integer();
         }},
    {.key = "error_spectrum",
     .shape = Shape::Integer,
     .type_message = kErrorSpectrumMessage,
     .store =
         [](Reading& r, const ConfigValue& v) {
             if (v.as_integer() != 0 && v.as_integer() != 1) stop(1, kErrorSpectrumMessage);
             r.parameters.error_spectrum = v.as_integer();
             // sky_mode and sky_remove were read earlier, and sky_remove is already forced to 0
             // for an extended source. Only a point source with sky_mode 1 and sky_remove 1 stops
             // the run.
             if (v.as_integer() == 1 && r.parameters.sky_mode == 1 && r.parameters.sky_remove == 1)
                 stop(1, kErrorSpectrumSkyMessage);
         }},
    {.key = "detector_gain",
     .shape = Shape::Number,
     .type_message = kDetectorGainMessage,
     .read_when = error_spectrum_asked,
     .store =
         [](Reading& r, const ConfigValue& v) {
             // Read only when error_spectrum is 1. If the key is absent, the camera gain keeps its
             // default.
             r.parameters.camera.gain = positive_number(v, kDetectorGainMessage);
         }},
    {.key = "readout_noise",
     .shape = Shape::Number,
     .type_message = kReadoutNoiseMessage,
     .read_when = error_spectrum_asked,
     .store =
         [](Reading& r, const ConfigValue& v) {
             // positive_number rejects zero, negatives and NaN before the value is stored.
             r.parameters.camera.read_out_noise = positive_number(v, kReadoutNoiseMessage);
         }},
};

// .nan and .inf are YAML reals, but no key takes them: they are not numbers of a measurement.
bool is_finite_number(const ConfigValue& value) {
    return value.is_number() && std::isfinite(value.as_number());
}

// Maps each Shape to a test on the value. Real adds is_real to the finite check, so a value that
// passes as a Number can still fail as a Real.
bool has_shape(const ConfigValue& value, Shape shape) {
    switch (shape) {
        case Shape::Integer:
            return value.is_integer();
        case Shape::Number:
            return is_finite_number(value);
        case Shape::Real:
            return value.is_real() && is_finite_number(value);
        case Shape::Text:
            return value.is_text();
        case Shape::List:
        case Shape::NumberList:
            // Both list shapes test only that the value is a list here. check_value then judges
            // NumberList elements, and zone_value judges those of exclude_zones.
            return value.is_list();
    }
    // Reached only for a Shape value outside the enumerators.
    return false;
}

void check_value(const ConfigValue& value, const KeyRule& rule) {
    // The checks run in a fixed order: shape, then each element, then the count. auto_calib: [5]
    // passes the first two checks and stops on the pair message.
    if (!has_shape(value, rule.shape)) stop(1, rule.type_message);
    if (rule.shape != Shape::NumberList) return;
    for (const ConfigValue& item : value.items())
        if (!is_finite_number(item)) stop(1, rule.element_message);
    if (!rule.pair_message.empty() && value.items().size() < 2) stop(1, rule.pair_message);
}

void read_key(Reading& reading, const KeyRule& rule) {
    // A row whose read_when fails is skipped entirely: the key is not looked up, and neither
    // `absent` nor the mandatory check runs.
    if (rule.read_when && !rule.read_when(reading)) return;
    const ConfigValue* value = reading.context.configuration.find(rule.key);
    if (value == nullptr) {
        // Mandatory rows stop the run before `absent` runs, so their defaults never apply when
        // they are required.
        if (!rule.mandatory_message.empty() && (!rule.mandatory_when || rule.mandatory_when(reading)))
            stop(1, rule.mandatory_message);
        if (rule.absent) rule.absent(reading);
        return;
    }
    check_value(*value, rule);
    // Stores only after check_value passes, so each store can rely on the value's shape and
    // element count.
    rule.store(reading, *value);
}

// Every mode but 1 uses the shifted positions from here on.
void shift_line_positions(Reading& reading) {
    RunParameters& p = reading.parameters;
    // Nothing happens for calib_poly or when shift_posx is absent. shift_posx without line_pos
    // stops the run only outside calib_poly.
    if (reading.mode() == calib_poly || !p.shift_posx) return;
    if (!p.has_line_pos) stop(1, kShiftPosxAloneMessage);
    // line_pos [100, 250] with shift_posx 3.5 becomes [103.5, 253.5]. read_run_parameters shifts
    // before run_points_to_poly, so that mode sees the shifted positions.
    for (double& position : p.line_pos) position += *p.shift_posx;
}

void check_named_profiles(const Reading& reading) {
    const RunParameters& p = reading.parameters;
    const std::string& path = reading.context.working_path;
    const std::string& extension = reading.context.extension;
    // An empty response name is skipped. A non-empty one, already free of a directory part, is
    // checked as working_path + name + extension.
    if (!p.instrumental_response.empty())
        korvane_util::file_exist(path + p.instrumental_response + extension);
    if (p.ref_profile_name) korvane_util::file_exist(path + *p.ref_profile_name + extension);
}

bool size_is(const std::optional<std::vector<double>>& values, std::size_t size) {
    // Returns false for an absent list, so each check that uses it also tests presence first.
    return values && values->size() == size;
}

bool outside(std::int64_t value, std::initializer_list<std::int64_t> allowed) {
    return std::find(allowed.begin(), allowed.end(), value) == allowed.end();
}

struct CrossCheck {
    // Returns true when the parameters must be rejected with `message`.
    Condition fails;
    std::string_view message;
};

// Evaluated in order after all keys are read, and the first true entry stops the run. Each size
// check sits before the checks that index [0] and [1] of the same list.
const CrossCheck kCrossChecks[] = {
    {[](const Reading& r) { return r.parameters.wide_source == 0 && r.xlimit && !size_is(r.xlimit, 2); },
     "CONFIGURATION ERROR: xlimit parameter is incorrect."},
    {[](const Reading& r) {
         const std::size_t size = r.parameters.sky.size();
         // A point source needs a sky list of exactly 1 or 4 offsets; an empty list stops the run
         // too.
         return r.parameters.wide_source == 0 && size != 1 && size != 4;
     },
     "CONFIGURATION ERROR: sky parameter is incorrect."},
    {[](const Reading& r) {
         const std::vector<double>& sky = r.parameters.sky;
         // With four offsets the first must exceed the second and the fourth the third: [30, 10,
         // 10, 30] passes, [10, 30, 10, 30] stops.
         return r.parameters.wide_source == 0 && sky.size() == 4 && (sky[1] >= sky[0] || sky[2] >= sky[3]);
     },
     "CONFIGURATION ERROR: sky parameter is incorrec (order of the value)."},
    {[](const Reading& r) { return r.posy_exclude && !size_is(r.posy_exclude, 2); },
     "CONFIGURATION ERROR: exclude_posy parameter is incorrect."},
    {[](const Reading& r) { return r.posy_exclude && (*r.posy_exclude)[0] >= (*r.posy_exclude)[1]; },
     "CONFIGURATION ERROR: exclude_posy parameter is incorrect (order of the value)."},
    {[](const Reading& r) {
         // Reached only after the size check earlier in this table has proved two values for a
         // point source, so indexing is in range.
         return r.parameters.wide_source == 0 && r.mode() != lamp_to_poly && r.xlimit &&
                (*r.xlimit)[0] >= (*r.xlimit)[1];
     },
     "CONFIGURATION ERROR: xlimit parameter is incorrect."},
    {[](const Reading& r) {
         const std::optional<ValuePair>& norm = r.parameters.norm_wave;
         // Equal limits also fail, so (6620, 6620) stops the run.
         return norm && norm->first >= norm->second;
     },
     "CONFIGURATION ERROR: norm_wave parameter is incorrect (invert values)."},
    {[](const Reading& r) {
         const std::optional<ValuePair>& crop = r.parameters.crop_wave;
         return crop && crop->first >= crop->second;
     },
     "CONFIGURATION ERROR: crop_wave parameter is incorrect (invert values)."},
    {[](const Reading& r) {
         const std::optional<ValuePair>& norm = r.parameters.norm_wave;
         const std::optional<ValuePair>& crop = r.parameters.crop_wave;
         // The normalisation band must lie within the crop band: crop (6500, 6700) with norm
         // (6620, 6640) passes, and norm (6450, 6640) stops.
         return norm && crop && (norm->first < crop->first || norm->second > crop->second);
     },
     "CONFIGURATION ERROR: norm parameter is incorrect relative to crop_wave parameter values."},
    {[](const Reading& r) { return r.parameters.clean_wave && !r.parameters.clean_wide; },
     "CONFIGURATION ERROR: clean_wide parameter is mandatory."},
    {[](const Reading& r) { return r.parameters.clean_wide && !r.parameters.clean_wave; },
     "CONFIGURATION ERROR: clean_wave parameter is mandatory."},
    {[](const Reading& r) {
         const RunParameters& p = r.parameters;
         // Each clean_wave entry pairs with a clean_wide entry, so both lists must have the same
         // length.
         return p.clean_wave && p.clean_wide && p.clean_wave->size() != p.clean_wide->size();
     },
     "CONFIGURATION ERROR: size of clean_wave and clean_wide parameters are not the same."},
    {[](const Reading& r) { return r.mode() == lamp_to_poly && r.parameters.auto_calib; },
     "ERROR: Mode -2 is incompatible with auto calib option."},
    {[](const Reading& r) {
         const RunParameters& p = r.parameters;
         // Without auto_calib, each wavelength must match one line position; for example, 5
         // wavelengths with 4 positions stops the run.
         return r.mode() == lamp_to_poly && !p.auto_calib && p.wavelength.size() != p.line_pos.size();
     },
     "ERROR: Incoherent size of wavelength and pos_line parameters."},
    {[](const Reading& r) { return r.corr_atmo2 && !size_is(r.corr_atmo2, 2); },
     "CONFIGURATION ERROR: corr_atmo2 parameter is incorrect."},
    {[](const Reading& r) { return traits(r.mode()).lines_on_trace && !r.slant_given; },
     "CONFIGURATION ERROR: slant parameter is mandatory."},
    {[](const Reading& r) {
         // Only 0, 1 and 2 are accepted; 3 or -1 stops the run.
         return outside(r.parameters.extract_mode, {0, 1, 2});
     },
     "CONFIGURATION ERROR: extract_mode parameter not equal to 0, 1 or 2."},
    {[](const Reading& r) { return !traits(r.mode()).known; },
     "CONFIGURATION ERROR: check calib_mode value."},
    {[](const Reading& r) {
         // Same membership test as extract_mode, against {0, 1}.
         return outside(r.parameters.check_mode, {0, 1});
     },
     "CONFIGURATION ERROR: check_mode parameter not equal to 0 or 1."},
    {[](const Reading& r) {
         return outside(r.parameters.sky_mode, {0, 1});
     },
     "CONFIGURATION ERROR: sky_mode parameter not equal to 0 or 1."},
    {[](const Reading& r) {
         return outside(r.parameters.sky_remove, {0, 1});
     },
     "CONFIGURATION ERROR: sky_remove parameter not equal to 0 or 1."},
    {[](const Reading& r) { return traits(r.mode()).reference_spectrum && !r.parameters.calib_file; },
     "CONFIGURATION ERROR: calib_file parameter is mandatory."},
    {[](const Reading& r) { return traits(r.mode()).reference_spectrum && !r.parameters.crop_wave; },
     "CONFIGURATION ERROR: crop_wave parameter is mandatory."},
    {[](const Reading& r) { return r.mode() == star_g_to_poly && !r.parameters.compute_wave; },
     "CONFIGURATION ERROR: compute_wave parameter is mandatory."},
    {[](const Reading& r) { return r.parameters.bin_size != -1 && r.parameters.bin_size < 1; },
     "CONFIGURATION ERROR: bin_size parameter must be 1 or more (or absent for the automatic height)."},
    // A rotation of a quarter turn or more does not straighten the trace or the lines.
    {[](const Reading& r) {
         // Only an angle actually given is checked. 89.9 passes, while 90 and -90 stop the run.
         return !r.parameters.tilt_computed && !(std::abs(r.parameters.tilt_angle) < 90.0);
     },
     "CONFIGURATION ERROR: tilt parameter must lie strictly between -90 and 90 degrees."},
    {[](const Reading& r) {
         // Uses the same bounds as tilt; an absent or computed slant is not checked.
         return !r.parameters.slant_computed && !(std::abs(r.parameters.slant_angle) < 90.0);
     },
     "CONFIGURATION ERROR: slant parameter must lie strictly between -90 and 90 degrees."},
    // Mode -6 smooths its reference spectrum by a negative sigma; elsewhere one means nothing.
    {[](const Reading& r) { return r.parameters.sigma_gauss < 0.0 && r.mode() != star_g_to_poly; },
     "CONFIGURATION ERROR: sigma_gauss parameter is negative (0 for no smoothing)."},
};

std::optional<ValuePair> as_pair(const std::optional<std::vector<double>>& values) {
    if (!values) return std::nullopt;
    // Every list that reaches here has passed the cross-checks for exactly two values, so [0] and
    // [1] are always present.
    return ValuePair{(*values)[0], (*values)[1]};
}

}  // namespace

RunParameters read_run_parameters(const RunContext& context) {
    Reading reading{.context = context};
    // Each row's `after` hook runs right after that row, so it sees the values of every row up to
    // and including its own.
    for (const KeyRule& rule : kKeyRules) {
        read_key(reading, rule);
        if (rule.after) rule.after(reading);
    }
    shift_line_positions(reading);
    // Runs before the named profiles and cross-checks are examined, using the shifted line
    // positions.
    if (reading.mode() == points_to_poly) run_points_to_poly(context, reading.parameters);
    check_named_profiles(reading);
    for (const CrossCheck& check : kCrossChecks)
        if (check.fails(reading)) stop(1, check.message);

    RunParameters& p = reading.parameters;
    // This default is set after the cross-checks, so it is never compared against crop_wave.
    if (traits(reading.mode()).reference_spectrum && !p.norm_wave) p.norm_wave = ValuePair{6620.0, 6640.0};
    p.xlimit = as_pair(reading.xlimit);
    p.posy_exclude = as_pair(reading.posy_exclude);
    p.corr_atmo2 = as_pair(reading.corr_atmo2);
    // The Reading is discarded on return, so its parameters are moved out rather than copied.
    return std::move(p);
}

}  // namespace korvane
