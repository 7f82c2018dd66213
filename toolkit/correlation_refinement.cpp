/*
 * Refines a wavelength law by cross-correlating the continuum-normalised observation, in fixed
 * windows across the profile, with the reference spectrum seen through the current law. In each
 * window the correlation peak is found over whole lags, judged for strength and rivals, then
 * placed between columns. The window centre is then paired with the wavelength that shift implies,
 * and a sigma-clipped fit through those pairs gives the next law. refine_correlation_solution
 * first chooses the reference's line spread width, then repeats passes, wide search first and
 * narrow after, until the law settles. Finally it hands noise_law_error a callable from
 * correlation_remeasure that reruns three passes on a copy.
 */
#include "toolkit/correlation_refinement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "toolkit/numeric/fitting.h"
#include "toolkit/numeric/interpolation.h"
#include "toolkit/numeric/savgol.h"

namespace korvane_util {

namespace {

constexpr int kFirstReach = 20;    // columns of lag searched around the reference method's law
constexpr int kReach = 5;          // once the law has been refined
// A local maximum nearer than this to the peak counts as part of it, not as a rival.
constexpr int kRivalDistance = 2;  // lags between the peak and a rival local maximum
// Fraction of a window's columns needed both to try the window and for a single correlation to
// count.
constexpr double kUsableFraction = 0.3;
constexpr double kFineStep = 0.05;  // columns between the lags placing a peak
// The fine lags span 20 * 0.05 = 1 column on each side of the whole-lag peak, 41 correlations.
constexpr int kFineSteps = 20;      // fine lags on each side of the whole-lag peak
// Line spread functions tried for the reference, sigma in columns.
constexpr double kLsfSigmas[] = {0.0, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 3.5, 4.0};

// Pearson correlation of observed(x) and reference(x - lag) over the usable columns where the
// reference is known; NaN with fewer than `enough` of them.
double correlation_at(std::span<const double> observed, const ReferenceAt& reference,
                      const std::vector<bool>& usable, double lag, std::size_t enough) {
    // Single-pass sums; the covariance and variances are formed from them after the loop.
    double so = 0.0, sr = 0.0, soo = 0.0, srr = 0.0, sor = 0.0;
    std::size_t count = 0;
    for (std::size_t x = 0; x < observed.size(); ++x) {
        if (!usable[x]) continue;
        const double o = observed[x], r = reference(static_cast<double>(x) - lag);
        if (!std::isfinite(r)) continue;
        so += o, sr += r, soo += o * o, srr += r * r, sor += o * r;
        ++count;
    }
    // At least 3 columns, even when the window's fraction gives fewer.
    if (count < std::max<std::size_t>(enough, 3)) return std::numeric_limits<double>::quiet_NaN();
    const double m = static_cast<double>(count);
    const double cov = sor - so * sr / m, vo = soo - so * so / m, vr = srr - sr * sr / m;
    // A flat observation or reference has no correlation; the negated tests also turn NaN
    // variances into NaN.
    if (!(vo > 0.0) || !(vr > 0.0)) return std::numeric_limits<double>::quiet_NaN();
    return cov / std::sqrt(vo * vr);
}

struct Peak {
    double shift;
    double height;
};

// The highest of the correlations c (NaN for none), lags first + k step.
std::size_t highest(const std::vector<double>& c) {
    // Returns 0 when no value is finite, so callers must test c[best]; ties keep the lower lag.
    std::size_t best = 0;
    for (std::size_t k = 1; k < c.size(); ++k)
        if (std::isfinite(c[k]) && (!std::isfinite(c[best]) || c[k] > c[best])) best = k;
    return best;
}

// Whole lags find the peak and judge it; lags kFineStep apart around it place it, and a parabola
// through the three highest of those refines it.
std::optional<Peak> correlation_peak(std::span<const double> observed, const ReferenceAt& reference,
                                     const std::vector<bool>& usable, int reach) {
    // Same fraction as the window test, applied to the window length handed in.
    const std::size_t enough =
        static_cast<std::size_t>(kUsableFraction * static_cast<double>(observed.size()));
    std::vector<double> c;
    for (int lag = -reach; lag <= reach; ++lag)
        c.push_back(correlation_at(observed, reference, usable, lag, enough));
    const std::size_t best = highest(c);
    // A missing or weak peak is refused.
    if (!std::isfinite(c[best]) || c[best] < kCorrelationWeakPeak) return std::nullopt;
    // A peak at an end of the lags, or without finite neighbours for the parabola, is refused.
    if (best == 0 || best + 1 == c.size() || !std::isfinite(c[best - 1]) || !std::isfinite(c[best + 1]))
        return std::nullopt;
    // Any other local maximum more than kRivalDistance lags away and nearly as high makes the lag
    // ambiguous, and the window is refused.
    for (std::size_t k = 1; k + 1 < c.size(); ++k) {
        const bool local = c[k] >= c[k - 1] && c[k] >= c[k + 1];
        if (local && k != best && std::abs(static_cast<int>(k) - static_cast<int>(best)) > kRivalDistance &&
            c[k] >= kCorrelationAmbiguousPeak * c[best])
            return std::nullopt;
    }
    // Whole-lag position of the peak; e.g. reach 5 and best 7 give lag 2.
    const double whole = static_cast<double>(best) - reach;
    std::vector<double> fine;
    for (int k = -kFineSteps; k <= kFineSteps; ++k)
        fine.push_back(correlation_at(observed, reference, usable, whole + k * kFineStep, enough));
    const std::size_t top = highest(fine);
    // If the fine peak reaches an end or lacks a neighbour, the whole-lag parabola places it
    // instead.
    if (top == 0 || top + 1 == fine.size() || !std::isfinite(fine[top - 1]) || !std::isfinite(fine[top + 1]))
        return Peak{whole + parabola_vertex(c[best - 1], c[best], c[best + 1]), c[best]};
    const double offset = parabola_vertex(fine[top - 1], fine[top], fine[top + 1]);
    // Example: whole 2, top 23, offset 0.3 gives 2 + (23 - 20 + 0.3) * 0.05 = 2.165 columns; the
    // height stays the whole-lag one.
    return Peak{whole + (static_cast<double>(top) - kFineSteps + offset) * kFineStep, c[best]};
}

bool inside(double w, double low, double high) { return w >= low && w <= high; }

// The windows of one pass: pairs (window centre, its true wavelength under the measured shift).
struct Windows {
    std::vector<double> columns;
    std::vector<double> wavelengths;
    std::size_t dropped = 0;
    double height = 0.0;  // sum of the peak heights kept
};

Windows correlate(std::span<const double> observed, std::span<const double> reference_wavelengths,
                  std::span<const double> reference_values, std::span<const double> law, double sigma,
                  double compute_low, double compute_high, const std::vector<WavelengthZone>& zones,
                  int reach) {
    const std::size_t n = observed.size();
    // The observation is normalised here and the reference below, so both are compared as line
    // depths.
    const std::vector<double> on = normalize_continuum(observed);
    const ColumnReference seen(reference_wavelengths, reference_values, law, n, sigma);
    // The reference's own continuum, smoothed on whole columns, divided out at any real column in
    // normalised.
    const std::vector<double> continuum = savgol_filter(seen.columns(), kContinuumWindow, kContinuumOrder);
    // The reference normalised as the observation is, at any real column: its continuum is smooth
    // enough to be read between columns.
    const auto normalised = [&](double y) {
        return seen.at(y) / interp_linear_at(continuum.data(), continuum.size(), 1, y);
    };
    std::vector<double> wavelengths(n);
    for (std::size_t x = 0; x < n; ++x) wavelengths[x] = polyval(law, static_cast<double>(x));
    // Masked telluric zones and non-finite observed columns take no part in any correlation.
    std::vector<bool> usable = telluric_mask(wavelengths, zones);
    for (std::size_t x = 0; x < n; ++x) usable[x] = usable[x] && std::isfinite(on[x]);
    Windows w;
    // Only windows that fit entirely in the profile are laid, kCorrelationStep columns apart.
    for (std::size_t x0 = 0; x0 + kCorrelationWindow <= n; x0 += kCorrelationStep) {
        // Window centre, rounded down for an odd width.
        const double centre = static_cast<double>(x0 + kCorrelationWindow / 2);
        // Windows whose centre wavelength under the current law lies outside the compute range are
        // skipped without counting as dropped.
        if (!inside(polyval(law, centre), compute_low, compute_high)) continue;
        const std::vector<bool> window_usable(usable.begin() + x0, usable.begin() + x0 + kCorrelationWindow);
        if (static_cast<double>(std::count(window_usable.begin(), window_usable.end(), true)) <
            kUsableFraction * kCorrelationWindow)
            continue;
        // Maps the window's local column y to the profile column x0 + y.
        const auto window_reference = [&](double y) { return normalised(static_cast<double>(x0) + y); };
        const std::optional<Peak> peak = correlation_peak(std::span(on).subspan(x0, kCorrelationWindow),
                                                          window_reference, window_usable, reach);
        if (!peak) {
            ++w.dropped;
            continue;
        }
        w.columns.push_back(centre);
        // The observed feature at the centre matches the reference at centre - shift, whose
        // wavelength under the current law is taken as the centre's true one; e.g. centre 132,
        // shift 1.5 gives law(130.5).
        w.wavelengths.push_back(polyval(law, centre - peak->shift));
        w.height += peak->height;
    }
    return w;
}

constexpr int kNoisePasses =
    3;  // a window sees a law change averaged over its span: one pass follows it part way

// The windows laid again from the refined law on a copy of the profile, for kNoisePasses passes,
// and the law they give.
Remeasure correlation_remeasure(std::span<const double> reference_wavelengths,
                                std::span<const double> reference_values, std::span<const double> law,
                                double lsf_sigma, int degree, double compute_low, double compute_high,
                                const std::vector<WavelengthZone>& zones) {
    return [=, law = std::vector<double>(law.begin(), law.end())](
               std::span<const double> copy) -> std::optional<std::vector<double>> {
        // Each copy starts again from the final law, not from the previous copy's result.
        std::vector<double> remeasured = law;
        for (int pass = 0; pass < kNoisePasses; ++pass) {
            const Windows w = correlate(copy, reference_wavelengths, reference_values, remeasured, lsf_sigma,
                                        compute_low, compute_high, zones, kReach);
            if (w.columns.size() < static_cast<std::size_t>(degree) + 2) return std::nullopt;
            // Each pass lays the windows with the law the previous pass gave.
            remeasured = polyfit_sigma_clip(w.columns, w.wavelengths, degree).coefficients;
        }
        return remeasured;
    };
}

std::string too_few(std::size_t windows, int degree) {
    return "only " + std::to_string(windows) + " correlation windows show a clear peak, " +
           std::to_string(degree + 2) + " are needed for a polynomial of degree " + std::to_string(degree);
}

}  // namespace

std::optional<double> correlation_shift(std::span<const double> observed, const ReferenceAt& reference,
                                        const std::vector<bool>& usable, int reach) {
    const std::optional<Peak> peak = correlation_peak(observed, reference, usable, reach);
    if (!peak) return std::nullopt;
    return peak->shift;
}

RefinedDispersion refine_correlation_solution(std::span<const double> observed,
                                              std::span<const double> reference_wavelengths,
                                              std::span<const double> reference_values,
                                              std::span<const double> coefficients, int degree,
                                              double compute_low, double compute_high,
                                              const std::vector<WavelengthZone>& zones) {
    RefinedDispersion result;
    std::vector<double> law(coefficients.begin(), coefficients.end());
    const std::size_t needed = static_cast<std::size_t>(degree) + 2;
    // No window could be laid on a shorter profile.
    if (observed.size() < kCorrelationWindow)
        return abandoned_refinement("the profile is shorter than one correlation window");
    // With -1 the first sigma is always taken, even when no window shows a peak and the height is
    // 0.
    double best_height = -1.0;
    std::size_t best_count = 0;
    for (double sigma : kLsfSigmas) {
        const Windows w = correlate(observed, reference_wavelengths, reference_values, law, sigma,
                                    compute_low, compute_high, zones, kFirstReach);
        // More windows win first, then the higher summed peak height; strict comparisons keep the
        // earlier sigma on a full tie.
        if (w.columns.size() > best_count || (w.columns.size() == best_count && w.height > best_height))
            result.lsf_sigma = sigma, best_height = w.height, best_count = w.columns.size();
    }
    for (int pass = 0; pass < kCorrelationRefinePasses; ++pass) {
        const Windows w = correlate(observed, reference_wavelengths, reference_values, law, result.lsf_sigma,
                                    compute_low, compute_high, zones, pass == 0 ? kFirstReach : kReach);
        if (w.columns.size() < needed) return abandoned_refinement(too_few(w.columns.size(), degree));
        const ClippedFit fit = polyfit_sigma_clip(w.columns, w.wavelengths, degree);
        if (!strictly_monotonic(fit.coefficients, observed.size()))
            return abandoned_refinement("the refitted law is not monotonic over the profile");
        const std::size_t kept = static_cast<std::size_t>(std::count(fit.kept.begin(), fit.kept.end(), true));
        const double movement = law_change(law, fit.coefficients, observed.size());
        // Records kept windows, windows dropped for lack of a clear peak, the fit's rms and the
        // law's change.
        result.passes.push_back({kept, w.dropped, fit.rms, movement});
        law = fit.coefficients;
        result.rms = fit.rms;
        // Without settling, the loop ends after kCorrelationRefinePasses passes with settled
        // false, and the last law is still returned.
        if (movement < kCorrelationRefineTolerance) {
            result.settled = true;
            break;
        }
    }
    result.coefficients = law;
    const std::vector<double> model =
        reference_on_columns(reference_wavelengths, reference_values, law, observed.size(), result.lsf_sigma);
    result.expected_error =
        noise_law_error(observed, model, law,
                        correlation_remeasure(reference_wavelengths, reference_values, law, result.lsf_sigma,
                                              degree, compute_low, compute_high, zones));
    return result;
}

}  // namespace korvane_util
