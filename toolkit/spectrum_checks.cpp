/*
 * Measures catalogue lines in a calibrated profile by Gaussian fits and reports how far each
 * fitted centre lies from its catalogue wavelength. fit_line fits one window of samples;
 * measure_lines runs the two-window telluric procedure and keeps one outcome per line that lay
 * inside the profile, which check_liste_raies prints and measure_liste_raies returns without
 * printing. check_balmer_ecart picks its own recentred 31-sample windows and records through the
 * same printing helpers. Every path ends in line_means, whose means give the mean deviation and
 * the printed summary.
 */
#include "toolkit/spectrum_checks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "toolkit/console.h"
#include "toolkit/number_text.h"
#include "toolkit/numeric/edge_baseline.h"
#include "toolkit/numeric/fitting.h"
#include "toolkit/profile_operations.h"
#include "toolkit/telluric_lines.h"

namespace korvane_util::spectrum_checks {

namespace {
constexpr int kMaxFitEvaluations = 100;
constexpr std::size_t kBalmerHalfWindow = 15;  // samples each side of a Balmer line

// Rounded to two decimals and written in its shortest digits with at least one decimal: 6523.8,
// 0.05, 4861.03, 2.0.
std::string rounded_text(double value) { return float_text(std::round(value * 100.0) / 100.0); }

// Samples centre - half .. centre + half, when they all lie inside the profile.
bool window_inside(std::size_t centre, std::size_t half, std::size_t size) {
    // centre >= half is tested first so that centre - half, which callers take in size_t, cannot
    // wrap below zero.
    return centre >= half && centre + half < size;
}

LineMeasure measure(std::span<const double> wavelengths, std::span<const double> intensities,
                    double catalogue, const LineFit& fit) {
    // The profile value is read at the sample nearest the fitted centre, not at the catalogue
    // wavelength.
    const std::size_t at = nearest_index(wavelengths, fit.mu);
    return {catalogue, fit.mu, catalogue - fit.mu, fit.fwhm, intensities[at], fit.depth};
}

struct LineMeans {
    double deviation = 0.0, fwhm = 0.0, mu = 0.0;
};

// Means over the recorded lines; empty when none was recorded or their mean width is 0.
std::optional<LineMeans> line_means(const std::vector<LineMeasure>& lines) {
    if (lines.empty()) return std::nullopt;
    LineMeans means;
    for (const LineMeasure& line : lines) {
        means.deviation += line.deviation;
        means.fwhm += line.fwhm;
        means.mu += line.mu;
    }
    const auto count = static_cast<double>(lines.size());
    means.deviation /= count;
    means.fwhm /= count;
    means.mu /= count;
    // A zero mean width is refused because the summary divides the mean centre by it.
    if (means.fwhm == 0.0) return std::nullopt;
    return means;
}

std::optional<double> mean_deviation(const std::vector<LineMeasure>& lines) {
    const std::optional<LineMeans> means = line_means(lines);
    if (!means) return std::nullopt;
    return means->deviation;
}

// The summary lines; the mean deviation when lines were recorded and their mean width is not 0.
std::optional<double> summarise(const std::vector<LineMeasure>& lines) {
    const std::optional<LineMeans> means = line_means(lines);
    if (!means) return std::nullopt;
    print_line("---------------------------------");
    print_line("Mean deviation = " + fixed_text(means->deviation, 4) + " A");
    print_line("Mean FWHM = " + fixed_text(means->fwhm, 2) + " A");
    // The mean centre over the mean FWHM, cut toward zero: 6520 A and 0.8 A give 8150.
    print_line("Power resolution = " + std::to_string(static_cast<long long>(means->mu / means->fwhm)));
    return means->deviation;
}

void print_rejected(double catalogue) { print_line("theo : " + float_text(catalogue) + " >> lamb_mu : **"); }

void print_measure(const LineMeasure& line, const std::string& separator) {
    print_line("theo : " + float_text(line.catalogue) + " >> lamb_mu : " + rounded_text(line.mu) + separator +
               rounded_text(line.deviation));
}

// Records the fitted line with its console line ("theo : ... >> lamb_mu : ..." + separator +
// deviation), or prints it as rejected without a fit.
void record(LineCheck& check, std::span<const double> wavelengths, std::span<const double> intensities,
            double theo, const std::optional<LineFit>& fit, const std::string& separator) {
    if (!fit) {
        print_rejected(theo);
        return;
    }
    const LineMeasure line = measure(wavelengths, intensities, theo, *fit);
    print_measure(line, separator);
    check.lines.push_back(line);
}
}  // namespace

std::optional<LineFit> fit_line(std::span<const double> wavelengths, std::span<const double> intensities,
                                std::size_t first, std::size_t last, double start_mu, double step,
                                bool emission) {
    // A window that ends past the profile, or that holds fewer than five samples for the
    // three-parameter fit, is refused.
    if (last >= intensities.size() || last < first + 4) return std::nullopt;
    const auto x = wavelengths.subspan(first, last - first + 1);
    std::vector<double> y(x.size());
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] = emission ? intensities[first + i] : 1.0 - intensities[first + i];
    remove_edge_baseline(x, y);

