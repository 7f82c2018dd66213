/*
 * Finds sub-sample centres of spectral lines in a one-dimensional profile, giving one result per
 * approximate position and in the same order. get_line_pos fits a Gaussian to a
 * background-subtracted window capped at 80 samples and also returns each FWHM.
 * get_line_pos_emission fits a Gaussian with an offset to a window re-centred on its largest
 * sample. get_line_pos_absorption2 grid-searches a parabola through seven samples around the
 * smallest value. A window outside the profile stops the program with status 1, while a failed fit
 * prints a message and falls back to a coarse integer position.
 */
#include "toolkit/line_positions.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "toolkit/console.h"
#include "toolkit/numeric/fitting.h"
#include "toolkit/numeric/statistics.h"

namespace korvane_util {

namespace {

constexpr double kWidestGaussianWindow = 80.0;
constexpr double kStartSigma = 4.0;
constexpr double kSigmaToFwhm = 2.35482;
constexpr const char* kNotConvergedGaussian = "Not critical error #1";
constexpr const char* kNotConvergedEmission = "erreur";
constexpr const char* kDomainOutOfRange =
    "ERROR: lines search, domain out of range, adjust SEARCH_WIDE or LINE_POS parameter.";

// Truncates toward zero, so a small negative value becomes 0: p - w/2 = -0.5 gives a = 0, which
// still passes the bounds check.
long truncate(double value) { return static_cast<long>(std::trunc(value)); }

[[noreturn]] void stop_out_of_bounds(std::size_t line) {
    stop(1, "ERROR: line " + std::to_string(line) + " position out of bounds. Check LINE_POS parameter.");
}

// Window int(p - w/2) .. int(p + w/2) of line number `line` (from 1); both ends must be samples.
struct Window {
    long a;
    long b;
};

// Both ends must be valid indices, including b. Example: size 100, p 50.3, width 20 gives a = 40
// and b = 60. An empty profile makes the upper limit -1, so every window fails.
Window checked_window(std::size_t size, double p, double width, std::size_t line) {
    const Window window{truncate(p - width / 2.0), truncate(p + width / 2.0)};
    if (window.a < 0 || window.b > static_cast<long>(size) - 1) stop_out_of_bounds(line);
    return window;
}

// o + A exp(-((x - mu) / sigma)^2 / 2); parameters A, mu, sigma, o.
void non_inverted_gaussian(std::span<const double> x, std::span<const double> p, std::span<double> out) {
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = (x[i] - p[1]) / p[2];
        out[i] = p[3] + p[0] * std::exp(-0.5 * t * t);
    }
}

bool usable(const CurveFitResult& fit) {
    return fit.converged && std::all_of(fit.parameters.begin(), fit.parameters.end(),
                                        [](double value) { return std::isfinite(value); });
}

// Consecutive sample indices first .. first + count - 1 as doubles, used as fit abscissae.
std::vector<double> indices(std::size_t first, std::size_t count) {
    std::vector<double> x(count);
    for (std::size_t i = 0; i < count; ++i) x[i] = static_cast<double>(first + i);
    return x;
}

}  // namespace

LinePositions get_line_pos(std::span<const double> profile, std::span<const double> approximate,
                           double width) {
    const double w = std::min(width, kWidestGaussianWindow);
    LinePositions result;
    for (std::size_t n = 0; n < approximate.size(); ++n) {
        const Window window = checked_window(profile.size(), approximate[n], w, n + 1);
        // The fit uses samples a .. b - 1; profile[b] only enters the background. For a = 40 and b
        // = 60 this gives 20 samples.
        const std::size_t count = static_cast<std::size_t>(window.b - window.a);
        if (count < 3)
            stop(1, "ERROR: line " + std::to_string(n + 1) + " search window of " + std::to_string(count) +
                        " samples is too short for a fit.");
        // Mean of the two window ends, which is subtracted from every fitted sample.
        const double background = (profile[window.a] + profile[window.b]) / 2.0;
        std::vector<double> y(profile.begin() + window.a, profile.begin() + window.b);
        for (double& value : y) value -= background;
        const std::size_t peak = first_largest(y);
        const CurveFitResult fit = fit_gaussian(y, y[peak], static_cast<double>(peak), kStartSigma);
        if (usable(fit)) {
            // The fitted mu is relative to the window start. Example: a = 40 and mu = 9.7 give
            // position 49.7.
            result.positions.push_back(static_cast<double>(window.a) + fit.parameters[1]);
            // The Gaussian is symmetric in sigma, so a negative fitted sigma is made positive.
            result.fwhm.push_back(std::abs(kSigmaToFwhm * fit.parameters[2]));
        } else {
            print_line(kNotConvergedGaussian);
            // Absolute index of the peak sample used as the fit's start value.
            result.positions.push_back(static_cast<double>(window.a + static_cast<long>(peak)));
            result.fwhm.push_back(kSigmaToFwhm * kStartSigma);
        }
    }
    return result;
}

