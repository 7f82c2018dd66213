/*
 * Finds spectral lines in a profile and gives them wavelengths without positions from the user.
 * Lamp profiles take auto_calib_lines: peaks in the trimmed profile, ratios of neighbouring gaps,
 * and an alignment of those ratios on kNeonSpacingRatios that picks kNeonLines. Hot-star profiles
 * take pro_lin_calib: the profile over its continuum, the smoothed positive derivative and a
 * minimum before each derivative peak. These then go through triplet_invariants, match_invariants,
 * extract_matches and affine_from_matches, and identify checks the law. match_RAMSAC replaces the
 * law when its rms exceeds 6 Å. Failures go through stop.
 */
#include "toolkit/line_identification.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "toolkit/console.h"
#include "toolkit/number_text.h"
#include "toolkit/numeric/filters.h"
#include "toolkit/numeric/peaks.h"
#include "toolkit/numeric/savgol.h"
#include "toolkit/numeric/statistics.h"
#include "toolkit/profile_operations.h"

namespace korvane_util {

namespace {

// Lamp profiles: samples ignored at each end, peak spacing, threshold as a fraction of the peak.
constexpr std::size_t kLampMargin = 100;
constexpr double kLampPeakDistance = 10.0;
constexpr double kLampThresholdFraction = 0.03;

// Hot-star lines: derivative smoothing, peak selection, search of the minimum before each peak,
// identification tolerance, and the rms above which the exhaustive matching is tried.
constexpr double kDerivativeSigma = 5.0;
constexpr double kDerivativePeakFactor = 1.5;
constexpr double kDerivativePeakDistance = 25.0;
constexpr std::size_t kMinimumSearchSpan = 20;
constexpr double kIdentificationTolerance = 20.0;
constexpr double kLargestAffineRms = 6.0;

// Exhaustive matching: smallest choice, largest rms kept, rms margin within which more lines win.
constexpr std::size_t kSmallestChoice = 4;
constexpr double kLargestChoiceRms = 2.0;
constexpr double kRmsMargin = 1.0;

constexpr const char* kNoMatch = "ERROR: No match found";
constexpr const char* kNoReliableMatch = "Not reliable match found.";
constexpr const char* kNoDispersion = "ERROR: No linear dispersion could be found from the Balmer lines.";
constexpr const char* kNoBalmerLine = "ERROR: No Balmer line identified in the profile.";

// A configured number as the configuration most often holds it: integers without a decimal part.
std::string number_text(double v) {
    // The 1e15 bound keeps the cast to long long within range. 3.0 prints as "3", while 3.5 goes
    // through float_text.
    if (std::isfinite(v) && v == std::trunc(v) && std::abs(v) < 1e15)
        return std::to_string(static_cast<long long>(v));
    return float_text(v);
}

// With integers set, {4, 12} gives "[4, 12]".
std::string python_list(std::span<const double> values, bool integers) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? ", " : "") + (integers ? number_text(values[i]) : float_text(values[i]));
    return text + "]";
}

// Discrete derivative: central differences inside, one-sided differences at the two ends.
std::vector<double> gradient(std::span<const double> v) {
    const std::size_t n = v.size();
    std::vector<double> g(n, 0.0);
    // Fewer than two samples give all zeros. {1, 4, 9} gives {3, 4, 5}.
    if (n < 2) return g;
    g[0] = v[1] - v[0];
    g[n - 1] = v[n - 1] - v[n - 2];
    for (std::size_t i = 1; i + 1 < n; ++i) g[i] = (v[i + 1] - v[i - 1]) / 2.0;
    return g;
}