    const CurveModel gaussian = [](std::span<const double> at, std::span<const double> p,
                                   std::span<double> out) {
        for (std::size_t i = 0; i < at.size(); ++i) out[i] = gauss_function(at[i], p[0], p[1], p[2]);
    };
    const CurveFitResult fit = curve_fit(gaussian, x, y, {0.1, start_mu, step}, kMaxFitEvaluations);
    // sigma enters the Gaussian squared, so a negative fitted value is the same curve and is taken
    // by its size; 2.355 is 2 sqrt(2 ln 2) rounded.
    const double sigma = std::abs(fit.parameters[2]);
    if (!fit.converged || !std::isfinite(fit.parameters[1]) || !std::isfinite(sigma)) return std::nullopt;
    return LineFit{fit.parameters[1], sigma, 2.355 * sigma, fit.parameters[0]};
}

namespace {
// One catalogue line that lay inside the profile: its measure, or none when a window refused it.
struct LineOutcome {
    double catalogue = 0.0;
    std::optional<LineMeasure> measure;
};

std::vector<LineOutcome> measure_lines(std::span<const double> wavelengths,
                                       std::span<const double> intensities, double step,
                                       std::span<const double> lines) {
    std::vector<LineOutcome> outcomes;
    // Refused input gives no outcome at all; a NaN step also fails !(step > 0.0).
    if (wavelengths.size() < 2 || intensities.size() != wavelengths.size() || !(step > 0.0)) return outcomes;
    // h is 1.5 A in whole samples: step 0.25 gives h = 6 and d = 1.5 A. With a step above 1.5, h
    // is 0, fit_line refuses the one-sample window and every line inside is rejected.
    const auto h = static_cast<std::size_t>(1.5 / step);
    const double d = static_cast<double>(h) * step;
    const double first = wavelengths.front(), last = wavelengths.back();
    for (double theo : lines) {
        // A line closer than d to either end leaves no outcome, so it is neither printed nor
        // counted.
        if (!(theo > first + d && theo < last - d)) continue;
        const std::size_t i = nearest_index(wavelengths, theo);
        // Both fits start from the sample nearest the catalogue wavelength, not from the wide
        // fit's centre.
        const double start = wavelengths[i];
        const std::optional<LineFit> wide =
            window_inside(i, h, wavelengths.size())
                ? fit_line(wavelengths, intensities, i - h, i + h, start, step, false)
                : std::nullopt;
        const double d2 = wide ? 1.5 * wide->fwhm : 0.0;
        // The second half-width is 1.5 FWHM in whole samples: step 0.25 and FWHM 1.2 A give d2 =
        // 1.8 A and h2 = 7, a 15-sample window.
        const double h2 = std::floor(d2 / step);
        if (!wide || h2 < 5 || h2 > 35) {
            outcomes.push_back({theo, std::nullopt});
            continue;
        }
        // A line too near an end for the second window is dropped silently, while one whose second
        // window leaves the sample range is kept as rejected.
        if (!(theo > first + d2 && theo < last - d2)) continue;
        const auto half = static_cast<std::size_t>(h2);
        const std::optional<LineFit> fit =
            window_inside(i, half, wavelengths.size())
                ? fit_line(wavelengths, intensities, i - half, i + half, start, step, false)
                : std::nullopt;
        outcomes.push_back(
            {theo,
             fit ? std::optional<LineMeasure>(measure(wavelengths, intensities, theo, *fit)) : std::nullopt});
    }
    return outcomes;
}

std::vector<LineMeasure> measured(const std::vector<LineOutcome>& outcomes) {
    std::vector<LineMeasure> lines;
    for (const LineOutcome& outcome : outcomes)
        if (outcome.measure) lines.push_back(*outcome.measure);
    return lines;
}
}  // namespace

