/*
 * Builds the simulator's named nights: each builder starts from a base plan carrying the seeds,
 * sets the instrument, target and frame counts, applies the overrides, and only then derives the
 * configurations from the final instrument. Configurations are ordered key lists whose values are
 * already rendered as YAML text, with the site keys appended last by configuration(). Because
 * marked line positions, xlimit, smile and coefficients are computed after apply_overrides,
 * changed rows, columns or validation settings flow into them. scenarios() maps names to builders
 * and find_scenario looks one up.
 */
#include "tools/simulator/scenarios.h"

#include <cmath>
#include <cstdio>

#include "tools/simulator/json_writer.h"
#include "tools/simulator/random.h"
#include "tools/simulator/validation_lines.h"

namespace korvane_sim {

namespace {

// Seed used when the overrides give none.
constexpr std::uint64_t default_seed = 20240801;

// Dispersion of a grating spectrograph from `first` to `last` angstroms over `columns`:
// mostly linear, with the slight quadratic (and, at low resolution, cubic) terms of real optics.
std::vector<double> dispersion(double first, double last, int columns, double quadratic, double cubic) {
    // Returns polynomial coefficients in the column, highest power first, with `first` as the
    // constant term; the higher terms are scaled by range over columns squared or cubed, and a1 is
    // solved so column columns - 1 reaches `last`. For 1800 columns, 6440 to 6836 and quadratic
    // -0.03: range 396, a2 ≈ -3.667e-6, a2·1799² ≈ -11.87, a1 ≈ 407.87 / 1799 ≈ 0.2267.
    const double w = columns;
    const double n = columns - 1;
    const double range = last - first;
    const double a2 = quadratic * range / (w * w);
    const double a3 = cubic * range / (w * w * w);
    const double a1 = (range - a2 * n * n - a3 * n * n * n) / n;
    // Without a cubic term the list has three coefficients, so coefficients() and the instrument
    // see a plain quadratic.
    if (cubic == 0.0) return {a2, a1, first};
    return {a3, a2, a1, first};
}

Instrument high_resolution(int rows, int columns, double first, double last) {
    return {.rows = rows,
            .columns = columns,
            .dispersion = dispersion(first, last, columns, -0.03, 0.0),
            .lsf_fwhm = 2.6,
            .spatial_fwhm = 4.5,
            .tilt = -0.35,
            .slant = 0.45,
            .smile_radius = -25000.0,
            .pivot_row = rows / 2.0 - 0.27};
}

// Every low-resolution night spans 3700 to 7400 angstroms with a cubic term, no slant and no
// smile.
Instrument low_resolution(int rows, int columns) {
    return {.rows = rows,
            .columns = columns,
            .dispersion = dispersion(3700.0, 7400.0, columns, 0.03, -0.004),
            .lsf_fwhm = 2.8,
            .spatial_fwhm = 3.6,
            .tilt = 0.25,
            .slant = 0.0,
            .smile_radius = 0.0,
            .pivot_row = rows / 2.0 + 0.18};
}

// --- configuration values as an observer writes them ---

std::string list(const std::vector<double>& values) {
    std::string text = "[";
    // Items are joined with ", ", so an empty vector gives "[]".
    for (std::size_t k = 0; k < values.size(); ++k) text += (k ? ", " : "") + number_text(values[k]);
    return text + "]";
}

std::string real(double value, int decimals) {
    char text[64];
    // Fixed point with `decimals` digits: real(650.0, 1) gives "650.0".
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Coefficients as the engine prints them (and as an observer copies them): the last two with 4
// decimals, the others in exponent form; `offset` angstroms added to the constant term, as an
// older calibration drifted by flexure would be.
std::string coefficients(const std::vector<double>& c, double offset) {
    std::string text = "[";
    for (std::size_t k = 0; k < c.size(); ++k) {
        char item[64];
        // Only the last coefficient, the constant term, receives `offset`; the last two print as
        // %.4f and earlier ones as %.4e, so a2 ≈ -3.667e-6 prints as -3.6667e-06.
        const double v = k + 1 == c.size() ? c[k] + offset : c[k];
        if (k + 2 >= c.size())
            std::snprintf(item, sizeof item, "%.4f", v);
        else
            std::snprintf(item, sizeof item, "%.4e", v);
        text += (k ? ", " : "") + std::string(item);
    }
    return text + "]";
}

// Lines an observer marks by eye on a profile: 1-based columns, a couple of columns off.
struct MarkedLines {
    std::vector<double> positions;
    std::vector<double> wavelengths;
};

MarkedLines marked(const Instrument& instrument, const std::vector<double>& wavelengths, std::uint64_t seed,
                   double margin) {
    // A stream of its own keyed by a purpose value, so the marking errors depend only on the plan
    // seed and the order of the wavelengths, never on the frame noise seed.
    Random random(stream_seed(seed, 0x6d61726b));
    MarkedLines lines;
    for (double w : wavelengths) {
        const double column = instrument.column_of(w);
        // Lines within `margin` columns of either edge are dropped together with their wavelength,
        // keeping the two vectors paired.
        if (column < margin || column > instrument.columns - 1 - margin) continue;
        // A whole number from -2 to 2; rounding 4u - 2 makes -2 and 2 half as likely as -1, 0 and
        // 1.
        const double error = std::round(4.0 * random.uniform() - 2.0);
        // Adds 1 for 1-based columns: column 512.3 with error -1 is marked at 512.
        lines.positions.push_back(std::round(column) + 1.0 + error);
        lines.wavelengths.push_back(w);
    }
    return lines;
}

std::vector<double> main_neon_wavelengths() {
    std::vector<double> out;
    // Only neon lines of intensity 0.1 or more are offered for marking.
    for (const auto& line : neon_lines())
        if (line.intensity >= 0.1) out.push_back(line.wavelength);
    return out;
}

using Keys = std::vector<std::pair<std::string, std::string>>;

Keys site_keys(const NightPlan& plan) {
    return {{"longitude", real(plan.site.longitude, 4)}, {"latitude", real(plan.site.latitude, 4)},
            {"altitude", real(plan.site.altitude, 1)},   {"site", quoted(plan.site.name)},
            {"observer", quoted("korvane-sim")},         {"inst", quoted("simulated slit spectrograph")}};
}

std::string xlimit(const Instrument& instrument) {
    // Central seventy percent of the columns: 1800 columns give 270 and 1530.
    return list({std::round(0.15 * instrument.columns), std::round(0.85 * instrument.columns)});
}

Configuration configuration(const NightPlan& plan, const std::string& name, const std::string& comment,
                            Keys keys) {
    // Site keys go after the scenario's own keys, so every configuration ends with the same six
    // entries.
    for (auto& key : site_keys(plan)) keys.push_back(std::move(key));
    return {name, comment, std::move(keys)};
}

void add(Keys& keys, const MarkedLines& lines) {
    keys.emplace_back("wavelength", list(lines.wavelengths));
    keys.emplace_back("line_pos", list(lines.positions));
}

std::string smile(const Instrument& instrument) { return number_text(instrument.smile_radius); }

// --- common plan pieces ---

NightPlan base_plan(const std::string& scenario, const Overrides& overrides) {
    NightPlan plan;
    plan.scenario = scenario;
    plan.seed = overrides.seed.value_or(default_seed);
    // Left unset unless given, so the frame noise then follows `seed`.
    plan.frame_noise_seed = overrides.noise_seed;
    return plan;
}

// A validation night measures line centres far better than the calibration it tests (about a
// thousandth of a column per line): forty exposures of a star six times brighter than usual (still
// below saturation at the trace's peak), sixty flats (the master flat's noise would otherwise
// dominate), ten lamp frames, and no water-vapour lines falling on the validation lines.
constexpr int validation_targets = 40;
constexpr int validation_flats = 60;
constexpr int validation_lamps = 10;
constexpr double validation_level_factor = 6.0;

void add_validation(NightPlan& plan, const Overrides& overrides) {
    // Lines are chosen from the final instrument and target, then added to the target so they
    // appear in its spectrum.
    plan.validation_lines =
        validation_line_wavelengths(plan.instrument, plan.target, overrides.validation_lines);
    add_validation_lines(plan.target, plan.validation_lines);
    plan.targets = overrides.targets.value_or(validation_targets);
    plan.flats = overrides.flats.value_or(validation_flats);
    // Only external-lamp nights get the validation lamp count; lateral nights keep theirs.
    if (plan.lamp_mode == LampMode::external) plan.lamps = overrides.lamps.value_or(validation_lamps);
    // An explicit level wins; otherwise the scenario's level is multiplied by six, so 5e4 becomes
    // 3e5.
    plan.target_level = overrides.level.value_or(validation_level_factor * plan.target_level);
    // Runs after apply_overrides has copied the telluric profile, so validation nights never carry
    // water-vapour lines.
    plan.telluric.clear();
}

// Set overrides replace plan values; wavelength_error is always copied, telluric only when the
// target has coordinates, and masters can be switched on but not off.
void apply_overrides(NightPlan& plan, const Overrides& overrides) {
    if (overrides.targets) plan.targets = *overrides.targets;
    if (overrides.lamps && plan.lamp_mode == LampMode::external) plan.lamps = *overrides.lamps;
    if (overrides.offsets) plan.offsets = *overrides.offsets;
    if (overrides.darks) plan.darks = *overrides.darks;
    if (overrides.flats) plan.flats = *overrides.flats;
    if (overrides.exposure) plan.target_exposure = *overrides.exposure;
    if (overrides.level) plan.target_level = *overrides.level;
    if (overrides.dark_current) plan.detector.dark_current = *overrides.dark_current;
    plan.wavelength_error = overrides.wavelength_error;
    plan.masters = plan.masters || overrides.masters;
    if (overrides.master_frames) plan.master_frames = *overrides.master_frames;
    // A tabulated profile replaces the whole target but keeps its velocity.
    if (!overrides.profile.empty()) plan.target = tabulated_source(overrides.profile, plan.target.velocity);
    if (plan.has_coordinates) plan.telluric = overrides.telluric;
    // Last, so validation defaults see the final instrument, target and level, while explicit
    // target, flat and lamp counts still win.
    if (overrides.validation_lines > 0) add_validation(plan, overrides);
}

int rows_of(const Overrides& o, int rows) { return o.rows.value_or(rows); }
int columns_of(const Overrides& o, int columns) { return o.columns.value_or(columns); }

void vega(NightPlan& plan) {
    plan.object = "Vega";
    // The star model takes the plan seed, so this must come after base_plan has set it.
    plan.target = a_type_star(-13.9, plan.seed);
    plan.ra = 279.23473;
    plan.dec = 38.78369;
}

// --- scenarios ---

// External neon lamp around Halpha, calibration mode 0 (automatic line search, or marked lines).
NightPlan hr_lamp(const Overrides& o) {
    NightPlan plan = base_plan("hr-lamp", o);
    plan.instrument = high_resolution(rows_of(o, 480), columns_of(o, 1800), 6440.0, 6836.0);
    vega(plan);
    plan.target_exposure = 60.0;
    plan.targets = 3;
    plan.lamps = 2;
    apply_overrides(plan, o);
    // Taken after overrides, so the keys below follow any resized rows or columns.
    const Instrument& in = plan.instrument;
    Keys automatic = {{"calib_mode", "0"},
                      {"line_type", quoted("external")},
                      {"auto_calib", list({6450, 6830})},
                      {"poly_order", "2"},
                      {"xlimit", xlimit(in)},
                      {"smile_radius", smile(in)}};
    plan.configurations.push_back(
        configuration(plan, "hr-lamp", "External neon lamp, automatic line search", automatic));
    // A second configuration of the same frames, with hand-marked neon lines instead of the
    // automatic search.
    Keys by_hand = {{"calib_mode", "0"}, {"line_type", quoted("external")}, {"poly_order", "2"}};
    // Marking errors follow the plan seed, so they stay the same when only the frame noise seed
    // changes.
    add(by_hand, marked(in, main_neon_wavelengths(), plan.seed, 40.0));
    by_hand.emplace_back("xlimit", xlimit(in));
    by_hand.emplace_back("smile_radius", smile(in));
    plan.configurations.push_back(
        configuration(plan, "hr-lamp-lines", "External neon lamp, lines marked by the observer", by_hand));
    return plan;
}

// Neon bands recorded beside the trace in every target image: modes 3 and 4.
NightPlan hr_lateral(const Overrides& o) {
    NightPlan plan = base_plan("hr-lateral", o);
    plan.instrument = high_resolution(rows_of(o, 480), columns_of(o, 1800), 6440.0, 6836.0);
    plan.object = "Altair";
    plan.target = a_type_star(-26.1, plan.seed);
    plan.ra = 297.69583;
    plan.dec = 8.86832;
    plan.target_exposure = 120.0;
    plan.lamp_mode = LampMode::lateral;
    plan.lamp_level = 4000.0;
    plan.sky_line_level = 100.0;
    plan.lamps = 0;
    apply_overrides(plan, o);
    const Instrument& in = plan.instrument;
    // Built from the lateral band limits, five rows outside the outer and five inside the inner
    // edge: with 60 and 110 this gives [115, 55, 55, 115].
    const std::string sky = list(
        {plan.lateral_outer + 5, plan.lateral_inner - 5, plan.lateral_inner - 5, plan.lateral_outer + 5});
    Keys mode3 = {{"calib_mode", "0"},
                  {"line_type", quoted("lateral")},
                  {"auto_calib", list({6450, 6830})},
                  {"poly_order", "2"},
                  {"sky", sky},
                  {"clean_neon", "1.5"},
                  {"xlimit", xlimit(in)},
                  {"smile_radius", smile(in)}};
    plan.configurations.push_back(
        configuration(plan, "hr-lateral-m3", "Lateral neon bands, one fit per image", mode3));
    Keys mode4 = {{"calib_mode", "1"},
                  {"line_type", quoted("lateral")},
                  {"calib_coef", coefficients(in.dispersion, 0.4)}};
    add(mode4, marked(in, main_neon_wavelengths(), plan.seed, 40.0));
    // Appended after the marked lines to keep this key order in the file.
    for (auto& key :
         Keys{{"sky", sky}, {"clean_neon", "1.5"}, {"xlimit", xlimit(in)}, {"smile_radius", smile(in)}})
        mode4.push_back(key);
    plan.configurations.push_back(
        configuration(plan, "hr-lateral-m4", "Lateral neon bands shifting a known dispersion", mode4));
    return plan;
}

// An A-type star at low resolution: Balmer lines give the dispersion (modes -7 and -1), or a
// known polynomial calibrates it (mode 1).
NightPlan lr_star_a(const Overrides& o) {
    NightPlan plan = base_plan("lr-star-a", o);
    plan.instrument = low_resolution(rows_of(o, 520), columns_of(o, 2000));
    vega(plan);
    plan.target_exposure = 30.0;
    plan.target_level = 4e4;
    plan.lamps = 0;
    plan.reference = "sim_a1v";
    apply_overrides(plan, o);
    const Instrument& in = plan.instrument;
    // Thirty columns in from each edge: 2000 columns give [30, 1970].
    const std::string limits = list({30, std::round(in.columns - 30.0)});
    plan.configurations.push_back(
        configuration(plan, "lr-star-a-m7", "A-type star: Balmer lines give the dispersion and the response",
                      {{"calib_mode", "-1"},
                       {"line_type", quoted("hot")},
                       {"calib_file", quoted(plan.reference)},
                       {"crop_wave", list({3900, 7200})},
                       {"poly_order", "2"},
                       {"xlimit", limits}}));
    Keys star_lines = {{"calib_mode", "-2"}, {"poly_order", "2"}};
    // marked() drops any of these within 40 columns of an edge, so a narrower override can leave
    // fewer than five.
    add(star_lines, marked(in, {3970.07, 4101.74, 4340.47, 4861.33, 6562.80}, plan.seed, 40.0));
    star_lines.emplace_back("xlimit", xlimit(in));
    plan.configurations.push_back(
        configuration(plan, "lr-star-a-m1", "A-type star: marked Balmer lines", star_lines));
    plan.configurations.push_back(configuration(plan, "lr-star-a-poly", "Known dispersion polynomial",
                                                {{"calib_mode", "1"},
                                                 {"line_type", quoted("none")},
                                                 {"calib_coef", coefficients(in.dispersion, 0.0)},
                                                 {"xlimit", xlimit(in)}}));
    return plan;
}

// A solar-type star and its reference spectrum: automatic dispersion and response (mode -6).
NightPlan lr_star_g(const Overrides& o) {
    NightPlan plan = base_plan("lr-star-g", o);
    plan.instrument = low_resolution(rows_of(o, 520), columns_of(o, 2000));
    plan.object = "HD 217014";
    plan.target = g_type_star(-33.2, plan.seed);
    plan.ra = 344.36658;
    plan.dec = 20.76883;
    plan.target_exposure = 120.0;
    plan.target_level = 4e4;
    plan.lamps = 0;
    plan.reference = "sim_g2v";
    apply_overrides(plan, o);
    const Instrument& in = plan.instrument;
    Keys keys = {{"calib_mode", "-1"},
                 {"line_type", quoted("cold")},
                 {"calib_file", quoted(plan.reference)},
                 {"crop_wave", list({3900, 7200})},
                 {"compute_wave", list({4000, 7000})},
                 {"poly_order", "2"}};
    // Only lines more than 40 columns from the edges are kept, as for every marked list.
    add(keys, marked(in, {4861.33, 6562.80}, plan.seed, 40.0));
    keys.emplace_back("xlimit", xlimit(in));
    plan.configurations.push_back(
        configuration(plan, "lr-star-g", "G-type star against its reference spectrum", keys));
    return plan;
}

// Lines of the target itself shift a known dispersion: emission (mode 5) or absorption (mode 6).
NightPlan own_lines(const Overrides& o, bool emission) {
    // The scenario name is reused below as the configuration name.
    NightPlan plan = base_plan(emission ? "emission" : "absorption", o);
    plan.instrument = high_resolution(rows_of(o, 480), columns_of(o, 1800), 6440.0, 6836.0);
    if (emission) {
        plan.object = "gamma Cas";
        plan.target = be_star(-6.8);
        plan.ra = 14.17721;
        plan.dec = 60.71674;
        plan.target_exposure = 60.0;
        plan.target_level = 2.5e4;
    } else {
        plan.object = "zeta Peg";
        plan.target = b_type_star(7.0);
        plan.ra = 340.75058;
        plan.dec = 10.83136;
        plan.target_exposure = 120.0;
    }
    plan.lamps = 0;
    apply_overrides(plan, o);
    const Instrument& in = plan.instrument;
    Keys keys = {{"calib_mode", "1"},
                 {"line_type", quoted(emission ? "emission" : "absorption")},
                 {"calib_coef", coefficients(in.dispersion, 0.35)}};
    add(keys, marked(in, {6562.80, 6678.15}, plan.seed, 40.0));
    keys.emplace_back("slant", real(in.slant, 3));
    keys.emplace_back("xlimit", xlimit(in));
    keys.emplace_back("smile_radius", smile(in));
    plan.configurations.push_back(configuration(plan, plan.scenario,
                                                emission
                                                    ? "Emission lines of the target shift the dispersion"
                                                    : "Absorption lines of the target shift the dispersion",
                                                keys));
    return plan;
}

// The Moon filling the slit (wide_source 1), calibrated with the external lamp.
NightPlan extended(const Overrides& o) {
    NightPlan plan = base_plan("extended", o);
    plan.instrument = high_resolution(rows_of(o, 480), columns_of(o, 1800), 6440.0, 6836.0);
    // Tilt and slant are zeroed for the slit-filling source, leaving the smile as the only
    // curvature.
    plan.instrument.tilt = 0.0;
    plan.instrument.slant = 0.0;
    plan.object = "Moon";
    plan.target = solar_spectrum(plan.seed);
    plan.extended = true;
    // Without coordinates apply_overrides never copies a telluric profile, so the Moon gets none.
    plan.has_coordinates = false;
    plan.target_level = 2e4;
    plan.target_exposure = 5.0;
    // No trace drift between images for a source that fills the slit.
    plan.drift = 0.0;
    plan.lamps = 2;
    apply_overrides(plan, o);
    const Instrument& in = plan.instrument;
    plan.configurations.push_back(configuration(plan, "extended", "Extended source filling the slit",
                                                {{"calib_mode", "0"},
                                                 {"line_type", quoted("external")},
                                                 {"wide_source", "1"},
                                                 {"posy", number_text(std::round(in.pivot_row))},
                                                 {"bin_size", "200"},
                                                 {"auto_calib", list({6450, 6830})},
                                                 {"poly_order", "2"},
                                                 {"smile_radius", smile(in)}}));
    return plan;
}

// A short night that reduces in seconds: `make demo`.
NightPlan demo(const Overrides& o) {
    NightPlan plan = base_plan("demo", o);
    plan.instrument = high_resolution(rows_of(o, 420), columns_of(o, 1200), 6470.0, 6734.0);
    vega(plan);
    plan.target_exposure = 30.0;
    plan.targets = 3;
    plan.lamps = 2;
    // Three of each calibration series keeps the night small.
    plan.offsets = plan.darks = plan.flats = 3;
    apply_overrides(plan, o);
    const Instrument& in = plan.instrument;
    Keys keys = {{"calib_mode", "0"}, {"line_type", quoted("external")}, {"poly_order", "2"}};
    add(keys, marked(in, main_neon_wavelengths(), plan.seed, 40.0));
    keys.emplace_back("xlimit", xlimit(in));
    keys.emplace_back("smile_radius", smile(in));
    plan.configurations.push_back(
        configuration(plan, "demo", "Demonstration night: Vega around Halpha", keys));
    return plan;
}

// Full-size frames for timing the engine.
NightPlan bench(const Overrides& o) {
    NightPlan plan = base_plan("bench", o);
    plan.instrument = high_resolution(rows_of(o, 2080), columns_of(o, 3096), 6440.0, 6840.0);
    // The same value appears as the literal "-18500" in the keys below, so the two change
    // together.
    plan.instrument.smile_radius = -18500.0;
    plan.instrument.spatial_fwhm = 6.0;
    vega(plan);
    plan.target_exposure = 60.0;
    plan.targets = 10;
    plan.lamps = 3;
    plan.offsets = plan.darks = plan.flats = 5;
    apply_overrides(plan, o);
    const Instrument& in = plan.instrument;
    // Unlike the other scenarios, smile_radius is a fixed string here rather than read from the
    // instrument.
    Keys keys = {
        {"calib_mode", "0"},    {"line_type", quoted("external")}, {"poly_order", "2"}, {"kernel_size", "-3"},
        {"sigma_gauss", "0.5"}, {"smile_radius", "-18500"},        {"sky_mode", "0"},   {"extract_mode", "0"},
        {"check_mode", "0"}};
    add(keys, marked(in, main_neon_wavelengths(), plan.seed, 40.0));
    keys.emplace_back("xlimit", xlimit(in));
    plan.configurations.push_back(configuration(plan, "bench", "Benchmark night, full-size frames", keys));
    return plan;
}

}  // namespace

const std::vector<Scenario>& scenarios() {
    // Built once on first call; the two lambdas fix own_lines' emission flag for each name.
    static const std::vector<Scenario> table = {
        {"hr-lamp", "Vega around Halpha, external neon lamp (mode 0: automatic and marked lines)", hr_lamp},
        {"hr-lateral", "Altair around Halpha, lateral neon bands (modes 3 and 4)", hr_lateral},
        {"lr-star-a", "Vega 3700-7400 A, Balmer lines (modes -7, -1 and 1)", lr_star_a},
        {"lr-star-g", "HD 217014 (G) 3700-7400 A with its reference spectrum (mode -6)", lr_star_g},
        {"emission", "gamma Cas (Be) around Halpha, its emission lines (mode 5)",
         [](const Overrides& o) { return own_lines(o, true); }},
        {"absorption", "zeta Peg (B8) around Halpha, its absorption lines (mode 6)",
         [](const Overrides& o) { return own_lines(o, false); }},
        {"extended", "the Moon filling the slit, external lamp (wide_source 1)", extended},
        {"demo", "a small night that reduces in seconds (mode 0, marked lines)", demo},
        {"bench", "10 frames of 2080 x 3096 with lamps, offsets, darks and flats (mode 0)", bench},
    };
    return table;
}

// Exact-name linear search; returns a pointer into the static table, valid for the program's life,
// or nullptr when no name matches.
const Scenario* find_scenario(const std::string& name) {
    for (const auto& scenario : scenarios())
        if (scenario.name == name) return &scenario;
    return nullptr;
}

}  // namespace korvane_sim
