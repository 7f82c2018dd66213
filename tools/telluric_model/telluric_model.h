// A synthetic water-vapour transmission model around H-alpha, for the telluric corrections.
//
// This is not a measured or radiative-transfer spectrum: each line is a Gaussian in optical depth
// at a telluric wavelength of the program's line lists, with a plausible central depth and a width of 0.06 A
// (FWHM, thermal and pressure broadening of water vapour at low resolution), on a 0.01 A grid from 6400 to
// 6800 A. Real observations are matched through the depth coefficient and the instrumental smoothing that the
// telluric commands fit.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "toolkit/telluric_lines.h"

namespace korvane_tools {

struct TelluricLine {
    double wavelength;  // angstroms
    double depth;       // 1 - central transmission
};

// The telluric lines measured by the program (the check list near H-alpha); depths are guesses
// of a moderately humid night at air mass 1.
inline constexpr TelluricLine kWaterLines[] = {
    {korvane_util::kWaterVapourLines[0], 0.30}, {korvane_util::kWaterVapourLines[1], 0.25},
    {korvane_util::kWaterVapourLines[2], 0.45}, {korvane_util::kWaterVapourLines[3], 0.40},
    {korvane_util::kWaterVapourLines[4], 0.28}, {korvane_util::kWaterVapourLines[5], 0.40},
    {korvane_util::kWaterVapourLines[6], 0.42}, {korvane_util::kWaterVapourLines[7], 0.22},
    {korvane_util::kWaterVapourLines[8], 0.20}, {korvane_util::kWaterVapourLines[9], 0.16},
};

inline constexpr double kModelStart = 6400.0;
inline constexpr double kModelStep = 0.01;
inline constexpr std::size_t kModelSamples = 40001;  // to 6800 A
inline constexpr double kLineFwhm = 0.06;

// Transmission at each sample: exp(-sum tau_i exp(-((w - w_i) / s)^2 / 2)), tau_i giving the
// line's central depth.
inline std::vector<double> water_vapour_transmission() {
    const double sigma = kLineFwhm / 2.355;
    std::vector<double> t(kModelSamples);
    for (std::size_t i = 0; i < kModelSamples; ++i) {
        const double w = kModelStart + kModelStep * static_cast<double>(i);
        double tau = 0.0;
        for (const TelluricLine& line : kWaterLines) {
            const double u = (w - line.wavelength) / sigma;
            if (std::abs(u) < 10.0) tau += -std::log(1.0 - line.depth) * std::exp(-0.5 * u * u);
        }
        t[i] = std::exp(-tau);
    }
    return t;
}

}  // namespace korvane_tools