LineCheck check_liste_raies(std::span<const double> wavelengths, std::span<const double> intensities,
                            double step, std::span<const double> lines) {
    const std::vector<LineOutcome> outcomes = measure_lines(wavelengths, intensities, step, lines);
    for (const LineOutcome& outcome : outcomes) {
        if (!outcome.measure) {
            print_rejected(outcome.catalogue);
            continue;
        }
        print_measure(*outcome.measure, " - ecart :");
    }
    LineCheck check{measured(outcomes), std::nullopt};
    check.mean_deviation = summarise(check.lines);
    return check;
}

LineCheck measure_liste_raies(std::span<const double> wavelengths, std::span<const double> intensities,
                              double step, std::span<const double> lines) {
    LineCheck check{measured(measure_lines(wavelengths, intensities, step, lines)), std::nullopt};
    check.mean_deviation = mean_deviation(check.lines);
    return check;
}

LineCheck check_atm(std::span<const double> wavelengths, std::span<const double> intensities, double step) {
    return check_liste_raies(wavelengths, intensities, step, kWaterVapourLines);
}

LineCheck check_balmer_ecart(std::span<const double> wavelengths, std::span<const double> intensities,
                             double step) {
    constexpr std::size_t kHalf = kBalmerHalfWindow;
    LineCheck check;
    // This blank line is printed even when the input is refused just below.
    print_line("");
    if (wavelengths.size() < 2 * kHalf + 1 || intensities.size() != wavelengths.size() || !(step > 0.0))
        return check;
    // d keeps the catalogue line at least 15 samples in from each end.
    const double d = static_cast<double>(kHalf) * step;
    const double first = wavelengths.front(), last = wavelengths.back();
    for (double theo : kBalmerLinesMeasured) {
        if (!(theo > first + d && theo < last - d)) continue;
        const std::size_t i = nearest_index(wavelengths, theo);
        if (!window_inside(i, kHalf, wavelengths.size())) continue;
        const auto window = intensities.subspan(i - kHalf, 2 * kHalf + 1);
        const auto lowest =
            static_cast<std::size_t>(std::min_element(window.begin(), window.end()) - window.begin());
        // A minimum at either end of the window (min_element takes the first) means the line is a
        // peak; with i = 100 and the maximum at window index 12 the fit is recentred on sample 97
        // and spans 82..112.
        const bool emission = lowest == 0 || lowest == 2 * kHalf;
        if (emission) print_line("emission");
        const std::size_t extremum =
            emission
                ? static_cast<std::size_t>(std::max_element(window.begin(), window.end()) - window.begin())
                : lowest;
        const std::size_t centre = i - kHalf + extremum;
        // A window recentred past an end of the profile leaves the line unmeasured.
        if (!window_inside(centre, kHalf, wavelengths.size())) continue;
        // start_mu stays at the catalogue's nearest sample even when the window has moved.
        const std::optional<LineFit> fit = fit_line(wavelengths, intensities, centre - kHalf, centre + kHalf,
                                                    wavelengths[i], step, emission);
        record(check, wavelengths, intensities, theo, fit, " ecart : ");
    }
    print_line("");
    check.mean_deviation = summarise(check.lines);
    print_line("");
    return check;
}

}  // namespace korvane_util::spectrum_checks
