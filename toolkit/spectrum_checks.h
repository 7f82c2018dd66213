// Checks of the wavelength scale of a calibrated profile, for the editor's spectrum tab: the
// water-vapour lines around H-alpha and the hydrogen Balmer lines are fitted by Gaussians and
// compared with their catalogue wavelengths. Wavelengths in angstroms, samples from 0; the
// console lines go out through print_line.
//
// Their own namespace: the editor's telluric check (ten lines, windows of 5 to 35 samples, lines
// that do not fit are skipped) is not check_atm of telluric_lines.h (four lines, which stops the
// run when one cannot be found), though both bear the name the program gives them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace korvane_util::spectrum_checks {

inline constexpr std::array<double, 9> kBalmerLinesMeasured = {3770.6,  3797.87, 3835.38, 3889.05, 3970.07,
                                                               4101.74, 4340.47, 4861.33, 6562.85};
inline constexpr std::array<double, 13> kBalmerLinesLabelled = {3711.94, 3721.91, 3734.34, 3750.12, 3770.6,
                                                                3797.87, 3835.38, 3889.05, 3970.07, 4101.74,
                                                                4340.47, 4861.33, 6562.85};

// The Gaussian fitted to one line.
struct LineFit {
    double mu = 0.0;     // centre, angstroms
    double sigma = 0.0;  // width, angstroms (positive)
    double fwhm = 0.0;   // 2.355 sigma
    double depth = 0.0;  // A: the line's depth (height for an emission line) above the window's baseline
};

// Fits A exp(-(lambda - mu)^2 / (2 sigma^2)) to the samples first .. last (inclusive) once a
// straight line through the window's first two and last two samples is subtracted; the data are
// 1 - intensity (absorption) or the intensity itself (emission). Levenberg-Marquardt with at most
// 100 evaluations from A = 0.1, mu = start_mu, sigma = step. Empty when the fit does not converge
// or the window holds fewer than five samples.
std::optional<LineFit> fit_line(std::span<const double> wavelengths, std::span<const double> intensities,
                                std::size_t first, std::size_t last, double start_mu, double step,
                                bool emission);

// One measured line.
struct LineMeasure {
    double catalogue = 0.0;  // catalogue wavelength
    double mu = 0.0;         // measured centre
    double deviation = 0.0;  // catalogue - mu: positive when the line is measured too blue
    double fwhm = 0.0;
    double intensity = 0.0;  // profile value at the sample nearest mu
    double depth = 0.0;      // fitted depth below the window's baseline
};

struct LineCheck {
    std::vector<LineMeasure> lines;
    // Mean deviation of the recorded lines; empty when none was recorded or their mean width is 0.
    std::optional<double> mean_deviation;
};

// The telluric-style check of `lines`: windows of +-1.5 A, then +-1.5 FWHM once the width is
// known; lines whose second window would be under 5 or over 35 samples are rejected as too noisy.
// Prints one line per catalogue line and the summary (mean deviation, mean FWHM, resolving power).
LineCheck check_liste_raies(std::span<const double> wavelengths, std::span<const double> intensities,
                            double step, std::span<const double> lines);

// The same measurement without a console line, for a processing run's own check.
LineCheck measure_liste_raies(std::span<const double> wavelengths, std::span<const double> intensities,
                              double step, std::span<const double> lines);

// check_liste_raies on the ten water-vapour lines (kWaterVapourLines).
LineCheck check_atm(std::span<const double> wavelengths, std::span<const double> intensities, double step);

// The Balmer lines measured in windows of 31 samples recentred on the line's extremum; a minimum
// at an end of its window marks an emission line, measured on its maximum. Prints as the
// telluric check does, with blank lines around.
LineCheck check_balmer_ecart(std::span<const double> wavelengths, std::span<const double> intensities,
                             double step);

}  // namespace korvane_util::spectrum_checks
