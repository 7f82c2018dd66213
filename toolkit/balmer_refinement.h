// Refinement of the Balmer-line dispersion of a hot star (calibration mode -7 with calib_refine).
//
// The Balmer lines found by pro_lin_calib give a first law; its red half is often an
// extrapolation (H-alpha falls outside the identification tolerance on a curved dispersion), and
// the parabola centres carry the asymmetry of the wings on a sloped continuum. Here every line
// of the identification list that the law puts on the detector, H-alpha included, is measured
// against the reference star: the reference line, broadened to the instrument's line spread
// function and seen through the current law, is slid over the star's profile under a smooth
// continuum, and the best shift gives the line's column. The wings, the neighbouring lines and
// the continuum slope are then the same on both sides of the comparison. The law is refitted,
// lines beyond 3 sigma rejected, until the line columns settle.
//
// Columns are 0-based, wavelengths in angstroms, polynomials highest degree first.
#pragma once

#include <optional>
#include <span>

#include "toolkit/reference_columns.h"

namespace korvane_util {

inline constexpr int kBalmerRefinePasses = 5;
inline constexpr double kBalmerRefineTolerance = 0.01;  // columns
inline constexpr double kBalmerWindowHalfWidth = 60.0;  // angstroms around each line
// Expected error (columns RMS) beyond which the profile is too noisy for a lamp-like law.
inline constexpr double kBalmerLampLikeError = 0.1;

// Shift s (columns) that best matches profile(x) with P(x) x template(x - s) over the columns
// within half_width of `centre`, P a quadratic continuum fitted for each shift. The shifts from
// -reach to reach are tried 0.05 column apart and the best one refined by a parabola. nullopt
// when the best shift lies at an end of the search or too few columns can be compared.
std::optional<double> template_shift(std::span<const double> profile, const ColumnReference& templ,
                                     double centre, double half_width, double reach);

// The Balmer lines of the identification list measured against the reference star
// (reference_wavelengths, reference_values) and the law of `degree` refitted from `coefficients`
// (the reference method's solution, whose lines were found at initial_columns; the first pass
// predicts the lines with its straight law through them) for at most
// kBalmerRefinePasses passes, until the line columns move by less than kBalmerRefineTolerance.
// Abandoned, with the reason, when fewer than degree + 2 lines can be measured or the law stops
// being monotonic over the profile.
RefinedDispersion refine_balmer_solution(std::span<const double> profile,
                                         std::span<const double> reference_wavelengths,
                                         std::span<const double> reference_values,
                                         std::span<const double> coefficients,
                                         std::span<const double> initial_columns, int degree);

}  // namespace korvane_util
