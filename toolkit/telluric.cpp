// Synthetic telluric absorption from a molecular transmission model, and the two telluric file
// commands: division by a given transmission, and division by the model at the depth scale that
// fits the profile's own lines.
//
// The scale is fitted window by window on trend-free samples (soust_conti of the profile and of
// the model's absorption at unit scale), so a sloping continuum does not enter the scale.
#include "toolkit/telluric.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "toolkit/console.h"
#include "toolkit/file_checks.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"
#include "toolkit/number_text.h"
#include "toolkit/numeric/filters.h"
#include "toolkit/numeric/fitting.h"
#include "toolkit/numeric/interpolation.h"
#include "toolkit/profile_commands.h"
#include "toolkit/profile_operations.h"

namespace korvane_util {

namespace {

// FWHM = 2.355 sigma, so a width in angstroms becomes sigma = fwhm / step / 2.355 samples; for
// example, 0.5 A at a 0.1 A step gives about 2.12 samples.
constexpr double kSigmaToFwhm = 2.355;
// This widening lets the model cut reach past the profile's first and last wavelengths. A profile
// spanning 6540 - 6580 A asks the model for 6539 - 6581 A.
constexpr double kModelMargin = 1.0;  // angstroms beyond the wavelengths asked for
constexpr int kDivide = 3;            // math_spec flag
// Largest trend-free absorption of the model in a window below which no scale can be fitted.
constexpr double kLeastAbsorption = 1e-6;

// pro_telluric2 loads this once and reuses it for every window fit and for the final transmission.
// step is CDELT1 and turns widths in angstroms into samples.
struct MolecularModel {
    std::string file;
    std::vector<double> values, wavelengths;
    double step = 0.0;
};

MolecularModel load_model(const std::string& file) {
    auto [values, header] = load_spec_fits(file);
    std::vector<double> wavelengths = get_wavelength(header);
    const double step = header.get_real("CDELT1").value_or(0.0);
    // A missing CDELT1 reads as 0 and stops here. Because the test is negated, a NaN step stops
    // too.
    if (!(step > 0.0))
        stop(1, "ERROR: Molecular model " + file + " has CDELT1 = " + float_text(step) +
                    "; its wavelengths must increase.");
    return {file, std::move(values), std::move(wavelengths), step};
}

void scale_depth(std::vector<double>& transmission, double coefficient) {
    for (double& t : transmission) t = 1.0 - (1.0 - t) * coefficient;
}

// Samples from the first at or above a to the one before the first at or above b (increasing
// wavelengths), as [first, last).
std::pair<std::size_t, std::size_t> window_range(std::span<const double> wavelengths, double a, double b) {
    const auto first = std::lower_bound(wavelengths.begin(), wavelengths.end(), a);
    // Taking the max keeps last at or after first when b lies below a, so the range comes out
    // empty rather than reversed. Both lower_bound calls rely on increasing wavelengths.
    const auto last = std::max(first, std::lower_bound(wavelengths.begin(), wavelengths.end(), b));
    return {static_cast<std::size_t>(first - wavelengths.begin()),
            static_cast<std::size_t>(last - wavelengths.begin())};
}

std::string range_text(double a, double b) { return shortest_text(a) + " - " + shortest_text(b) + " A"; }

SpectrumProfile synth_telluric(const MolecularModel& model, double coefficient, double fwhm, double lambda1,
                               double lambda2) {
    const auto [first, last] = window_range(model.wavelengths, lambda1, lambda2);
    if (last - first < 2)
        stop(1, "ERROR: Molecular model " + model.file + " (" +
                    range_text(model.wavelengths.front(), model.wavelengths.back()) +
                    ") holds fewer than two samples in " + range_text(lambda1, lambda2) + ".");
    // The whole model is scaled and smoothed before the cut, so samples near the cut's ends are
    // smoothed with their real neighbours.
    std::vector<double> t = model.values;
    scale_depth(t, coefficient);
    t = gaussian_filter1d(t, fwhm / model.step / kSigmaToFwhm);
    return {{t.begin() + static_cast<std::ptrdiff_t>(first), t.begin() + static_cast<std::ptrdiff_t>(last)},
            {model.wavelengths.begin() + static_cast<std::ptrdiff_t>(first),
             model.wavelengths.begin() + static_cast<std::ptrdiff_t>(last)}};
}

std::vector<double> synth(const MolecularModel& model, std::span<const double> wavelengths,
                          double coefficient, double fwhm) {
    // An empty request returns at once, before front() or back() would be read.
    if (wavelengths.empty()) return {};
    SpectrumProfile t = synth_telluric(model, coefficient, fwhm, wavelengths.front() - kModelMargin,
                                       wavelengths.back() + kModelMargin);
    // Subtracting 1 turns transmission into absorption: 0 where nothing is absorbed, which matches
    // the interpolation's 0 outside the cut.
    for (double& v : t.values) v -= 1.0;
    return interp_linear(wavelengths, t.wavelengths, t.values);
}

// The scale c of the least-squares P = c M + offset over the window [a, b) of the profile `file`.
double window_scale(const MolecularModel& model, std::span<const double> wavelengths,
                    std::span<const double> values, double a, double b, double fwhm,
                    const std::string& file) {
    const auto [first, last] = window_range(wavelengths, a, b);
    if (last - first < 2)
        stop(1, "ERROR: The telluric window " + range_text(a, b) + " of " + file +
                    " holds fewer than two samples.");
    // The model must span the whole window; otherwise the zeros outside it would enter the fit as
    // false absence of absorption.
    if (model.wavelengths.front() > a || model.wavelengths.back() < b)
        stop(1, "ERROR: Molecular model " + model.file + " does not cover the telluric window " +
                    range_text(a, b) + ".");
    // Both sides lose their end-to-end trend, so a sloping continuum cannot leak into the slope
    // fitted below.
    const std::vector<double> p = soust_conti(values.subspan(first, last - first));
    // At coefficient 1.0, scale_depth then the minus 1 gives c (T - 1) for scale c, so this M is
    // the unit absorption and P = c M gives the scale directly.
    const std::vector<double> m =
        soust_conti(synth(model, wavelengths.subspan(first, last - first), 1.0, fwhm));
    const auto [low, high] = std::minmax_element(m.begin(), m.end());
    // A nearly flat M would leave the slope undetermined, so such a window stops instead of giving
    // an arbitrary scale.
    if (std::max(std::abs(*low), std::abs(*high)) < kLeastAbsorption)
        stop(1, "ERROR: Molecular model " + model.file + " shows no absorption in the telluric window " +
                    range_text(a, b) + ".");
    return polyfit(m, p, 1)[0];
}

}  // namespace

std::string molecular_model_file(const std::string& program_directory, const std::string& name) {
    return program_directory + "atmo_molecular/" + name + ".fits";
}

SpectrumProfile synth_telluric(const std::string& model_file, double coefficient, double fwhm, double lambda1,
                               double lambda2) {
    return synth_telluric(load_model(model_file), coefficient, fwhm, lambda1, lambda2);
}

std::vector<double> synth(const std::string& model_file, std::span<const double> wavelengths,
                          double coefficient, double fwhm) {
    return synth(load_model(model_file), wavelengths, coefficient, fwhm);
}

void pro_telluric(const std::string& path, const std::string& transmission, double coefficient, double sigma,
                  const std::string& input, const std::string& output, const std::string& extension) {
    // profile_file_or_fit uses the ".fit" file when the file with the run's extension does not
    // exist.
    const std::string transmission_file = profile_file_or_fit(path, transmission, extension);
    auto [t, t_header] = load_spec_fits(transmission_file);
    check_finite(t, transmission_file);
    scale_depth(t, coefficient);
    if (sigma > 0.0) t = gaussian_filter1d(t, sigma);
    const std::string input_file = path + input + extension;
    auto [values, header] = load_spec_fits(input_file);
    check_finite(values, input_file);
    // The transmission is divided on the input's wavelengths, with each file's own header giving
    // its axis.
    const SpectrumProfile corrected = math_spec(values, header, t, t_header, kDivide);
    save_spec_fits(path + output + extension, corrected.values, header);
    // The saved transmission is the one actually divided by, after the depth scaling and
    // smoothing.
    save_spec_fits(path + "__atmo" + extension, t, t_header);
}

void pro_telluric2(const std::string& path, const std::string& model_file, const std::string& input,
                   const std::string& output, const std::string& extension) {
    const std::string file = path + input + extension;
    auto [values, header] = load_spec_fits(file);
    check_finite(values, file);
    const std::vector<double> wavelengths = get_wavelength(header);
    // check_atm needs the step to size its fit windows; a missing CDELT1 gives 0 here.
    const TelluricCheck check = check_atm(wavelengths, values, header.get_real("CDELT1").value_or(0.0));
    print_line("Mean O-C = " + fixed_text(check.mean_oc, 3) + " A");
    print_line("Mean FWHM = " + fixed_text(check.mean_fwhm, 2) + " A");
    print_line("Power resolution = " + std::to_string(check.power_resolution));
    const MolecularModel model = load_model(model_file);
    check_finite(model.values, model_file);
    double sum = 0.0;
    // Each window's scale counts equally; any window that cannot be fitted stops the whole
    // command.
    for (const auto& [a, b] : kTelluricWindows)
        sum += window_scale(model, wavelengths, values, a, b, check.mean_fwhm, file);
    const double coefficient = sum / static_cast<double>(std::size(kTelluricWindows));
    print_line("Coefficient = " + fixed_text(coefficient, 4));
    // The absorption is interpolated at the input's own wavelengths, so after adding 1 it lines up
    // index by index with values.
    std::vector<double> transmission = synth(model, wavelengths, coefficient, check.mean_fwhm);
    for (double& t : transmission) t += 1.0;
    save_spec_fits(path + "@atmo" + extension, transmission, header);
    // guarded_ratio gives 1.0 where the transmission is within kSmallestDivisor of zero, so deep
    // model lines do not blow up the quotient.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = guarded_ratio(values[i], transmission[i]);
    save_spec_fits(path + output + extension, values, header);
}

}  // namespace korvane_util
