#include "engine/calibration_only_runs.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "engine/check_files.h"
#include "engine/formats.h"
#include "engine/output_files.h"
#include "engine/output_names.h"
#include "engine/parameters.h"
#include "engine/reduction_2d.h"
#include "engine/run_context.h"
#include "engine/target.h"
#include "toolkit/atmosphere.h"
#include "toolkit/balmer_refinement.h"
#include "toolkit/console.h"
#include "toolkit/correlation_refinement.h"
#include "toolkit/dispersion.h"
#include "toolkit/extraction.h"
#include "toolkit/file_checks.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"
#include "toolkit/line_identification.h"
#include "toolkit/line_positions.h"
#include "toolkit/numeric/fitting.h"
#include "toolkit/profile_operations.h"
#include "toolkit/response.h"
#include "toolkit/sky_subtraction.h"
#include "toolkit/stack_filters.h"

namespace korvane {

using korvane_util::Image;
using korvane_util::print_line;
using korvane_util::stop;

namespace {

// Gaussian sigma (pixels) of the continuum the star lines are measured against.
constexpr double kContinuumSigma = 47.0;

constexpr std::string_view kIncoherentStarLines = "ERROR: Incoherent table size between wavelenght and posx.";

// The lines that close the printout of the star modes: "End." and then a rule, status 0.
[[noreturn]] void end_with_rule() {
    print_line("End.");
    print_line(std::string(26, '-'));
    throw korvane_util::Stop(0);
}

// A Python list as printed: [a, b, c].
std::string list_text(std::span<const double> values) { return bracketed(values); }

// An array as printed: [a b c].
std::string array_text(std::span<const double> values) { return bracketed(values, " "); }

std::vector<double> sorted_pair(const ValuePair& pair) {
    return {std::min(pair.first, pair.second), std::max(pair.first, pair.second)};
}

// Everything the steps of a calibration-only mode share.
struct Mode : TargetContext {
    korvane_util::ImageStack& stack;  // the target's, sky-subtracted in place
    const ReducedTarget& reduced;
    std::vector<std::string>& racine_list;