// Alignment of the measured spacing ratios on the neon ratios: the start of smallest score over
// every start but the last possible one. Empty when the ratios cannot be aligned.
std::optional<std::size_t> best_alignment(const std::vector<double>& ratios) {
    const std::size_t m = ratios.size();
    // At least one start must exist, so m must stay below the table size. Ties keep the earliest
    // start because the comparison is strict. For example, 23 ratios leave only starts 0 and 1.
    if (m == 0 || m >= kNeonSpacingRatios.size()) return std::nullopt;
    std::size_t best = 0;
    double best_score = std::numeric_limits<double>::infinity();
    for (std::size_t start = 0; start + m < kNeonSpacingRatios.size(); ++start) {
        double score = 0.0;
        for (std::size_t j = 0; j < m; ++j) score += std::pow(ratios[j] - kNeonSpacingRatios[start + j], 2);
        if (score < best_score) {
            best_score = score;
            best = start;
        }
    }
    return best;
}

struct Identification {
    std::vector<double> positions, wavelengths;
    double rms = 0.0;
};

// Names each line after the nearest identification line of its linear wavelength, keeping those
// within the tolerance; prints the law and the rms.
Identification identify(std::span<const double> positions, const AffineLaw& law) {
    Identification found;
    double squares = 0.0;
    for (double x : positions) {
        const double wavelength = law.a * x + law.b;
        // Picks the nearest line by absolute difference, the earlier one on ties. With a = 2, b =
        // 3000 and x = 670 the wavelength is 4340 Å. That is named 4340.47 with residual 0.47,
        // inside the 20 Å tolerance.
        double balmer = kBalmerIdentificationLines[0];
        for (double line : kBalmerIdentificationLines)
            if (std::abs(line - wavelength) < std::abs(balmer - wavelength)) balmer = line;
        if (std::abs(wavelength - balmer) > kIdentificationTolerance) continue;
        found.positions.push_back(x);
        found.wavelengths.push_back(balmer);
        squares += std::pow(wavelength - balmer, 2);
    }
    // With no line kept this is 0/0, a NaN. pro_lin_calib's negated comparison treats that as
    // above the rms limit.
    found.rms = std::sqrt(squares / static_cast<double>(found.positions.size()));
    char text[96];
    print_line("Linear dispersion evaluation :");
    std::snprintf(text, sizeof text, "Dispersion (a) = %.3f \u00c5/pixel", law.a);
    print_line(text);
    std::snprintf(text, sizeof text, "Origin (b) = %.4f \u00c5", law.b);
    print_line(text);
    std::snprintf(text, sizeof text, "RMS = %.3f \u00c5", found.rms);
    print_line(text);
    return found;
}

// Least-squares straight line through the points (x[ix[i]], y[iy[i]]): slope, intercept and rms
// of the residuals. Written out rather than through polyfit: the exhaustive matching calls it
// millions of times on a few points, where allocations would dominate.
struct LineFit {
    double a, b, rms;
};
// ix and iy must have the same length, and the loops follow ix. For x = {0, 1, 2} and y = {1, 3,
// 5} the result is a = 2, b = 1, rms 0.
LineFit fit_line(std::span<const double> x, std::span<const std::size_t> ix, std::span<const double> y,
                 std::span<const std::size_t> iy) {
    const auto n = static_cast<double>(ix.size());
    double mean_x = 0.0, mean_y = 0.0;
    for (std::size_t i = 0; i < ix.size(); ++i) {
        mean_x += x[ix[i]];
        mean_y += y[iy[i]];
    }
    mean_x /= n;
    mean_y /= n;
    double sxx = 0.0, sxy = 0.0;
    for (std::size_t i = 0; i < ix.size(); ++i) {
        sxx += (x[ix[i]] - mean_x) * (x[ix[i]] - mean_x);
        sxy += (x[ix[i]] - mean_x) * (y[iy[i]] - mean_y);
    }
    const double a = sxy / sxx, b = mean_y - a * mean_x;
    double squares = 0.0;
    for (std::size_t i = 0; i < ix.size(); ++i) squares += std::pow(y[iy[i]] - (a * x[ix[i]] + b), 2);
    return {a, b, std::sqrt(squares / n)};
}

