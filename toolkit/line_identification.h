// Lines identified without positions given by the user: neon lamp lines by the pattern of their
// spacings, and the Balmer lines of a hot star by distance-ratio invariants, which do not depend
// on the still unknown linear dispersion (wavelength = a x position + b, a in A per sample).
//
// Positions are 0-based sample indices, wavelengths angstroms.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace korvane_util {

// Gap to the previous neon line over the gap to the next one, for each line of kNeonLines
// (truncated to two decimals; the two ends use lines beyond the list).
inline constexpr std::array<double, 25> kNeonSpacingRatios = {
    1.1,  0.46, 2.05, 0.56, 1.22, 2.03, 0.46, 2.28, 0.38, 1.09, 1.28, 1.29, 0.61,
    2.52, 0.18, 3.95, 0.39, 0.83, 2.04, 0.18, 2.06, 0.48, 1.09, 3.87, 1.06};

// Balmer lines matched against detected lines, and the longer list used to name them afterwards.
inline constexpr std::array<double, 5> kBalmerMatchingLines = {3970.07, 4101.74, 4340.47, 4861.33, 6562.85};
inline constexpr std::array<double, 8> kBalmerIdentificationLines = {3797.87, 3835.38, 3889.05, 3970.07,
                                                                     4101.74, 4340.47, 4861.33, 6562.85};

struct LampLines {
    std::vector<double> positions;    // peak samples, increasing
    std::vector<double> prominences;  // serve as the line intensities
    std::vector<double> wavelengths;  // neon wavelengths given to the peaks
    double width = 0.0;               // smallest spacing of the kept peaks (samples)
};

// Neon lines of a lamp profile lying within [w1, w2] A. Peaks are searched in samples 100 to
// N - 101 with a minimum distance of 10 and a minimum prominence of `threshold` (when not above
// 0: the integer part of 3 % of the region's largest value; printed when check is 1), then
// aligned on the neon spacing ratios. Identification failures give empty lists and width 0.
LampLines auto_calib_lines(std::span<const double> profile, double w1, double w2, double threshold,
                           int check);

// (i, j, k, R): for each index triple i < j < k in lexicographic order with v(i) != v(k),
// R = (v(j) - v(i)) / (v(k) - v(i)), a ratio no affine law changes.
struct TripletInvariant {
    std::size_t i, j, k;
    double ratio;
};
std::vector<TripletInvariant> triplet_invariants(std::span<const double> values);

// votes[d][r]: number of triplet matches (|R - R'| < tol) that paired detected line d with
// reference line r.
using MatchVotes = std::vector<std::vector<int>>;
MatchVotes match_invariants(const std::vector<TripletInvariant>& detected, std::size_t detected_count,
                            const std::vector<TripletInvariant>& reference, std::size_t reference_count,
                            double tol);

// (detected index, reference index) for each detected line having pairs of at least min_votes
// votes: the lowest reference index among them. In detected order.
using LineMatches = std::vector<std::pair<std::size_t, std::size_t>>;
LineMatches extract_matches(const MatchVotes& votes, int min_votes);

struct AffineLaw {
    double a = 0.0;  // A per sample
    double b = 0.0;  // A
    LineMatches matches;
};

// Least-squares wavelength = a x position + b over the matched lines. Fewer than two matched
// lines: prints "ERROR: No match found" and stops with status 1.
AffineLaw affine_from_matches(const LineMatches& matches, std::span<const double> positions,
                              std::span<const double> reference);

AffineLaw match_affine_invariant(std::span<const double> positions, std::span<const double> reference,
                                 double tol = 0.002, int min_votes = 2);

// Exhaustive search over every choice of k >= 4 detected lines and k reference lines for the
// straight line of positive slope and smallest rms (at most 2 A; within 1 A, more lines win).
// When no choice qualifies, prints "Not reliable match found." and returns nothing.
std::optional<AffineLaw> match_RAMSAC(std::span<const double> positions, std::span<const double> reference);

struct BalmerLines {
    std::vector<double> positions;    // samples of the line minima, increasing
    std::vector<double> wavelengths;  // their Balmer wavelengths
};

// Balmer absorption lines of a hot-star raw profile between columns xlimit[0] and xlimit[1],
// identified by their distance ratios; prints its progress and the linear dispersion found.
// Stops with status 1 when the profile is too short to smooth or no linear law can be found.
BalmerLines pro_lin_calib(std::span<const double> profile, std::array<double, 2> xlimit);

}  // namespace korvane_util