    int first_row() const { return reduced.rows.front(); }
    std::vector<double> rows() const { return {reduced.rows.begin(), reduced.rows.end()}; }
    std::string raw_name() const { return "_" + compact_name(target.entry.catalogue_name) + "_raw"; }
};

// Sky subtraction with the four configured offsets, which the modes that subtract the sky
// whatever sky_remove says may not have been given.
void subtract_sky(Mode& m) {
    m.require_zones();
    korvane_util::subsky_quick(m.stack, m.rows(), m.state.sky_zones);
}

Image recentred_sum(const Mode& m) { return object_sum(m.stack, m.rows(), true); }

// Sum of rows centre - H to centre + H - 1.
std::vector<double> band_profile(const Mode& m, const Image& sum, int centre) {
    return korvane_util::extract_spec_one(sum, centre - m.bin(), centre + m.bin());
}

// Modes -5, -6, -7: the optional sky subtraction, the object sum with its zone check image,
// and the raw profile written as PATH + _name_raw. zone_image writes _check_bin; with check mode
// the sum is written as _step10 and, when marked_check, the marked copy as _step101. Returns the
// raw profile.
std::vector<double> write_raw_profile(Mode& m, bool zone_image, bool marked_check) {
    if (m.parameters.sky_remove == 1) {
        print_line("Sky substraction...");
        subtract_sky(m);
    }
    const Image sum = recentred_sum(m);
    if (zone_image || m.check()) {
        const Image marked = zone_check_image(sum, m.first_row(), m.state.sky_zones, m.bin());
        if (zone_image) write_check_image(m.context, "_check_bin", marked, m.first_header());
        if (m.check()) {
            write_check_image(m.context, "_step10", sum, m.first_header());
            if (marked_check) write_check_image(m.context, "_step101", marked, m.first_header());
        }
    }
    const std::vector<double> raw = band_profile(m, sum, m.first_row());
    write_check_profile(m.context, m.raw_name(), raw);
    print_line("Raw profile: " + m.file(m.raw_name()));
    return raw;
}

// "_rep_" + YYYYMMDD of the first image's DATE-OBS + "_" + the compact catalogue name.
std::string response_name(const Mode& m) {
    const std::optional<std::string> date_obs = m.first_header().get_text("DATE-OBS");
    if (!date_obs || date_obs->empty())
        stop(1,
             {"ERROR: DATE-OBS keyword missing in the first image of " + m.target.entry.catalogue_name + ".",
              "(the date names the response file)"});
    std::string date = *date_obs;
    date = date.substr(0, date.find('T'));
    date.erase(std::remove(date.begin(), date.end(), '-'), date.end());
    return "_rep_" + date + "_" + compact_name(m.target.entry.catalogue_name);
}

void require_reference(const Mode& m) {
    korvane_util::file_exist(m.context.calib_directory + *m.parameters.calib_file + m.context.extension);
}

std::vector<korvane_util::WavelengthZone> exclusion_zones(const RunParameters& p) {
    std::vector<korvane_util::WavelengthZone> zones;
    for (const auto& [low, high] : p.exclude_zones) zones.push_back({low, high});
    return zones;
}

// The star profile divided by its smoothed continuum; with a floor, smoothed values at or
// below 0 count as 1.
// The sky is subtracted first, whatever sky_remove says.
std::vector<double> normalised_star_profile(Mode& m, bool floor) {
    subtract_sky(m);
    const std::vector<double> star = band_profile(m, recentred_sum(m), m.target.posy0);
    if (m.check()) write_check_profile(m.context, "_profile0", star);
    std::vector<double> continuum = korvane_util::profile_gaussian_filtering(star, kContinuumSigma);
    if (m.check()) write_check_profile(m.context, "_profile00", continuum);
    std::vector<double> normalised(star.size());
    for (std::size_t i = 0; i < star.size(); ++i) {
        if (floor && continuum[i] <= 0.0) continuum[i] = 1.0;
        normalised[i] = star[i] / continuum[i];
    }
    if (m.check()) write_check_profile(m.context, "_profile000", normalised);
    return normalised;
}

void print_solution(const korvane_util::PolynomialFit& fit, const std::string& response_file) {
    print_line("Calibration coefficients:");
    print_line(coefficient_line(fit.coefficients));
    print_line(rms_line(fit.rms));
    print_line("Response file:");
    print_line(response_file);
}

void write_transmission(const Mode& m, const std::string& name, const std::vector<double>& values,
                        const std::vector<double>& wavelengths) {
    if (m.check()) write_check_profile(m.context, name, values, wavelengths);
}

// The response divided by the continuum transmission of the atmosphere at the target's
// elevation, normalised over norm_wave and written again over the same file.
void correct_response_for_atmosphere(const Mode& m, const std::string& response) {
    const RunParameters& p = m.parameters;
    if (!p.corr_atmo && !p.corr_atmo2) return;
    const std::string file = m.file(response);
    auto [values, header] = korvane_util::load_spec_fits(file);
    const std::vector<double> wavelengths = korvane_util::wavelength_axis(header, values.size());
    const double aod = p.corr_atmo ? *p.corr_atmo : p.corr_atmo2->first;
    const double elevation = m.target.elevation ? *m.target.elevation : p.corr_atmo2->second;
    print_line(p.corr_atmo ? "Atmospheric transmission correction..."
                           : "Atmospheric transmission correction (corr_atmo2 parameter)...");
    print_line("AOD = " + fixed(aod, 2));
    print_line("Angular elevation = " + fixed(elevation, 2) + " deg.");
    const korvane_util::AtmosphericTransmission t =
        korvane_util::atmo_transmission(values, wavelengths, elevation, aod, p.altitude.value_or(0.0));
    write_transmission(m, "_trans_rayleigh", t.rayleigh, wavelengths);
    write_transmission(m, "_trans_ozone", t.ozone, wavelengths);
    write_transmission(m, "_trans_aerosol", t.aerosol, wavelengths);
    if (m.context.calibration_mode == CalibrationMode::star_a_to_poly || !p.corr_atmo)
        write_transmission(m, "_trans_atmo", t.total, wavelengths);
    print_line("Normalize...");
    const std::vector<double> normalised =
        korvane_util::spec_norm(t.corrected, wavelengths, p.norm_wave->first, p.norm_wave->second);
    write_atomically(file, [&](const std::string& temporary) {
        korvane_util::save_response_fits("", temporary, wavelengths, normalised);
    });
}

// Beyond this expected error (columns RMS) the refined law is abandoned: on the faint nights
// measured, the refined laws that stood had expected errors of 0.3 to 1.2 columns, and a night
// whose copies scattered by thousands of columns started from a reference solution 50 columns off.
constexpr double kUndeterminedLawError = 5.0;

// calib_refine 1: the passes of a refinement, or why it was abandoned. `items` names what a pass
// fits ("lines", "windows"), `reference` the reference method's solution, kept when the refinement
// gives up, `lamp_like` the expected error (columns) beyond which the profile is too noisy for a
// law as good as a lamp's. A too-noisy refined law still stands, with a warning that gives its
// expected error: on faint simulated nights (S/N 30 per column) the refined law was 0.1 to 0.7
// column off where the reference method's solution was 0.2 to 36 columns off, so falling back
// would hand the observer a solution known to be worse. Returns whether the refined law stands.
bool report_refinement(const korvane_util::RefinedDispersion& refined, const std::string& items,
                       const std::string& dropped, const std::string& reference, double lamp_like) {
    for (std::size_t k = 0; k < refined.passes.size(); ++k) {
        const korvane_util::RefinementPass& pass = refined.passes[k];
        std::string line = "Pass " + std::to_string(k + 1) + ": " + std::to_string(pass.used) + " " + items;
        if (pass.dropped > 0) line += ", " + std::to_string(pass.dropped) + " " + dropped;
        print_line(line + ", RMS = " + fixed(pass.rms, 3) + " A, moved " + fixed(pass.movement, 3) +
                   " columns");
    }
    if (!refined.abandoned.empty()) {
        print_line("Refinement abandoned: " + refined.abandoned + "; " + reference + " is kept.");
        return false;
    }
    if (!refined.settled)
        print_line("Refinement stopped after " + std::to_string(refined.passes.size()) +
                   " passes, the last one still moving.");
    const std::string copies =
        std::to_string(korvane_util::kNoiseCopies) + " copies of the profile with noise of its own level";
    // No noisy copy converged again: the refined law's error cannot be told, and a law that noise of
    // the profile's own level undoes is no ground to set the reference method's solution aside.
    if (std::isnan(refined.expected_error)) {
        print_line("Refinement abandoned: the refined law could not be measured again on any of the " +
                   copies + "; " + reference + " is kept.");
        return false;
    }
    const std::string error = fixed(refined.expected_error, 3);
    print_line("Expected error of the refined law: " + error + " columns RMS (its measurement repeated on " +
               copies + ").");
    // Copies that scatter by columns do not find one law: the profile does not determine it.
    if (refined.expected_error > kUndeterminedLawError) {
        print_line("Refinement abandoned: the refined law moves by " + error + " columns RMS on the " +
                   copies + "; " + reference + " is kept.");
        return false;
    }
    if (refined.expected_error > lamp_like)
        print_line("Warning: the profile is too noisy for a law within " + shortest(lamp_like) +
                   " column over the detector; the refined law is kept, expected error " + error +
                   " columns RMS (on noisy profiles " + reference + " is usually further off).");
    return true;
}

korvane_util::SpectrumProfile load_reference(const Mode& m) {
    auto [values, header] = korvane_util::load_spec_fits(m.context.calib_directory +
                                                         *m.parameters.calib_file + m.context.extension);
    std::vector<double> wavelengths = korvane_util::wavelength_axis(header, values.size());
    return {std::move(values), std::move(wavelengths)};
}

// Mode -7 with calib_refine 1: every Balmer line the law puts on the detector measured against
// the reference star, and the law refitted; the first fit stays when that cannot converge. The
// response then takes the reference at the resolution found: `reference_sigma` (reference
// samples) is the smoothing for compute_response2, 0 when the refinement was abandoned.
struct HotStarSolution {
    korvane_util::PolynomialFit fit;
    double reference_sigma = 0.0;
};

HotStarSolution refined_balmer_fit(const Mode& m, const std::vector<double>& raw,
                                   const std::vector<double>& positions,
                                   const korvane_util::PolynomialFit& fit) {
    print_line("Refine the Balmer solution against the reference star (calib_refine 1)...");
    const korvane_util::SpectrumProfile reference = load_reference(m);
    const korvane_util::RefinedDispersion refined =
        korvane_util::refine_balmer_solution(raw, reference.wavelengths, reference.values, fit.coefficients,
                                             positions, static_cast<int>(m.parameters.polynomial_degree));
    if (!report_refinement(refined, "lines", "rejected beyond 3 sigma", "the solution of the lines found",
                           korvane_util::kBalmerLampLikeError))
        return {fit, 0.0};
    print_line("Calibration method: refined Balmer lines.");
    // The line spread function and the column's width, in reference samples at the mean dispersion.
    const double columns = static_cast<double>(raw.size());
    const double dispersion = (korvane_util::polyval(refined.coefficients, columns - 1.0) -
                               korvane_util::polyval(refined.coefficients, 0.0)) /
                              (columns - 1.0);
    const double step = reference.wavelengths[1] - reference.wavelengths[0];
    const double sigma =
        std::sqrt(refined.lsf_sigma * refined.lsf_sigma + 1.0 / 12.0) * std::abs(dispersion) / step;
    return {{refined.coefficients, refined.rms, {}}, -sigma};
}

// Mode -6 with calib_refine 1: the correlation solution looked at again on windows of equal
// wavelength span; it stays when the refinement cannot converge.
korvane_util::DispersionReview correlation_review(const RunParameters& p,
                                                  const std::vector<double>& compute) {
    return [&p, compute](std::span<const double> observed, std::span<const double> reference,
                         std::span<const double> wavelengths, const korvane_util::DispersionSolution& found) {
        print_line("Refine the correlation solution on equal wavelength spans (calib_refine 1)...");
        const korvane_util::RefinedDispersion refined = korvane_util::refine_correlation_solution(
            observed, wavelengths, reference, found.coefficients, static_cast<int>(p.polynomial_degree),
            compute[0], compute[1], exclusion_zones(p));
        if (!report_refinement(refined, "windows", "dropped (weak or ambiguous peak)",
                               "the solution of the correlation windows",
                               korvane_util::kCorrelationLampLikeError))
            return found;
        print_line("Calibration method: refined cross-correlation.");
        return korvane_util::DispersionSolution{refined.coefficients, refined.rms};
    };
}

// Mode -5: the raw profile and the zone check image.
[[noreturn]] void raw_profile_mode(Mode& m) {
    write_raw_profile(m, true, true);
    stop(0, std::initializer_list<std::string_view>{});
}

// Mode -6: a cool star against the reference spectrum gives the dispersion and the response.
[[noreturn]] void cool_star_mode(Mode& m) {
    const RunParameters& p = m.parameters;
    require_reference(m);
    const std::string response = response_name(m);
    const bool narrow = p.wide_source == 0;
    write_raw_profile(m, narrow, narrow);
    if (p.line_pos.size() < 2 || p.wavelength.size() < 2)
        stop(1, {"CONFIGURATION ERROR: line_pos and wavelength need two values each here.",
                 "(they give the starting dispersion of the automatic solution)"});
    const double x1 = std::min(p.line_pos[0], p.line_pos[1]), x2 = std::max(p.line_pos[0], p.line_pos[1]);
    const double w1 = std::min(p.wavelength[0], p.wavelength[1]),
                 w2 = std::max(p.wavelength[0], p.wavelength[1]);
    const double b = (w2 - w1) / (x2 - x1);
    const double a = w1 - x1 * b;
    const std::vector<double> compute = sorted_pair(*p.compute_wave), norm = sorted_pair(*p.norm_wave),
                              crop = sorted_pair(*p.crop_wave);
    print_line("Compute calibration functions...");
    const korvane_util::DispersionSolution solution = korvane_util::compute_auto_calib(
        m.context.working_path, m.context.calib_directory, m.raw_name(), *p.calib_file, response, a, b,
        compute[0], compute[1], norm[0], norm[1], crop[0], crop[1], static_cast<int>(p.polynomial_degree),
        exclusion_zones(p), p.sigma_gauss, p.sigma_resp, m.context.extension,
        p.calib_refine == 1 ? correlation_review(p, compute) : korvane_util::DispersionReview{});
    correct_response_for_atmosphere(m, response);
    print_solution({solution.coefficients, solution.rms, {}}, m.file(response));
    end_with_rule();
}

// Mode -7: the Balmer lines of a hot star give the dispersion, then the response; the results
// list is left in context.racine_list.
void hot_star_mode(Mode& m) {
    const RunParameters& p = m.parameters;
    require_reference(m);
    const std::string response = response_name(m);
    const std::vector<double> raw = write_raw_profile(m, p.wide_source == 0, true);
    const std::array<double, 2> xlimit =
        p.xlimit ? std::array<double, 2>{p.xlimit->first, p.xlimit->second}
                 : std::array<double, 2>{0.0, static_cast<double>(raw.size() - 1)};
    const korvane_util::BalmerLines lines = korvane_util::pro_lin_calib(raw, xlimit);
    if (lines.positions.size() != lines.wavelengths.size()) stop(1, kIncoherentStarLines);
    const std::vector<double> normalised = normalised_star_profile(m, true);
    const std::vector<double> positions = korvane_util::get_line_pos_absorption2(
        normalised, lines.positions, static_cast<double>(p.search_wide));
    print_line("Line coordinates find:");
    print_line(array_text(plus_one(positions)));
    print_line("Wavelength:");
    print_line(list_text(lines.wavelengths));
    HotStarSolution solution{
        korvane_util::fit_poly(positions, lines.wavelengths, static_cast<int>(p.polynomial_degree))};
    if (p.calib_refine == 1) solution = refined_balmer_fit(m, raw, positions, solution.fit);
    const korvane_util::PolynomialFit& fit = solution.fit;
    const std::vector<double> norm = sorted_pair(*p.norm_wave), crop = sorted_pair(*p.crop_wave);
    korvane_util::compute_response2(m.context.working_path, m.context.calib_directory, m.raw_name(),
                                    *p.calib_file, response, fit.coefficients, norm[0], norm[1], crop[0],
                                    crop[1], static_cast<int>(p.polynomial_degree), exclusion_zones(p),
                                    solution.reference_sigma, p.sigma_resp, m.context.extension);
    correct_response_for_atmosphere(m, response);
    print_solution(fit, m.file(response));
    print_line("End.");
    print_line(std::string(26, '-'));
    m.racine_list = {"results", list_text(fit.coefficients), shortest(fit.rms), m.file(response)};
}

// Mode -1: absorption lines of a star at the configured columns give the dispersion.
[[noreturn]] void star_lines_mode(Mode& m) {
    const RunParameters& p = m.parameters;
    if (p.line_pos.size() != p.wavelength.size()) stop(1, kIncoherentStarLines);
    const std::vector<double> normalised = normalised_star_profile(m, false);
    print_line("Search wide = " + natural(p.search_wide));
    if (p.shift_posx) print_line("Shift = " + list_text(p.line_pos));
    const std::vector<double> positions =
        korvane_util::get_line_pos_absorption2(normalised, p.line_pos, static_cast<double>(p.search_wide));
    print_line("Line coordinates find:");
    print_line(array_text(plus_one(positions)));
    print_line("Wavelength:");
    print_line(list_text(p.wavelength));
    const korvane_util::PolynomialFit fit =
        korvane_util::fit_poly(positions, p.wavelength, static_cast<int>(p.polynomial_degree));
    print_line("Computed wavelength:");
    print_line(array_text(korvane_util::get_calib_wave(fit.coefficients, positions)));
    print_line(residuals_line(fit.o_c));
    print_line(rms_line(fit.rms));
    print_line("Calibration coefficients:");
    print_line(coefficient_line(fit.coefficients));
    end_with_rule();
}

std::string three_decimals(std::span<const double> values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) text += (i ? " " : "") + fixed(values[i], 3);
    return text + "]";
}

// Mode -2: lamp lines of the target images at the configured columns give the dispersion,
// the line width and the resolving power.
[[noreturn]] void lamp_lines_mode(Mode& m) {
    const RunParameters& p = m.parameters;
    const std::vector<double> lamp = band_profile(m, m.reduced.calibration_sum, m.target.posy0);
    print_line("Evaluate lines position (2)...");
    std::vector<double> approximate = p.line_pos;
    for (double& x : approximate) x -= 1.0;
    const korvane_util::LinePositions found =
        korvane_util::get_line_pos(lamp, approximate, static_cast<double>(p.search_wide));
    const double fwhm =
        std::accumulate(found.fwhm.begin(), found.fwhm.end(), 0.0) / static_cast<double>(found.fwhm.size());
    const std::vector<double> shown = plus_one(found.positions);
    print_line(list_text(p.wavelength));
    print_line(std::string(16, '-'));
    print_line(array_text(shown));
    print_line(three_decimals(shown));
    print_line(std::string(16, '-'));
    print_line("Calibration function...");
    const korvane_util::PolynomialFit fit =
        korvane_util::fit_poly(found.positions, p.wavelength, static_cast<int>(p.polynomial_degree));
    print_line(residuals_line(fit.o_c));
    print_line(rms_line(fit.rms));
    if (m.check()) announce_check("_step13");
    const double wave_mean = std::accumulate(p.wavelength.begin(), p.wavelength.end(), 0.0) /
                             static_cast<double>(p.wavelength.size());
    const double dispersion = korvane_util::fit_poly(found.positions, p.wavelength, 1).coefficients.front();
    const double power = p.power_res ? *p.power_res : wave_mean / (fwhm * dispersion);
    print_line("FWHM = " + fixed(fwhm, 2) + " pixels");
    print_line("Dispersion = " + fixed(dispersion, 4) + " A/pixel");
    print_line("Resolution power = " + fixed(power, 0) + " @ " + fixed(wave_mean, 0) + " A");
    print_line("Calibration coefficients:");
    // The line above rounds the linear term to 4 decimals, up to a tenth of a column over a wide
    // detector: the full-precision line is the one to copy into calib_coef.
    stop(0,
         {coefficient_line(fit.coefficients), "calib_coef (full precision): " + list_text(fit.coefficients)});
}

}  // namespace