std::vector<double> get_line_pos_emission(std::span<const double> profile, std::span<const int> approximate,
                                          double width) {
    // Example: width 11 gives h = 5, which is a window of up to 11 samples.
    const long h = truncate(width / 2.0);
    const long size = static_cast<long>(profile.size());
    // Indices max(0, centre - h) to min(N, centre + h + 1) - 1, empty when outside the profile.
    const auto window = [&](long centre) {
        const long from = std::max(0L, centre - h);
        const long to = std::min(size, centre + h + 1);
        return profile.subspan(static_cast<std::size_t>(from),
                               static_cast<std::size_t>(std::max(0L, to - from)));
    };
    std::vector<double> positions;
    for (std::size_t n = 0; n < approximate.size(); ++n) {
        const long p = approximate[n];
        const std::span<const double> first = window(p);
        if (first.empty()) stop_out_of_bounds(n + 1);
        // Absolute index of the largest sample in the first window, which begins at max(0, p - h).
        const long m = std::max(0L, p - h) + static_cast<long>(first_largest(first));
        // m lies inside the profile, so this re-centred window is never empty.
        const std::span<const double> second = window(m);
        // The abscissae start where the second window starts, so the fitted mu is already an
        // absolute index and no offset is added.
        const std::size_t from = static_cast<std::size_t>(std::max(0L, m - h));
        const auto [smallest, largest] = std::minmax_element(second.begin(), second.end());
        // The start values are amplitude = the window's range, mu = m, sigma = 5 and offset = the
        // mean of the window's two ends.
        const std::vector<double> start{*largest - *smallest, static_cast<double>(m), 5.0,
                                        (second.front() + second.back()) / 2.0};
        // A fit needs at least as many samples as the four parameters. Shorter windows go straight
        // to the fallback.
        const bool fitted = second.size() >= start.size();
        const CurveFitResult fit =
            fitted ? curve_fit(non_inverted_gaussian, indices(from, second.size()), second, start)
                   : CurveFitResult{};
        if (usable(fit)) {
            positions.push_back(fit.parameters[1]);
        } else {
            print_line(kNotConvergedEmission);
            // The fallback is the approximate input position, not the re-centred peak m.
            positions.push_back(static_cast<double>(p));
        }
    }
    return positions;
}

std::vector<double> get_line_pos_absorption2(std::span<const double> profile,
                                             std::span<const double> approximate, double width) {
    constexpr int kGridPoints = 600;  // u = 0.00, 0.01, ... 5.99
    // The parabola's variable u counts samples from m - 3, so u = 3 is the minimum sample itself.
    std::vector<double> abscissae = indices(0, 7);
    std::vector<double> positions;
    for (std::size_t n = 0; n < approximate.size(); ++n) {
        const Window window = checked_window(profile.size(), approximate[n] + 1.0, width, n + 1);
        const std::span<const double> values = profile.subspan(static_cast<std::size_t>(window.a),
                                                               static_cast<std::size_t>(window.b - window.a));
        // Index within the window of the first smallest value.
        const long m =
            static_cast<long>(std::distance(values.begin(), std::min_element(values.begin(), values.end())));
        // The 7 samples m-3..m+3 must lie in the window as well as within the search width.
        if (values.empty() || m - 4 < 0 || static_cast<double>(m + 4) > width ||
            m + 4 > static_cast<long>(values.size()))
            stop(1, kDomainOutOfRange);
        const std::vector<double> parabola =
            polyfit(abscissae, values.subspan(static_cast<std::size_t>(m - 3), 7), 2);
        // The scan starts at u = 0. A strict comparison keeps the earliest of equal values, and
        // the vertex can only be found between 0 and 5.99.
        double best_u = 0.0;
        double best_value = polyval(parabola, 0.0);
        for (int k = 1; k < kGridPoints; ++k) {
            const double u = k * 0.01;
            const double value = polyval(parabola, u);
            if (value < best_value) {
                best_value = value;
                best_u = u;
            }
        }
        // Example: a = 40, m = 10 and best_u = 3.25 give 40 + 10 - 3 + 3.25 = 50.25.
        positions.push_back(static_cast<double>(window.a + m) - 3.0 + best_u);
    }
    return positions;
}

}  // namespace korvane_util
