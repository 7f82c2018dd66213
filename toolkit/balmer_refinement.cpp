/*
 * Refines a polynomial wavelength law by sliding a reference spectrum over each predicted Balmer
 * line and refitting the law from the columns found. refine_balmer_solution starts from a straight
 * law through the lines already found. It then predicts every listed line's column and search
 * window from the current law, and picks the reference's line spread width once, on the first
 * pass. Each pass measures the lines (measure_lines, best_match, continuum_misfit), refits with
 * 3-sigma rejection and repeats until no line moves more than the tolerance. The final law and a
 * callable from balmer_remeasure, which repeats one measurement on a profile copy, go to
 * noise_law_error.
 */
#include "toolkit/balmer_refinement.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "toolkit/dispersion.h"
#include "toolkit/line_identification.h"
#include "toolkit/numeric/fitting.h"
#include "toolkit/numeric/statistics.h"

namespace korvane_util {

namespace {

// With a reach of 3 columns this gives round(3 / 0.05) = 60 steps on each side, 121 shifts in all.
constexpr double kShiftStep = 0.05;            // columns between the shifts tried
constexpr double kUsableFraction = 0.6;        // of a window's columns, to compare at all
constexpr double kReach = 3.0;                 // columns searched once the law holds the lines
// Example: a line predicted 200 columns from the nearest found line is searched over 3 + 0.025 *
// 200 = 8 columns on the first pass.
constexpr double kExtrapolationReach = 0.025;  // more columns per column away from a found line
constexpr double kRejectSigma = 3.0;
constexpr double kSmallestHalfWidth = 8.0;  // columns
// Line spread functions tried for the reference, sigma in columns.
constexpr double kLsfSigmas[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 3.5, 4.0};

// Residual sum of squares of the best fit of y by a quadratic continuum times t, over u in -1..1.
double continuum_misfit(std::span<const double> y, std::span<const double> t, std::span<const double> u) {
    // Normal equations of the three-parameter least-squares fit; the continuum multiplies the
    // template instead of being added to it, so line depth scales with the continuum.
    Eigen::Matrix3d normal = Eigen::Matrix3d::Zero();
    Eigen::Vector3d right = Eigen::Vector3d::Zero();
    for (std::size_t i = 0; i < y.size(); ++i) {
        const Eigen::Vector3d basis(t[i], t[i] * u[i], t[i] * u[i] * u[i]);
        normal += basis * basis.transpose();
        right += basis * y[i];
    }
    // With u kept in -1..1 the three basis columns are of similar size, which keeps this 3x3
    // system well conditioned for the LDLT solve.
    const Eigen::Vector3d p = normal.ldlt().solve(right);
    double sum = 0.0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        const double r = y[i] - t[i] * (p[0] + p[1] * u[i] + p[2] * u[i] * u[i]);
        sum += r * r;
    }
    return sum;
}

// Best shift and its misfit relative to the profile's own sum of squares.
struct Match {
    double shift = 0.0;
    double misfit = 0.0;
};

std::optional<Match> best_match(std::span<const double> profile, const ColumnReference& templ, double centre,
                                double half_width, double reach) {
    const double n = static_cast<double>(profile.size());
    // Window bounds on whole columns; e.g. centre 100.4 with half width 8 gives columns 93..108.
    const double low = std::ceil(centre - half_width), high = std::floor(centre + half_width);
    std::vector<double> columns;
    // Columns are clipped to the profile, and the template is tested only at x - reach and x +
    // reach, the two extreme shifts tried.
    for (double x = std::max(low, 0.0); x <= std::min(high, n - 1.0); ++x)
        if (std::isfinite(profile[static_cast<std::size_t>(x)]) && std::isfinite(templ.at(x - reach)) &&
            std::isfinite(templ.at(x + reach)))
            columns.push_back(x);
    // The fraction is taken of the unclipped width, so a window cut by an edge loses columns:
    // centre 100, half width 8 needs 11 of 17; centre 3 keeps only 0..11, 12 columns.
    if (static_cast<double>(columns.size()) < kUsableFraction * (high - low + 1.0)) return std::nullopt;
    std::vector<double> y, u, t(columns.size());
    double scale = 0.0;
    for (double x : columns) {
        y.push_back(profile[static_cast<std::size_t>(x)]);
        // u runs from -1 to 1 across the window, the variable of the quadratic continuum.
        u.push_back((x - centre) / half_width);
        // Sum of squares of the profile, used to make the returned misfit relative.
        scale += y.back() * y.back();
    }
    const int steps = static_cast<int>(std::round(reach / kShiftStep));
    std::vector<double> misfit;
    for (int k = -steps; k <= steps; ++k) {
        const double s = k * kShiftStep;
        // The template is read at x - s, so a positive shift puts the profile's line at a larger
        // column than the reference predicts.
        for (std::size_t i = 0; i < columns.size(); ++i) t[i] = templ.at(columns[i] - s);
        misfit.push_back(continuum_misfit(y, t, u));
    }
    const auto best =
        static_cast<std::size_t>(std::min_element(misfit.begin(), misfit.end()) - misfit.begin());
    // A minimum at either end means the true shift may lie beyond the reach, so no shift is
    // reported.
    if (best == 0 || best + 1 == misfit.size()) return std::nullopt;
    // The vertex offset is added in steps to the best index; e.g. steps 60, best 70, offset -0.2
    // gives (70 - 60 - 0.2) * 0.05 = 0.49 columns.
    const double offset = parabola_vertex(misfit[best - 1], misfit[best], misfit[best + 1]);
    return Match{(static_cast<double>(best) - steps + offset) * kShiftStep, misfit[best] / scale};
}

// A line of the list the law puts on the detector, with its search window in columns.
struct PredictedLine {
    double wavelength;
    double column;
    double half_width;
    double reach;
};

std::vector<PredictedLine> predicted_lines(std::span<const double> coefficients, std::size_t columns,
                                           std::span<const double> found, bool first_pass) {
    std::vector<PredictedLine> lines;
    for (double w : kBalmerIdentificationLines) {
        // Lines the law does not put on the detector are skipped.
        const std::optional<double> column = column_of_wavelength(coefficients, w, columns);
        if (!column) continue;
        // Local dispersion in angstroms per column, from the law across one column around the
        // line.
        const double dispersion =
            std::abs(polyval(coefficients, *column + 0.5) - polyval(coefficients, *column - 0.5));
        double reach = kReach;
        if (first_pass && !found.empty()) {
            double distance = std::numeric_limits<double>::infinity();
            for (double x : found) distance = std::min(distance, std::abs(x - *column));
            reach += kExtrapolationReach * distance;
        }
        // Half width example: 60 angstroms at 2 angstroms per column gives 30 columns; at 10
        // angstroms per column the 6 columns are raised to 8.
        lines.push_back(
            {w, *column, std::max(kBalmerWindowHalfWidth / dispersion, kSmallestHalfWidth), reach});
    }
    return lines;
}

struct Measured {
    std::vector<double> columns;
    std::vector<double> wavelengths;
    std::vector<double> predicted;
    double misfit = 0.0;
};

Measured measure_lines(std::span<const double> profile, const ColumnReference& templ,
                       const std::vector<PredictedLine>& lines) {
    Measured m;
    for (const PredictedLine& line : lines) {
        const std::optional<Match> match =
            best_match(profile, templ, line.column, line.half_width, line.reach);
        if (!match) continue;
        // Lines without a match are skipped, so columns, wavelengths and predicted stay parallel,
        // entry by entry.
        m.columns.push_back(line.column + match->shift);
        m.wavelengths.push_back(line.wavelength);
        m.predicted.push_back(line.column);
        // The summed misfit grows with the number of lines, so it is only compared between runs
        // measuring the same count.
        m.misfit += match->misfit;
    }
    return m;
}

// The line spread function under which the reference matches the most lines best.
double best_lsf(std::span<const double> profile, std::span<const double> wavelengths,
                std::span<const double> values, std::span<const double> coefficients,
                const std::vector<PredictedLine>& lines) {
    double best_sigma = kLsfSigmas[0], best_misfit = std::numeric_limits<double>::infinity();
    std::size_t best_count = 0;
    for (double sigma : kLsfSigmas) {
        const Measured m = measure_lines(
            profile, ColumnReference(wavelengths, values, coefficients, profile.size(), sigma), lines);
        // More lines win first, then the lower summed misfit; with strict comparisons the earlier,
        // narrower sigma stays on a full tie.
        if (m.columns.size() > best_count || (m.columns.size() == best_count && m.misfit < best_misfit)) {
            best_sigma = sigma, best_misfit = m.misfit, best_count = m.columns.size();
        }
    }
    return best_sigma;
}

// A law of higher degree through a few blue lines swings away beyond them: the first pass
// predicts the lines with the straight law that the solution gives through the lines found.
std::vector<double> first_prediction(std::span<const double> coefficients, std::span<const double> found) {
    // A single found line cannot fix a straight law, so the given law is used as it stands.
    if (found.size() < 2) return {coefficients.begin(), coefficients.end()};
    // Straight fit through the wavelengths the given law assigns to the found columns.
    return polyfit(found, polyval(coefficients, found), 1);
}

// The law through the measured lines, those beyond kRejectSigma of the first fit left out;
// `kept` counts the lines of the law returned.
PolynomialFit fit_lines(const Measured& m, int degree, std::size_t& kept) {
    PolynomialFit fit = fit_poly(m.columns, m.wavelengths, degree);
    std::vector<double> residuals(m.columns.size());
    for (std::size_t i = 0; i < residuals.size(); ++i)
        residuals[i] = m.wavelengths[i] - polyval(fit.coefficients, m.columns[i]);
    const double spread = standard_deviation(residuals);
    std::vector<double> kept_columns, kept_wavelengths;
    // A line stays unless its residual is strictly beyond 3 spreads, so one exactly at the
    // threshold is kept.
    for (std::size_t i = 0; i < residuals.size(); ++i)
        if (!(std::abs(residuals[i]) > kRejectSigma * spread))
            kept_columns.push_back(m.columns[i]), kept_wavelengths.push_back(m.wavelengths[i]);
    // kept reports the clipped count even when no refit follows, and the caller compares it with
    // degree + 2.
    kept = kept_columns.size();
    // Refit only when something was rejected and enough lines remain for the degree; otherwise the
    // first fit is returned.
    if (kept < m.columns.size() && kept > static_cast<std::size_t>(degree))
        fit = fit_poly(kept_columns, kept_wavelengths, degree);
    return fit;
}

// The lines measured once more from the refined law on a copy of the profile, and the law they
// give; each line is compared with the reference on its own, so one pass follows the noise.
Remeasure balmer_remeasure(std::span<const double> reference_wavelengths,
                           std::span<const double> reference_values, std::span<const double> law,
                           double lsf_sigma, int degree, std::size_t columns) {
    // The law is copied into the closure; the reference spans are views captured by value, so
    // their data must stay alive while the callable is used.
    return [=, law = std::vector<double>(law.begin(), law.end())](
               std::span<const double> copy) -> std::optional<std::vector<double>> {
        const Measured m = measure_lines(
            copy, ColumnReference(reference_wavelengths, reference_values, law, columns, lsf_sigma),
            predicted_lines(law, columns, {}, false));
        std::size_t kept = 0;
        if (m.columns.size() < static_cast<std::size_t>(degree) + 2) return std::nullopt;
        const PolynomialFit fit = fit_lines(m, degree, kept);
        if (kept < static_cast<std::size_t>(degree) + 2) return std::nullopt;
        return fit.coefficients;
    };
}

std::string too_few(std::size_t lines, int degree) {
    return "only " + std::to_string(lines) + " Balmer lines could be measured, " +
           std::to_string(degree + 2) + " are needed for a polynomial of degree " + std::to_string(degree);
}

}  // namespace

