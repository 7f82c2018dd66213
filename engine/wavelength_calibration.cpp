/*
 * Calibrates a target's extracted profiles in wavelength for each CalibrationMode and resamples
 * them onto a common grid. calibrate_target builds a Calibration state and extracts the lamp
 * profile when the mode uses one. It then measures line positions on the lamp, or on each image's
 * lateral profile, and either fits a polynomial, takes calib_coef as given, or takes calib_coef
 * plus a shift per image. On the lamp path the lamp is resampled first, because that step sets the
 * mean shift that calibrate_raw_profiles applies to every image. The result keeps each image's
 * polynomial and shift, which the uncertainty propagation repeats.
 */
#include "engine/wavelength_calibration.h"

#include <algorithm>
#include <cmath>

#include "engine/check_files.h"
#include "engine/formats.h"
#include "engine/output_files.h"
#include "engine/parameters.h"
#include "engine/plots.h"
#include "engine/run_context.h"
#include "toolkit/console.h"
#include "toolkit/dispersion.h"
#include "toolkit/extraction.h"
#include "toolkit/line_identification.h"
#include "toolkit/line_positions.h"
#include "toolkit/numeric/fitting.h"
#include "toolkit/numeric/statistics.h"
#include "toolkit/profile_operations.h"

namespace korvane {

using korvane_util::Image;
using korvane_util::print_line;
using korvane_util::row_of;
using korvane_util::stop;

namespace {

using enum CalibrationMode;

// Every grid built and every resampling done in this file uses this factor, so lamp, per-image and
// sequence profiles share one grid density.
constexpr double kSamplingFactor = 2.0;

// Truncates toward zero, so 412.8 becomes 412. The emission searches take these integers as
// starting points.
std::vector<int> whole(std::span<const double> positions) {
    std::vector<int> out;
    for (double x : positions) out.push_back(static_cast<int>(x));
    return out;
}

// Check lists of positions: 3 decimals, no exponent.
std::string positions_text(std::span<const double> positions) {
    std::string text = "[";
    for (std::size_t i = 0; i < positions.size(); ++i) text += (i ? ", " : "") + fixed(positions[i], 3);
    return text + "]";
}

// The run's state while one target is calibrated.
struct Calibration : TargetContext {
    // Held by reference, so a Calibration must not outlive the reduced target given to
    // calibrate_target.
    const ReducedTarget& reduced;
    CalibratedTarget result;

    std::vector<double> lamp_profile;                   // modes 0 and 2
    std::vector<double> line_list;                      // pixel positions searched
    std::vector<double> wavelengths;                    // angstroms of the line list
    std::vector<double> measured;                       // modes 0 and 2: refined positions
    std::vector<std::vector<double>> per_image;         // modes 3 to 6: positions of each image
    std::vector<double> line_shifts;                    // mode 2: wavelength minus polynomial, per line
    std::optional<korvane_util::LampLines> last_found;  // automatic lines of the last search