void run_points_to_poly(const RunContext&, const RunParameters& parameters) {
    if (parameters.wavelength.size() != parameters.line_pos.size())
        stop(1, "ERROR: Incoherent size of fit_wavelength and line_pos parameters.");
    if (parameters.shift_posx) {
        print_line("Shitted posx:");
        print_line(list_text(parameters.line_pos));
    }
    const korvane_util::PolynomialFit fit = korvane_util::fit_poly(
        parameters.line_pos, parameters.wavelength, static_cast<int>(parameters.polynomial_degree));
    const std::string rule(37, '-');
    print_line(rule);
    print_line("Polynomial fit");
    print_line("calib_coef: " + list_text(fit.coefficients));
    print_line(rule);
    print_line(residuals_line(fit.o_c));
    stop(0, rms_line(fit.rms));
}

void run_calibration_mode(RunContext& context, const RunParameters& parameters, const BatchState& state,
                          PreparedTarget& target, ReducedTarget& reduced) {
    Mode m{{context, parameters, state, target}, target.stack, reduced, context.racine_list};
    switch (context.calibration_mode) {
        case CalibrationMode::raw_profile:
            raw_profile_mode(m);
        case CalibrationMode::star_g_to_poly:
            cool_star_mode(m);
        case CalibrationMode::star_a_to_poly:
            hot_star_mode(m);
            return;
        case CalibrationMode::star_to_poly:
            star_lines_mode(m);
        case CalibrationMode::lamp_to_poly:
            lamp_lines_mode(m);
        default:
            return;
    }
}

}  // namespace korvane