// Calls visit(choice) for every increasing choice of k indices below n, in lexicographic order.
template <class Visit>
void for_each_choice(std::size_t n, std::size_t k, Visit&& visit) {
    if (k > n) return;
    std::vector<std::size_t> choice(k);
    for (std::size_t i = 0; i < k; ++i) choice[i] = i;
    while (true) {
        visit(choice);
        // Finds the rightmost index below its largest allowed value n - k + i - 1, bumps it and
        // makes the later ones consecutive. For n = 4 and k = 2 the order is {0,1}, {0,2}, {0,3},
        // {1,2}, {1,3}, {2,3}.
        std::size_t i = k;
        while (i > 0 && choice[i - 1] == n - k + i - 1) --i;
        if (i == 0) return;
        ++choice[i - 1];
        for (std::size_t j = i; j < k; ++j) choice[j] = choice[j - 1] + 1;
    }
}

// Savitzky-Golay window of the continuum: (N - 1) / 3, made odd when it is an even whole number,
// then its integer part (which may still be even).
std::size_t continuum_window(std::size_t samples) {
    // 997 samples give 332, made 333. 1000 samples give 333. 1005 samples give 334.67, truncated
    // to 334, which stays even.
    double window = (static_cast<double>(samples) - 1.0) / 3.0;
    if (window == std::trunc(window) && std::fmod(window, 2.0) == 0.0) window += 1.0;
    return static_cast<std::size_t>(std::max(window, 0.0));
}

// Profile over its Savitzky-Golay continuum, 1 outside [x1, x2) and where the continuum is not
// positive.
std::vector<double> normalised_profile(std::span<const double> profile, std::array<double, 2> xlimit) {
    const std::size_t window = continuum_window(profile.size());
    // A window of 3 or less, or one longer than the profile, stops with the sample count in the
    // message.
    if (window <= 3 || window > profile.size()) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "ERROR: A profile of %zu samples is too short for the Balmer line search.",
                      profile.size());
        stop(1, text);
    }
    const std::vector<double> continuum = savgol_filter(profile, window, 3);
    // Both limits are printed, one per line, before normalising.
    print_line(number_text(xlimit[0]));
    print_line(number_text(xlimit[1]));
    std::vector<double> q(profile.size(), 1.0);
    for (std::size_t i = 0; i < q.size(); ++i) {
        const double x = static_cast<double>(i);
        // Indices are compared as doubles, so a lower limit of 120.5 keeps sample 121 but not
        // sample 120.
        if (x >= xlimit[0] && x < xlimit[1] && continuum[i] > 0.0) q[i] = profile[i] / continuum[i];
    }
    return q;
}

}  // namespace

LampLines auto_calib_lines(std::span<const double> profile, double w1, double w2, double threshold,
                           int check) {
    // Profiles of 200 samples or fewer leave no region once 100 are dropped at each end.
    if (profile.size() <= 2 * kLampMargin) return {};
    const std::span<const double> region = profile.subspan(kLampMargin, profile.size() - 2 * kLampMargin);
    // The negated test also catches NaN. A region maximum of 5000 gives threshold trunc(150) =
    // 150.
    if (!(threshold > 0.0))
        threshold = std::trunc(kLampThresholdFraction * *std::max_element(region.begin(), region.end()));
    if (check == 1) print_line("Detection threshold : " + number_text(threshold));

    const Peaks peaks = find_peaks(region, {.distance = kLampPeakDistance, .prominence = threshold});
    const std::size_t n = peaks.positions.size();
    // One gap ratio needs three peaks.
    if (n < 3) return {};
    std::vector<double> ratios;
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const auto x = [&](std::size_t i) { return static_cast<double>(peaks.positions[i]); };
        // Peaks at 10, 30 and 40 give (30 - 10) / (40 - 30) = 2. Ratio k - 1 belongs to interior
        // peak k.
        ratios.push_back((x(k) - x(k - 1)) / (x(k + 1) - x(k)));
    }
    const std::optional<std::size_t> start = best_alignment(ratios);
    // Ratio k - 1 aligns on the neon ratio at start + k - 1, so peak k takes kNeonLines[start + k
    // - 1]. Peak 0 takes the line before start, so start 0 would need index -1 and is rejected.
    if (!start || *start == 0) return {};

    LampLines lines;
    for (std::size_t k = 0; k < n; ++k) {
        const double wavelength = kNeonLines[*start - 1 + k];
        if (wavelength < w1 || wavelength > w2) continue;
        // Peak positions are relative to the trimmed region, so the margin is added back.
        lines.positions.push_back(static_cast<double>(peaks.positions[k] + kLampMargin));
        lines.prominences.push_back(peaks.prominences[k]);
        lines.wavelengths.push_back(wavelength);
    }
    if (lines.positions.size() < 2) return {};
    const std::vector<double> spacing = gradient(lines.positions);
    // gradient gives the single gaps at the two ends and the mean of the two neighbouring gaps
    // inside. Positions 100, 130, 140 give {30, 20, 10}, so the width is 10.
    lines.width = *std::min_element(spacing.begin(), spacing.end());
    return lines;
}

