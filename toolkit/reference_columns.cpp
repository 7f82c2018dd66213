/*
 * Carries a reference spectrum onto a dispersion law's detector columns and supplies the measures
 * that the lamp-free dispersion refinements share. ColumnReference's constructor samples the law
 * kSubsamples times per column, interpolates the reference there, blurs it with the line spread
 * function and marks as NaN the sub-samples whose blur would reach past the reference. at() then
 * averages one column's worth of those sub-samples, and columns() reads at() at each whole column.
 * profile_noise sets the noise level that noise_law_error adds to copies of the profile before
 * remeasuring each one through the caller's callback and comparing the laws with law_change.
 */
#include "toolkit/reference_columns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>

#include "toolkit/numeric/filters.h"
#include "toolkit/numeric/fitting.h"
#include "toolkit/numeric/interpolation.h"
#include "toolkit/numeric/savgol.h"
#include "toolkit/numeric/statistics.h"
#include "toolkit/response.h"

namespace korvane_util {

namespace {

// Sub-samples per column: fine enough to follow a reference sampled a few times per column.
constexpr std::size_t kSubsamples = 8;
constexpr double kLsfReach = 4.0;  // sigmas of light a column gathers from each side

// The law's derivative (angstroms per column), highest degree first.
std::vector<double> derivative(std::span<const double> coefficients) {
    // Differentiates term by term: for {a, b, c} (degree 2) it gives {2a, b}. A constant law gives
    // an empty list, so {0} stands in for its zero slope.
    std::vector<double> d;
    const std::size_t degree = coefficients.size() - 1;
    for (std::size_t k = 0; k < degree; ++k) d.push_back(coefficients[k] * static_cast<double>(degree - k));
    if (d.empty()) d.push_back(0.0);
    return d;
}

}  // namespace

// Only the reason is set; the coefficients stay empty, which is how callers can tell an abandoned
// refinement apart.
RefinedDispersion abandoned_refinement(std::string reason) {
    RefinedDispersion refined;
    refined.abandoned = std::move(reason);
    return refined;
}

ColumnReference::ColumnReference(std::span<const double> reference_wavelengths,
                                 std::span<const double> reference_values,
                                 std::span<const double> coefficients, std::size_t columns, double lsf_sigma)
    : columns_(columns) {
    const std::size_t n = columns * kSubsamples;
    std::vector<double> position(n);
    // Sub-sample k sits at the centre of its eighth of a column: k = 0 gives -0.4375 and k = 7
    // gives 0.4375, so column 0's span from -0.5 to 0.5 is covered evenly.
    for (std::size_t k = 0; k < n; ++k) position[k] = (static_cast<double>(k) + 0.5) / kSubsamples - 0.5;
    const std::vector<double> wavelengths = polyval(coefficients, position);
    const double sigma = std::max(lsf_sigma, 0.0);
    // The sigma is in columns, so it is multiplied by kSubsamples to make it a width in fine
    // samples. The clamp on the line above turns a negative sigma into no blur.
    fine_ = gaussian_filter1d(interp_linear(wavelengths, reference_wavelengths, reference_values),
                              sigma * kSubsamples);
    const std::vector<double> slope = polyval(derivative(coefficients), position);
    const double reach = kLsfReach * sigma;
    for (std::size_t k = 0; k < n; ++k) {
        // The slope converts the reach from columns into angstroms. For example, at 2 Å per column
        // with sigma 1.5, light comes from 12 Å on each side, and a sample closer than that to a
        // reference end becomes NaN.
        const double spread = reach * std::abs(slope[k]);
        if (wavelengths[k] - spread < reference_wavelengths.front() ||
            wavelengths[k] + spread > reference_wavelengths.back())
            fine_[k] = std::numeric_limits<double>::quiet_NaN();
    }
}

// The sub-samples of the column centred at x sit at fine indices x * kSubsamples + j.
double ColumnReference::at(double x) const {
    // Column x's sub-samples start at fine index 8x, where the position is x - 0.4375. A
    // fractional x interpolates between fine samples, and a NaN x fails the >= test. One NaN
    // sub-sample makes the whole column NaN.
    const double first = x * kSubsamples;
    if (!(first >= 0.0) || first + kSubsamples - 1 > static_cast<double>(fine_.size() - 1))
        return std::numeric_limits<double>::quiet_NaN();
    double sum = 0.0;
    for (std::size_t j = 0; j < kSubsamples; ++j)
        sum += interp_linear_at(fine_.data(), fine_.size(), 1, first + static_cast<double>(j));
    return sum / kSubsamples;
}

std::vector<double> ColumnReference::columns() const {
    std::vector<double> out(columns_);
    for (std::size_t x = 0; x < columns_; ++x) out[x] = at(static_cast<double>(x));
    return out;
}

std::vector<double> reference_on_columns(std::span<const double> reference_wavelengths,
                                         std::span<const double> reference_values,
                                         std::span<const double> coefficients, std::size_t columns,
                                         double lsf_sigma) {
    return ColumnReference(reference_wavelengths, reference_values, coefficients, columns, lsf_sigma)
        .columns();
}

std::optional<double> column_of_wavelength(std::span<const double> coefficients, double w,
                                           std::size_t columns) {
    // This is bisection between the column edges. Sixty halvings shrink the bracket by 2^60, below
    // double resolution. A root that lies exactly on an edge gives a zero product and is still
    // searched.
    double low = -0.5, high = static_cast<double>(columns) - 0.5;
    const double at_low = polyval(coefficients, low) - w, at_high = polyval(coefficients, high) - w;
    if (at_low * at_high > 0.0) return std::nullopt;
    const bool increasing = at_high > at_low;
    for (int step = 0; step < 60; ++step) {
        const double middle = 0.5 * (low + high);
        if ((polyval(coefficients, middle) - w > 0.0) == increasing)
            high = middle;
        else
            low = middle;
    }
    return 0.5 * (low + high);
}

bool strictly_monotonic(std::span<const double> coefficients, std::size_t columns) {
    // Only whole columns are checked. The sign of the first step sets the direction, and any later
    // step that is zero or reversed fails the test.
    if (columns < 2) return true;
    double previous = polyval(coefficients, 0.0);
    const double direction = polyval(coefficients, 1.0) - previous;
    if (direction == 0.0) return false;
    for (std::size_t x = 1; x < columns; ++x) {
        const double value = polyval(coefficients, static_cast<double>(x));
        if ((value - previous) * direction <= 0.0) return false;
        previous = value;
    }
    return true;
}

double law_change(std::span<const double> old_coefficients, std::span<const double> new_coefficients,
                  std::size_t columns) {
    const std::vector<double> slope = derivative(new_coefficients);
    double sum = 0.0;
    for (std::size_t x = 0; x < columns; ++x) {
        const double c = static_cast<double>(x);
        // Dividing by the new law's slope converts the wavelength gap into columns: 0.5 Å at 2 Å
        // per column counts as 0.25 column.
        const double d = (polyval(new_coefficients, c) - polyval(old_coefficients, c)) / polyval(slope, c);
        sum += d * d;
    }
    return columns ? std::sqrt(sum / static_cast<double>(columns)) : 0.0;
}

std::vector<double> profile_noise(std::span<const double> profile, std::span<const double> model) {
    const std::size_t n = profile.size();
    if (n < kNoiseSpan) return std::vector<double>(n, 0.0);
    // The continuum that carries the model onto the profile, read where the model is known.
    std::vector<double> ratio(n, std::numeric_limits<double>::quiet_NaN());
    for (std::size_t x = 0; x < n; ++x)
        if (std::isfinite(model[x]) && model[x] > 0.0) ratio[x] = profile[x] / model[x];
    // Unknown ratios take the nearest known one: first forwards, then backwards for the start.
    double last = std::numeric_limits<double>::quiet_NaN();
    for (double& r : ratio) {
        if (std::isfinite(r))
            last = r;
        else
            r = last;
    }
    for (std::size_t x = n; x-- > 0;) {
        if (std::isfinite(ratio[x]))
            last = ratio[x];
        else
            ratio[x] = last;
    }
    if (!std::isfinite(ratio[0])) return std::vector<double>(n, 0.0);
    // Keeps the Savitzky-Golay window odd and no longer than the profile: for n = 40 the cap is
    // 39.
    const std::size_t window = std::min(kContinuumWindow, n % 2 ? n : n - 1);
    const std::vector<double> continuum = savgol_filter(ratio, window, kContinuumOrder);
    std::vector<double> excess(n);
    for (std::size_t x = 0; x < n; ++x)
        excess[x] = std::isfinite(model[x]) ? std::abs(profile[x] - continuum[x] * model[x]) : 0.0;
    std::vector<double> noise(n);
    const std::size_t half = kNoiseSpan / 2;
    for (std::size_t i = 0; i < n; ++i) {
        // The kNoiseSpan window is centred on i but clamped inside the profile. With n = 100, i =
        // 10 starts it at 0 and i = 90 starts it at 49.
        const std::size_t first = std::min(i > half ? i - half : 0, n - kNoiseSpan);
        std::vector<double> span(excess.begin() + static_cast<std::ptrdiff_t>(first),
                                 excess.begin() + static_cast<std::ptrdiff_t>(first + kNoiseSpan));
        noise[i] = 1.4826 * median_inplace(span);  // the sigma of Gaussian residuals
    }
    return noise;
}

double noise_law_error(std::span<const double> profile, std::span<const double> model,
                       std::span<const double> law, const Remeasure& remeasure) {
    const std::vector<double> noise = profile_noise(profile, model);
    // The fixed seed makes repeated calls on the same inputs draw the same noise and so return the
    // same error.
    std::mt19937_64 random(20240801);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<double> changes;
    for (int k = 0; k < kNoiseCopies; ++k) {
        std::vector<double> copy(profile.begin(), profile.end());
        for (std::size_t x = 0; x < copy.size(); ++x) copy[x] += noise[x] * gauss(random);
        const std::optional<std::vector<double>> remeasured = remeasure(copy);
        if (remeasured) changes.push_back(law_change(law, *remeasured, profile.size()));
    }
    if (changes.empty()) return std::numeric_limits<double>::quiet_NaN();
    // A copy whose windows or lines paired up otherwise (kNoiseOutlier times the median change or
    // more) says how rare such a night is, not how far this one lies.
    const double limit = kNoiseOutlier * median(changes);
    double sum = 0.0;
    int count = 0;
    for (double change : changes)
        if (change <= limit) sum += change * change, ++count;
    return std::sqrt(sum / count);
}

// The vertex of the parabola lies at (before - after) / (2 curvature). For 1, 3, 2 that is -1 / -6
// = 0.167, towards the larger neighbour. The clamp keeps the vertex within the three samples.
double parabola_vertex(double before, double middle, double after) {
    const double curvature = before - 2.0 * middle + after;
    if (curvature == 0.0) return 0.0;
    return std::clamp(0.5 * (before - after) / curvature, -1.0, 1.0);
}

}  // namespace korvane_util
