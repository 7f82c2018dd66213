// Operations on wavelength-calibrated profiles: arithmetic with a profile on another grid,
// normalisation, black-body curves, crop, binning, cleaning of narrow zones, a 2D picture and a
// signal-to-noise measure.
//
// A profile is an array of intensities with its wavelengths (angstroms, increasing, constant
// step). Where an operation changes the axis, the header given (CRVAL1 = first wavelength,
// CDELT1 = step, NAXIS1 = samples) is updated in place. Errors stop with an "ERROR: " message.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "toolkit/fits_header.h"
#include "toolkit/image.h"

namespace korvane_util {

// A ratio whose divisor is this small or smaller, in absolute value, is taken as 1.0.
inline constexpr double kSmallestDivisor = 5e-05;

// a / b, or 1.0 where |b| <= kSmallestDivisor: a division by a profile that reaches zero leaves
// no infinite or wildly large sample behind.
inline double guarded_ratio(double a, double b) { return std::abs(b) > kSmallestDivisor ? a / b : 1.0; }

// Neon lamp lines (angstroms), in increasing order; also the reference of the lamp-line
// identification.
inline constexpr std::array<double, 25> kNeonLines = {
    5852.488, 5881.895, 5944.834, 5975.534, 6029.997, 6074.338, 6096.163, 6143.063, 6163.594,
    6217.281, 6266.495, 6304.789, 6334.428, 6382.992, 6402.246, 6506.528, 6532.882, 6598.953,
    6678.276, 6717.043, 6929.467, 7032.41,  7245.167, 7438.891, 7488.871};

// Value given by math_spec to the samples outside the second profile's range.
inline constexpr double kGapMarker = -32000.0;

struct SpectrumProfile {
    std::vector<double> values;
    std::vector<double> wavelengths;
};

// Index of the sample whose wavelength is closest to w (the first one on ties).
std::size_t nearest_index(std::span<const double> wavelengths, double w);

// A op B with B linearly interpolated onto A's wavelengths (both plain linear readings of their
// headers). flag 0: A + B, 1: A - B, 2: A x B, other: A / B (1.0 where |B| <= 5e-05). Samples
// of A outside B's range get kGapMarker; `a` is overwritten with the whole result, markers
// included. The result is the first run of valid samples, which never includes A's last sample;
// header_a gets its NAXIS1 and CRVAL1. Stops when the result is empty (no common wavelengths).
SpectrumProfile math_spec(std::span<double> a, FitsHeader& header_a, std::span<const double> b,
                          const FitsHeader& header_b, int flag);

// values divided by their mean over samples nearest(w1) to nearest(w2) - 1. Stops when that
// zone is empty or its mean is 0.
std::vector<double> spec_norm(std::span<const double> values, std::span<const double> wavelengths, double w1,
                              double w2);

// values multiplied (divided) by the black body of `temperature` kelvin normalised to its largest
// value over the wavelengths. Stops unless temperature > 0.
std::vector<double> mult_planck(std::span<const double> values, std::span<const double> wavelengths,
                                double temperature);
std::vector<double> div_planck(std::span<const double> values, std::span<const double> wavelengths,
                               double temperature);

// Samples nearest(w1) to nearest(w2) - 1, ends outside the range taken as the first and last
// wavelength, swapped when w2 < w1; header NAXIS1 and CRVAL1 updated. Stops when nothing is kept.
SpectrumProfile spec_crop(std::span<const double> values, std::span<const double> wavelengths, double w1,
                          double w2, FitsHeader& header);

// Means of `factor` consecutive samples and wavelengths, bins starting at 0, f, 2f, ... below
// N - 2f (so the last 2f to 3f - 1 samples are dropped); header NAXIS1, CRVAL1 and CDELT1 updated.
// Stops when the factor is below 1 or fewer than two bins result.
SpectrumProfile spec_binning(std::span<const double> values, std::span<const double> wavelengths, int factor,
                             FitsHeader& header);

// Replaces samples l + 2 to r - 2 by the straight line from sample l + 1 to sample r - 1 (the
// piecewise-linear interpolation through the anchors l - 1 .. l + 1 and r - 1 .. r + 1, which
// keep their values). Zones with r - l < 4 change nothing. Requires r < values.size().
void clean_zone(std::span<double> values, std::span<const double> wavelengths, std::size_t l, std::size_t r);

// For each centre c and width d (angstroms): clean_zone between the samples nearest c - d/2 and
// c + d/2, skipping zones that reach beyond the profile. In place; returns `values`.
std::span<double> clean_spec(std::span<double> values, std::span<const double> wavelengths,
                             std::span<const double> centres, std::span<const double> widths);

// The same for every neon line lying within the profile, with one width; zone ends are not
// tested (the nearest samples are used). In place; returns `values`.
std::span<double> clean_neon(std::span<double> values, std::span<const double> wavelengths, double width);

// Image of `height` rows and N columns, every row the profile scaled to `top` at its largest
// value, with the two outer rows and columns on each side set to 0. A profile whose largest value
// is not above 0 gives an image of zeros.
Image expand_profile(std::span<const double> values, std::size_t height, double top);

struct SignalToNoise {
    double ratio = 0.0;
    bool valid = false;
    double signal = 0.0;  // mean of the fitted line
    double noise = 0.0;   // standard deviation of the residuals
};

// Mean of the straight line fitted to the samples of [w1, w2) divided by the standard deviation
// of the residuals (0 when that is 0). Not valid, all zeros, when the band is not inside the
// wavelengths or holds fewer than two samples.
SignalToNoise compute_SNR(std::span<const double> values, std::span<const double> wavelengths, double w1,
                          double w2);

}  // namespace korvane_util