std::vector<TripletInvariant> triplet_invariants(std::span<const double> values) {
    std::vector<TripletInvariant> triplets;
    const std::size_t n = values.size();
    // Triples with equal end values are skipped so the ratio never divides by zero. Values 0, 1, 4
    // give R = 0.25, and so do their images under 2v + 7.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            for (std::size_t k = j + 1; k < n; ++k)
                if (values[k] != values[i])
                    triplets.push_back({i, j, k, (values[j] - values[i]) / (values[k] - values[i])});
    return triplets;
}

MatchVotes match_invariants(const std::vector<TripletInvariant>& detected, std::size_t detected_count,
                            const std::vector<TripletInvariant>& reference, std::size_t reference_count,
                            double tol) {
    // detected_count and reference_count size the table, so every triplet index must be below
    // them.
    MatchVotes votes(detected_count, std::vector<int>(reference_count, 0));
    // Each close pair of ratios votes for all three index pairings at once, so a line that matches
    // in many triplets gathers many votes. The work grows with the product of both triplet counts.
    for (const TripletInvariant& d : detected)
        for (const TripletInvariant& r : reference)
            if (std::abs(d.ratio - r.ratio) < tol) {
                ++votes[d.i][r.i];
                ++votes[d.j][r.j];
                ++votes[d.k][r.k];
            }
    return votes;
}

LineMatches extract_matches(const MatchVotes& votes, int min_votes) {
    LineMatches matches;
    for (std::size_t d = 0; d < votes.size(); ++d) {
        // Takes the first reference reaching min_votes, not the one with the most votes. Two
        // detected lines may take the same reference.
        const auto kept =
            std::find_if(votes[d].begin(), votes[d].end(), [&](int v) { return v >= min_votes; });
        if (kept != votes[d].end())
            matches.emplace_back(d, static_cast<std::size_t>(kept - votes[d].begin()));
    }
    return matches;
}

AffineLaw affine_from_matches(const LineMatches& matches, std::span<const double> positions,
                              std::span<const double> reference) {
    if (matches.size() < 2) stop(1, kNoMatch);
    std::vector<std::size_t> detected, lines;
    for (const auto& [d, r] : matches) {
        detected.push_back(d);
        lines.push_back(r);
    }
    // detected and lines run in parallel, so positions[detected[i]] is paired with
    // reference[lines[i]].
    const LineFit fit = fit_line(positions, detected, reference, lines);
    return {fit.a, fit.b, matches};
}

AffineLaw match_affine_invariant(std::span<const double> positions, std::span<const double> reference,
                                 double tol, int min_votes) {
    const MatchVotes votes = match_invariants(triplet_invariants(positions), positions.size(),
                                              triplet_invariants(reference), reference.size(), tol);
    return affine_from_matches(extract_matches(votes, min_votes), positions, reference);
}