std::optional<double> template_shift(std::span<const double> profile, const ColumnReference& templ,
                                     double centre, double half_width, double reach) {
    const std::optional<Match> match = best_match(profile, templ, centre, half_width, reach);
    if (!match) return std::nullopt;
    return match->shift;
}

RefinedDispersion refine_balmer_solution(std::span<const double> profile,
                                         std::span<const double> reference_wavelengths,
                                         std::span<const double> reference_values,
                                         std::span<const double> coefficients,
                                         std::span<const double> initial_columns, int degree) {
    RefinedDispersion result;
    // The first pass predicts from the straight law, not from the given higher-degree law.
    std::vector<double> law = first_prediction(coefficients, initial_columns);
    const std::size_t needed = static_cast<std::size_t>(degree) + 2;
    std::vector<double> previous_columns, previous_wavelengths;
    for (int pass = 0; pass < kBalmerRefinePasses; ++pass) {
        const std::vector<PredictedLine> lines =
            predicted_lines(law, profile.size(), initial_columns, pass == 0);
        // The width is chosen once, against the straight first law, and kept for later passes and
        // for the remeasure.
        if (pass == 0)
            result.lsf_sigma = best_lsf(profile, reference_wavelengths, reference_values, law, lines);
        const Measured m = measure_lines(
            profile,
            ColumnReference(reference_wavelengths, reference_values, law, profile.size(), result.lsf_sigma),
            lines);
        if (m.columns.size() < needed) return abandoned_refinement(too_few(m.columns.size(), degree));
        std::size_t kept = 0;
        const PolynomialFit fit = fit_lines(m, degree, kept);
        if (kept < needed) return abandoned_refinement(too_few(kept, degree));
        if (!strictly_monotonic(fit.coefficients, profile.size()))
            return abandoned_refinement("the refitted law is not monotonic over the profile");
        double movement = 0.0;
        // A line's movement is measured from its column in the previous pass, found by equal
        // wavelength, or else from its predicted column; e.g. 512.0 predicted and 512.3 measured
        // gives 0.3, and a later 512.31 gives 0.01, not below the 0.01 tolerance.
        for (std::size_t i = 0; i < m.columns.size(); ++i) {
            double before = m.predicted[i];
            for (std::size_t j = 0; j < previous_wavelengths.size(); ++j)
                if (previous_wavelengths[j] == m.wavelengths[i]) before = previous_columns[j];
            movement = std::max(movement, std::abs(m.columns[i] - before));
        }
        // Records kept lines, the lines rejected by the clipping, the fit's rms and the largest
        // movement.
        result.passes.push_back({kept, m.columns.size() - kept, fit.rms, movement});
        law = fit.coefficients;
        result.rms = fit.rms;
        previous_columns = m.columns, previous_wavelengths = m.wavelengths;
        // Without settling, the loop ends after kBalmerRefinePasses passes with settled false, and
        // the last law is still returned.
        if (movement < kBalmerRefineTolerance) {
            result.settled = true;
            break;
        }
    }
    result.coefficients = law;
    // The reference seen through the final law and width, the model the noise estimate works from.
    const std::vector<double> model =
        reference_on_columns(reference_wavelengths, reference_values, law, profile.size(), result.lsf_sigma);
    result.expected_error = noise_law_error(profile, model, law,
                                            balmer_remeasure(reference_wavelengths, reference_values, law,
                                                             result.lsf_sigma, degree, profile.size()));
    return result;
}

}  // namespace korvane_util
