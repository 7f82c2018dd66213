// Small profile helpers of the editor: a polynomial continuum through chosen wavelengths, a
// Savitzky-Golay smoothing, a straight-line repair of a zone (response builder), and an
// extinction estimate for A-type stars (star tables of the help page). Angstroms, samples from
// 0; their console lines go out through print_line.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace korvane_util {

// The continuum through the chosen wavelengths: each point is the mean of the five samples
// around the nearest sample (moved two samples inwards at the ends); a parabola through three
// points, a cubic through four or more, evaluated at every wavelength. Empty, with a console
// line, when a chosen wavelength lies outside the profile or fewer than three are chosen.
std::vector<double> pro_fitn(std::span<const double> data, std::span<const double> wavelengths,
                             std::span<const double> chosen);

// Savitzky-Golay smoothing of order 3 over an odd window of `coef` samples (an even coef grows by
// one); the first and last windows' polynomials give the ends. A window of 3 or less leaves the
// profile as it is. Empty, with an "ERROR: " console line, when coef exceeds the number of
// samples - 1.
std::vector<double> profil_blur(std::span<const double> profile, int coef);

// The zone between the samples nearest w1 and w2 (either order) repaired by a straight line:
// samples L + 2 .. R - 2 take the line from sample L + 1 to sample R - 1. Bounds beyond the fourth
// wavelength from either end are reported on the console; the repair is made only when the zone
// lies at least one sample inside both ends. Returns the repaired copy.
std::vector<double> profil_clean(std::span<const double> wavelengths, std::span<const double> data, double w1,
                                 double w2);

struct ExtinctionEstimate {
    std::string spectral_type;     // as given
    int subtype = 0;               // the digit after A
    std::string luminosity_class;  // I, II, III, IV or V
    double BV0 = 0.0;              // intrinsic colour (B-V)0
    double E_BV = 0.0;             // colour excess BV_obs - (B-V)0
    double A_V = 0.0;              // visual extinction Rv E(B-V), magnitudes
};

// Extinction of an A-type star from its observed B-V and its spectral type (A0 to A9, luminosity
// class V when none is written). Throws std::invalid_argument "Pas un type A reconnu: {type}" for
// a type without "A" followed by a digit.
ExtinctionEstimate estimate_extinction_A(double BV_obs, const std::string& spectral_type, double Rv = 3.1);

}  // namespace korvane_util
