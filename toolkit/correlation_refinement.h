// Refinement of the cross-correlation dispersion of a cool star (calibration mode -6 with
// calib_refine).
//
// The reference method correlates windows of 500 samples laid on different wavelength spans of
// the observation and of the reference, and keeps whole-sample lags. Here the reference is
// carried onto the observation's columns by the current law (broadened to the line spread
// function that matches it best, and averaged over each column), so that a window spans the same
// wavelengths on both; both are normalised by the same continuum filter; the correlation peak of
// each window is refined to a fraction of a column by a parabola through its three highest
// values; windows whose peak is weak or ambiguous are dropped. The law is refitted and the
// windows laid again until the law moves by less than kCorrelationRefineTolerance.
//
// Columns are 0-based, wavelengths in angstroms, polynomials highest degree first.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "toolkit/reference_columns.h"
#include "toolkit/response.h"

namespace korvane_util {

inline constexpr int kCorrelationRefinePasses = 5;
inline constexpr double kCorrelationRefineTolerance = 0.02;  // columns
inline constexpr double kCorrelationWeakPeak = 0.3;          // correlation coefficient
inline constexpr double kCorrelationAmbiguousPeak = 0.8;     // a rival's share of the peak
// Expected error (columns RMS) beyond which the profile is too noisy for a lamp-like law.
inline constexpr double kCorrelationLampLikeError = 0.2;

// The reference at a real column, NaN where it is not known.
using ReferenceAt = std::function<double(double)>;

// Shift s (columns, sub-sample) with observed(x) best matching reference(x - s) over the
// columns where `usable` holds, lags -reach .. reach, or nullopt when the peak is weak (below
// kCorrelationWeakPeak), ambiguous (a separate local maximum of at least
// kCorrelationAmbiguousPeak of it), at an end of the lags, or too few columns are usable.
std::optional<double> correlation_shift(std::span<const double> observed, const ReferenceAt& reference,
                                        const std::vector<bool>& usable, int reach);

// The law of `degree` refined from `coefficients` (the reference method's solution) by windows
// of kCorrelationWindow columns every kCorrelationStep columns whose current wavelength at the centre lies
// within compute_low .. compute_high, the exclusion zones left out, for at most kCorrelationRefinePasses
// passes. Abandoned, with the reason, when fewer than degree + 2 windows show a clear peak or the law stops
// being monotonic over the profile.
RefinedDispersion refine_correlation_solution(std::span<const double> observed,
                                              std::span<const double> reference_wavelengths,
                                              std::span<const double> reference_values,
                                              std::span<const double> coefficients, int degree,
                                              double compute_low, double compute_high,
                                              const std::vector<WavelengthZone>& zones);

}  // namespace korvane_util