std::optional<AffineLaw> match_RAMSAC(std::span<const double> positions, std::span<const double> reference) {
    std::optional<AffineLaw> best;
    double best_rms = 0.0;
    // Fewer than four lines on either side skips the loop and leaves best empty.
    const std::size_t largest = std::min(positions.size(), reference.size());
    for (std::size_t k = kSmallestChoice; k <= largest; ++k)
        for_each_choice(positions.size(), k, [&](const std::vector<std::size_t>& detected) {
            for_each_choice(reference.size(), k, [&](const std::vector<std::size_t>& lines) {
                // Both choices are increasing, so the i-th chosen detected line pairs with the
                // i-th chosen reference and line order is kept.
                const LineFit fit = fit_line(positions, detected, reference, lines);
                if (fit.a <= 0.0 || fit.rms > kLargestChoiceRms) return;
                // k grows, so a larger choice within 1 Å of the best rms replaces it even when its
                // own rms is higher. best_rms then takes that higher value.
                const bool better = !best || fit.rms < best_rms ||
                                    (std::abs(fit.rms - best_rms) < kRmsMargin && k > best->matches.size());
                if (!better) return;
                LineMatches pairs;
                for (std::size_t i = 0; i < k; ++i) pairs.emplace_back(detected[i], lines[i]);
                best = AffineLaw{fit.a, fit.b, std::move(pairs)};
                best_rms = fit.rms;
            });
        });
    if (!best) print_line(kNoReliableMatch);
    return best;
}

BalmerLines pro_lin_calib(std::span<const double> profile, std::array<double, 2> xlimit) {
    const std::vector<double> q = normalised_profile(profile, xlimit);
    // Keeping only positive slopes keeps the rising side of each absorption line, after its
    // minimum.
    std::vector<double> rise = gradient(q);
    for (double& g : rise) g = std::max(g, 0.0);
    const std::vector<double> smoothed = gaussian_filter1d(rise, kDerivativeSigma);
    // Peaks must reach 1.5 standard deviations of the smoothed derivative in both height and
    // prominence, and lie at least 25 samples apart.
    const double level = kDerivativePeakFactor * standard_deviation(smoothed);
    const Peaks peaks =
        find_peaks(smoothed, {.height = level, .distance = kDerivativePeakDistance, .prominence = level});

    // Each line lies at the profile's minimum in the span ending at its derivative peak.
    std::vector<double> positions, depths;
    for (std::size_t t : peaks.positions) {
        // The span is the 20 samples before the peak plus the peak itself, starting at 0 near the
        // left end. The minimum is taken in the raw profile, not the normalised one.
        const std::size_t from = t > kMinimumSearchSpan ? t - kMinimumSearchSpan : 0;
        const auto line = static_cast<std::size_t>(
            std::min_element(profile.begin() + from, profile.begin() + t + 1) - profile.begin());
        // A minimum where the smoothed derivative is not positive is dropped.
        if (!(smoothed[line] > 0.0)) continue;
        positions.push_back(static_cast<double>(line));
        depths.push_back(profile[line]);
    }
    const std::string found = python_list(positions, true) + " \u2192 " + python_list(depths, false);
    print_line("  " + found);
    print_line("Detected line positions: " + found);

    print_line("Affine matching...");
    Identification lines = identify(positions, match_affine_invariant(positions, kBalmerMatchingLines));
    // The negated test also sends a NaN rms, which comes from no identified line, to the
    // exhaustive search.
    if (!(lines.rms <= kLargestAffineRms)) {
        print_line("RANSAC matching...");
        const std::optional<AffineLaw> law = match_RAMSAC(positions, kBalmerMatchingLines);
        if (!law) stop(1, kNoDispersion);
        lines = identify(positions, *law);
    }
    // Stops when the chosen law names no line within 20 Å.
    if (lines.positions.empty()) stop(1, kNoBalmerLine);
    return {std::move(lines.positions), std::move(lines.wavelengths)};
}

}  // namespace korvane_util