    bool automatic() const { return parameters.auto_calib.has_value(); }
    // Every per-image loop counts images by the rows of the raw profiles; lateral_profiles and
    // per_image are indexed with the same count.
    std::size_t images() const { return reduced.raw_profiles.rows(); }
};

// auto_calib's pair and auto_calib_th drive the search. Finding no line stops the run with code 1,
// so every caller gets at least one position.
korvane_util::LampLines search_lines(const Calibration& c, std::span<const double> profile) {
    korvane_util::LampLines lines = korvane_util::auto_calib_lines(
        profile, c.parameters.auto_calib->first, c.parameters.auto_calib->second, c.parameters.auto_calib_th,
        static_cast<int>(c.parameters.check_mode));
    if (lines.positions.empty()) stop(1, "ERROR : Automatic lines search failure.");
    return lines;
}

void plot_found_lines(const Calibration& c, std::span<const double> profile) {
    // Needs last_found from an earlier search. Each peak height is read at the truncated position,
    // so 412.8 reads sample 412. The plot is written to _step12.png under the working path.
    const korvane_util::LampLines& lines = *c.last_found;
    std::vector<double> peaks;
    for (double x : lines.positions) peaks.push_back(profile[static_cast<std::size_t>(x)]);
    std::vector<std::string> labels;
    for (double w : lines.wavelengths) labels.push_back(shortest(w));
    plot_lines_png(c.context.working_path + "_step12.png", profile, lines.positions, peaks, labels,
                   "Calibration");
}

void print_shift_posx(const Calibration& c) {
    if (c.parameters.shift_posx) print_line("Shift posx = " + natural(*c.parameters.shift_posx));
}

void require_line_pos_for_shift(const Calibration& c) {
    // The shift modes measure at line_pos even when auto_calib found lines, so line_pos must have
    // been given.
    if (!c.parameters.has_line_pos)
        stop(1, {"CONFIGURATION ERROR: line_pos parameter is mandatory to measure the spectral shift.",
                 "(the automatic line search gives no positions for it)"});
}

void measure_lamp_lines(Calibration& c) {
    const RunParameters& p = c.parameters;
    // An automatic search replaces both the position list and the wavelengths. Otherwise the
    // positions found during reduction take precedence over the line_pos parameter, and the
    // wavelengths come from the parameter.
    if (c.automatic()) {
        print_line("Automatic search of calibration lines...");
        c.last_found = search_lines(c, c.lamp_profile);
        c.line_list = c.last_found->positions;
        c.wavelengths = c.last_found->wavelengths;
        print_line("Number of calibration lines find = " + std::to_string(c.line_list.size()));
    } else {
        print_shift_posx(c);
        c.line_list = c.reduced.line_positions.empty() ? p.line_pos : c.reduced.line_positions;
        c.wavelengths = p.wavelength;
    }
    // get_line_pos refines each listed position within search_wide and measures its FWHM. The mean
    // FWHM is later used for the resolving power.
    const korvane_util::LinePositions lines =
        korvane_util::get_line_pos(c.lamp_profile, c.line_list, static_cast<double>(p.search_wide));
    c.measured = lines.positions;
    c.result.fwhm = korvane_util::mean(lines.fwhm);
    // In lamp_shift each line's shift is its wavelength minus calib_coef evaluated at its emission
    // peak, which is searched in twice search_wide from the truncated line_pos. A wavelength of
    // 6678.15 against a computed 6678.05 gives 0.10. calibrate_lamp_profile averages these shifts.
    if (c.mode() == lamp_shift) {
        require_line_pos_for_shift(c);
        const std::vector<int> approximate = whole(p.line_pos);
        const std::vector<double> emission = korvane_util::get_line_pos_emission(
            c.lamp_profile, approximate, 2.0 * static_cast<double>(p.search_wide));
        if (c.check()) {
            print_line("Lines position:");
            print_line(positions_text(emission));
        }
        if (emission.size() != p.wavelength.size())
            stop(1, "ERROR: Different size between wavelength and line_pos parameters");
        const std::vector<double> computed = korvane_util::get_calib_wave(p.calib_coef, emission);
        for (std::size_t i = 0; i < emission.size(); ++i)
            c.line_shifts.push_back(p.wavelength[i] - computed[i]);
    }
    if (c.check()) {
        announce_check("_step12");
        print_line(bracketed(c.wavelengths));
        print_line(std::string(10, '-'));
        // Positions are printed 1-based through plus_one.
        print_line(positions_text(plus_one(c.measured)));
        print_line(std::string(10, '-'));
        if (c.automatic()) plot_found_lines(c, c.lamp_profile);
    }
}

void measure_lateral_lines(Calibration& c) {
    const RunParameters& p = c.parameters;
    if (!c.automatic()) {
        // lateral_lines takes the positions found during reduction and the other lateral modes
        // take line_pos. An empty list falls back to line_pos.
        c.line_list = c.mode() == lateral_lines ? c.reduced.line_positions : p.line_pos;
        if (c.line_list.empty()) c.line_list = p.line_pos;
        c.wavelengths = p.wavelength;
    }
    std::vector<double> first_fwhm;
    for (std::size_t i = 0; i < c.images(); ++i) {
        const std::vector<double> lateral = row_of(c.reduced.lateral_profiles, i);
        if (c.automatic()) {
            if (i == 0) print_line("Automatic search of calibration lines...");
            c.last_found = search_lines(c, lateral);
            // Each image is searched again, and each must find as many lines as the image before
            // it, hence as the first. Every image's positions are paired with a single wavelength
            // list.
            if (i > 0 && c.last_found->positions.size() != c.line_list.size())
                stop(1, {"ERROR: Automatic lines search found " +
                             std::to_string(c.last_found->positions.size()) + " lines in image " +
                             std::to_string(i + 1) + " but " + std::to_string(c.line_list.size()) +
                             " in the first image.",
                         "(give line_pos and wavelength instead of auto_calib)"});
            c.line_list = c.last_found->positions;
            c.wavelengths = c.last_found->wavelengths;
            if (i == 0)
                print_line("Number of calibration lines find = " + std::to_string(c.line_list.size()));
        }
        std::vector<double> positions;
        // absorption_shift measures dips without an FWHM, so this function leaves result.fwhm
        // unchanged in that mode. The other modes keep the mean FWHM of the first image.
        if (c.mode() == absorption_shift) {
            positions = korvane_util::get_line_pos_absorption2(lateral, c.line_list,
                                                               static_cast<double>(p.search_wide));
        } else {
            const korvane_util::LinePositions lines =
                korvane_util::get_line_pos(lateral, c.line_list, static_cast<double>(p.search_wide));
            positions = lines.positions;
            if (i == 0) first_fwhm = lines.fwhm;
        }
        if (c.check()) print_line(positions_text(positions));
        c.per_image.push_back(std::move(positions));
    }
    if (!first_fwhm.empty()) c.result.fwhm = korvane_util::mean(first_fwhm);
    if (c.check()) {
        announce_check("_step12");
        print_line(bracketed(c.wavelengths));
        if (c.automatic()) {
            print_line(std::string(7, '-'));
            // The check prints the last image's positions, 1-based.
            print_line(positions_text(plus_one(c.per_image.back())));
            print_line(std::string(7, '-'));
            plot_found_lines(c, row_of(c.reduced.lateral_profiles, 0));
        }
    }
}

void print_fit(const korvane_util::PolynomialFit& fit) {
    print_line("Calibration coefficients:");
    print_line(coefficient_line(fit.coefficients));
    print_line(residuals_line(fit.o_c));
    print_line(rms_line(fit.rms));
}

// Overwrites the kept fit, so when it is called once per image the last image's fit is what
// remains.
void keep_fit(Calibration& c, const korvane_util::PolynomialFit& fit) {
    c.result.polynomial = fit.coefficients;
    c.result.residuals = fit.o_c;
    c.result.rms = fit.rms;
}

void print_predefined(const Calibration& c) {
    print_line("Calibration coefficients:");
    print_line(coefficient_line(c.parameters.calib_coef));
}

void fit_lamp_polynomial(Calibration& c) {
    print_line("Calibration function...");
    if (c.measured.size() != c.wavelengths.size())
        stop(1, "ERROR: Different size between wavelength and line_pos parameters");
    // The slope is the first coefficient of a degree-1 fit and the second-to-last of calib_coef,
    // so coefficients run from the highest power down. This slope is kept as the dispersion in
    // angstroms per pixel.
    c.result.dispersion = korvane_util::fit_poly(c.measured, c.wavelengths, 1).coefficients[0];
    const korvane_util::PolynomialFit fit =
        korvane_util::fit_poly(c.measured, c.wavelengths, static_cast<int>(c.parameters.polynomial_degree));
    keep_fit(c, fit);
    if (c.check()) announce_check("_step13");
    print_fit(fit);
}

// Images x points from the resampled profiles of each image.
void store_profiles(Calibration& c, const std::vector<std::vector<double>>& profiles) {
    c.result.profiles = Image(profiles.size(), c.result.grid.size());
    for (std::size_t i = 0; i < profiles.size(); ++i)
        std::copy(profiles[i].begin(), profiles[i].end(), c.result.profiles.row(i));
}

void fit_lateral_polynomials(Calibration& c) {
    print_line("Lateral mode calibration...");
    if (c.per_image.front().size() != c.wavelengths.size())
        stop(1, "ERROR: different size between wavelength and line_pos parameters");
    // The grid comes from the first image's linear fit, so every image shares it. Each image is
    // then resampled with its own full-degree polynomial and a shift of 0.
    const korvane_util::PolynomialFit linear = korvane_util::fit_poly(c.per_image.front(), c.wavelengths, 1);
    c.result.dispersion = linear.coefficients[0];
    c.result.grid = korvane_util::get_calib_spec_size(row_of(c.reduced.raw_profiles, 0), linear.coefficients,
                                                      kSamplingFactor);
    std::vector<std::vector<double>> profiles;
    for (std::size_t i = 0; i < c.images(); ++i) {
        if (c.per_image[i].size() != c.wavelengths.size())
            stop(1, "ERROR: different size between wavelength and line_pos parameters");
        const korvane_util::PolynomialFit fit = korvane_util::fit_poly(
            c.per_image[i], c.wavelengths, static_cast<int>(c.parameters.polynomial_degree));
        profiles.push_back(korvane_util::calib_spec_one2(row_of(c.reduced.raw_profiles, i), fit.coefficients,
                                                         c.result.grid));
        c.result.resampling.push_back({fit.coefficients, 0.0});
        // Only the first image's fit is printed, while keep_fit leaves the last image's fit in the
        // result.
        if (i == 0) print_fit(fit);
        keep_fit(c, fit);
    }
    store_profiles(c, profiles);
}

const char* predefined_label(CalibrationMode mode) {
    switch (mode) {
        case lateral_shift:
            return "Predefined calibration function and lateral mode...";
        case emission_shift:
            return "Predefined calibration function and peak emission mode...";
        default:
            return "Predefined calibration function and absorption mode...";
    }
}

// Modes 4 to 6: calib_coef plus one shift per image measured on its own lines.
void shift_per_image(Calibration& c) {
    const RunParameters& p = c.parameters;
    const std::vector<double>& coefficients = p.calib_coef;
    print_line(predefined_label(c.mode()));
    c.result.polynomial = coefficients;
    // The dispersion and the linear part are the last two coefficients: for [a, b, c] the slope is
    // b and the linear part is [b, c]. calib_coef therefore needs at least two coefficients.
    c.result.dispersion = coefficients[coefficients.size() - 2];
    const std::vector<double> linear(coefficients.end() - 2, coefficients.end());
    c.result.grid =
        korvane_util::get_calib_spec_size(row_of(c.reduced.raw_profiles, 0), linear, kSamplingFactor);
    const korvane_util::FitsHeader grid_header = grid_profile_header(c.result.grid);
    const double window = 2.0 * static_cast<double>(p.search_wide);
    std::vector<std::vector<double>> profiles;
    print_predefined(c);
    for (std::size_t i = 0; i < c.images(); ++i) {
        const std::vector<double> raw = row_of(c.reduced.raw_profiles, i);
        const std::vector<double> lateral = row_of(c.reduced.lateral_profiles, i);
        // Raw and lateral profiles are both resampled with calib_coef; the lateral one is used
        // only for the check files.
        std::vector<double> calibrated = korvane_util::calib_spec_one2(raw, coefficients, c.result.grid);
        std::vector<double> calibrated_lateral =
            korvane_util::calib_spec_one2(lateral, coefficients, c.result.grid);
        if (i == 0 && c.check())
            write_check_profile(c.context, "_lateral2", calibrated_lateral, c.result.grid);
        std::vector<double> positions;
        // lateral_shift measures line_list on the lateral profile. emission_shift and
        // absorption_shift measure line_pos on the target's raw profile.
        if (c.mode() == lateral_shift) {
            positions = korvane_util::get_line_pos_emission(lateral, whole(c.line_list), window);
        } else {
            require_line_pos_for_shift(c);
            positions = c.mode() == emission_shift
                            ? korvane_util::get_line_pos_emission(raw, whole(p.line_pos), window)
                            : korvane_util::get_line_pos_absorption2(raw, p.line_pos, window);
        }
        if (positions.size() != c.wavelengths.size())
            stop(1, "ERROR: Different size between wavelength and line_pos parameters");
        const std::vector<double> computed = korvane_util::get_calib_wave(coefficients, positions);
        std::vector<double> differences;
        for (std::size_t j = 0; j < positions.size(); ++j)
            differences.push_back(c.wavelengths[j] - computed[j]);
        // The shift is the mean of wavelength minus computed over the lines. Differences of [0.2,
        // -0.4] give -0.1 A, which moves the resampled profile.
        const double shift = korvane_util::mean(differences);
        calibrated = korvane_util::shift_spec_one(calibrated, grid_header, shift, 0);
        calibrated_lateral = korvane_util::shift_spec_one(calibrated_lateral, grid_header, shift, 0);
        if (c.check()) {
            print_line("---");
            print_line("Lines position:");
            print_line(positions_text(positions));
            print_line("Spectral shift:");
            print_line(bracketed(differences));
            print_line("Mean spectral shift = " + fixed(shift, 3) + " A");
            print_line("Measured wavelength:");
            print_line(bracketed(computed));
            if (i == 0) write_check_profile(c.context, "_lateral3", calibrated_lateral, c.result.grid);
        }
        // mean_shift ends up holding the last image's shift. Each image's own shift goes into
        // resampling, which is used later to resample its variance the same way.
        c.result.mean_shift = shift;
        c.result.resampling.push_back({coefficients, shift});
        profiles.push_back(std::move(calibrated));
    }
    if (c.check()) announce_check("_step13");
    store_profiles(c, profiles);
}

void print_resolving_power(Calibration& c) {
    const std::vector<double>& grid = c.result.grid;
    // wave_mean is the middle sample of the grid. The measured power is wave_mean over FWHM times
    // dispersion: 6563 / (2.5 * 0.1) gives about 26252. power_res, when given, replaces it.
    c.result.wave_mean = grid[grid.size() / 2];
    const double measured = c.result.wave_mean / (c.result.fwhm * c.result.dispersion);
    c.result.resolving_power = c.parameters.power_res.value_or(measured);
    print_line("FWHM = " + fixed(c.result.fwhm, 2) + " pixels");
    print_line("Dispersion = " + fixed(c.result.dispersion, 4) + " A/pixel");
    print_line("Resolution power = " + fixed(*c.result.resolving_power, 0) + " @ " +
               fixed(c.result.wave_mean, 0) + " A");
}

void write_cropped_check(const Calibration& c, const std::string& name, std::span<const double> profile,
                         std::span<const double> grid) {
    if (!c.parameters.crop_wave) {
        write_check_profile(c.context, name, profile, grid);
        return;
    }
    // Cropping to crop_wave needs a header that describes the grid, built here from the grid
    // itself.
    korvane_util::FitsHeader header = grid_profile_header(grid);
    const korvane_util::SpectrumProfile cropped = korvane_util::spec_crop(
        profile, grid, c.parameters.crop_wave->first, c.parameters.crop_wave->second, header);
    write_check_profile(c.context, name, cropped.values, cropped.wavelengths);
}

void calibrate_lamp_profile(Calibration& c) {
    print_line("Resampling...");
    // The lamp is resampled with the result's polynomial, either the fit or calib_coef.
    korvane_util::CalibratedProfile lamp =
        korvane_util::calib_spec_one(c.lamp_profile, c.result.polynomial, kSamplingFactor);
    if (c.check()) {
        announce_check("_step14");
        write_check_profile(c.context, "_profile3", lamp.values, lamp.wavelengths);
    }
    if (c.mode() == lamp_shift) {
        if (c.check()) {
            print_line("Spectral shift:");
            print_line(bracketed(c.line_shifts));
        }
        // mean_shift is set only here. calibrate_raw_profiles dereferences it in lamp_shift mode,
        // so this step must run first.
        c.result.mean_shift = korvane_util::mean(c.line_shifts);
        print_line("Mean spectral shift = " + fixed(*c.result.mean_shift, 3) + " A");
    }
    // The lamp's grid is needed by print_resolving_power; calibrate_raw_profiles replaces it later
    // with the grid of the sequence.
    c.result.grid = lamp.wavelengths;
    print_resolving_power(c);
    if (c.check()) {
        announce_check("_step14");
        // The shifted lamp is written only as the check profile; the unshifted one was written
        // earlier under the same name.
        if (c.mode() == lamp_shift)
            lamp.values = korvane_util::shift_spec_one(lamp.values, grid_profile_header(lamp.wavelengths),
                                                       *c.result.mean_shift, 0);
        write_cropped_check(c, "_profile3", lamp.values, lamp.wavelengths);
    }
}

void calibrate_raw_profiles(Calibration& c) {
    // all.values holds points by images, so the result is transposed into images by points below.
    // In lamp_shift the same mean shift moves every image.
    korvane_util::CalibratedProfiles all =
        korvane_util::calib_spec(c.reduced.raw_profiles, c.result.polynomial, kSamplingFactor);
    c.result.grid = all.wavelengths;
    if (c.mode() == lamp_shift)
        korvane_util::shift_spec(all.values, grid_profile_header(all.wavelengths), *c.result.mean_shift, 0);
    // Every image records the same polynomial and shift, which the variance resampling repeats.
    c.result.resampling.assign(
        c.images(), Resampling{c.result.polynomial, c.mode() == lamp_shift ? *c.result.mean_shift : 0.0});
    c.result.profiles = Image(all.values.columns(), all.values.rows());
    for (std::size_t k = 0; k < all.values.columns(); ++k)
        for (std::size_t x = 0; x < all.values.rows(); ++x) c.result.profiles(k, x) = all.values(x, k);
}

void write_sequence_checks(const Calibration& c) {
    announce_check("_step15");
    print_line("-> @pro1...@pro" + std::to_string(c.images()));
    for (std::size_t i = 0; i < c.images(); ++i)
        write_cropped_check(c, "@pro" + std::to_string(i + 1), row_of(c.result.profiles, i), c.result.grid);
}

}  // namespace

CalibratedTarget calibrate_target(const RunContext& context, const RunParameters& parameters,
                                  const BatchState& state, const PreparedTarget& target,
                                  const ReducedTarget& reduced) {
    // The aggregate fills TargetContext from the four arguments and value-initialises every
    // working field.
    Calibration c{{context, parameters, state, target}, reduced, {}, {}, {}, {}, {}, {}, {}, {}};
    const CalibrationMode mode = c.mode();
    const bool lamp = c.does().uses_lamp;
    if (lamp) {
        // The lamp is extracted from the calibration sum between posy0 - bin and posy0 + bin;
        // posy0 120 with bin 10 gives 110 to 130.
        c.lamp_profile =
            korvane_util::extract_spec_one(reduced.calibration_sum, c.posy0() - c.bin(), c.posy0() + c.bin());
        if (c.check()) write_check_profile(context, "_profile2", c.lamp_profile);
    } else if (mode != calib_poly && c.check()) {
        write_check_profile(context, "_lateral1", row_of(reduced.lateral_profiles, 0));
    }
    if (c.check()) announce_check("_step11");
    // The list is set from line_pos here; the measuring functions may replace it afterwards.
    if (c.does().lines_on_trace) {
        c.line_list = parameters.line_pos;
        print_shift_posx(c);
    }
    // calib_poly measures no lines at all.
    if (mode != calib_poly) {
        print_line("Evaluate lines position (1)...");
        if (lamp)
            measure_lamp_lines(c);
        else
            measure_lateral_lines(c);
    }
    switch (mode) {
        case calib_lamp:
            fit_lamp_polynomial(c);
            break;
        case calib_poly:
        case lamp_shift:
            print_line(mode == calib_poly ? "Predefined calibration function..."
                                          : "Predefined calibration function + computed shift...");
            c.result.polynomial = parameters.calib_coef;
            c.result.dispersion = parameters.calib_coef[parameters.calib_coef.size() - 2];
            print_predefined(c);
            if (c.check()) announce_check("_step13");
            break;
        case lateral_lines:
            fit_lateral_polynomials(c);
            break;
        default:
            shift_per_image(c);
            break;
    }
    // The lateral modes print the resolving power here, after their fit, since they have no lamp.
    // The lamp modes print it inside calibrate_lamp_profile, and absorption_shift does not print
    // it.
    if (mode == lateral_lines || mode == lateral_shift || mode == emission_shift) print_resolving_power(c);
    if (lamp) calibrate_lamp_profile(c);
    // This runs after calibrate_lamp_profile, which supplies the mean shift, and it replaces the
    // grid with that of the sequence.
    if (mode == calib_lamp || mode == calib_poly || mode == lamp_shift) calibrate_raw_profiles(c);
    // calib_poly has no measured FWHM, so its resolving power is power_res or 0.
    if (mode == calib_poly) c.result.resolving_power = parameters.power_res.value_or(0.0);
    if (c.check()) write_sequence_checks(c);
    return std::move(c.result);
}

}  // namespace korvane
