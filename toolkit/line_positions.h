// Sub-sample positions of spectral lines in a raw profile (0-based sample indices).
#pragma once

#include <span>
#include <vector>

namespace korvane_util {

struct LinePositions {
    std::vector<double> positions;
    std::vector<double> fwhm;  // samples
};

// Gaussian centre of emission lines: window int(p - w/2) to int(p + w/2) - 1 with w = width
// capped at 80, background (profile[a] + profile[b]) / 2 removed, Gaussian fitted from A = the
// largest value, mu = its index, sigma = 4. A window outside the profile stops with status 1.
// A fit that does not converge prints "Not critical error #1" and the line keeps the window's
// largest sample as position and the start width (2.35482 x 4 samples) as FWHM.
LinePositions get_line_pos(std::span<const double> profile, std::span<const double> approximate,
                           double width);

// Emission line centres by a window re-centred on the largest sample and a Gaussian with a
// constant background. A fit that does not converge prints "erreur" and keeps the approximate
// position. A window entirely outside the profile stops with status 1.
std::vector<double> get_line_pos_emission(std::span<const double> profile, std::span<const int> approximate,
                                          double width);

// Absorption line centres (approximate positions shifted by +1 first): parabola through the 7
// samples around the window's smallest value, its minimum searched on a 0.01 grid of 0..5.99.
// A window outside the profile or a minimum within 4 samples of the window's ends stops with
// status 1.
std::vector<double> get_line_pos_absorption2(std::span<const double> profile,
                                             std::span<const double> approximate, double width);

}  // namespace korvane_util
