// Dispersion polynomial and wavelength resampling.
//
// A dispersion polynomial gives the wavelength (angstroms) of a 0-based sample index, its
// coefficients highest degree first. A calibrated profile lies on the grid lambda1 + k x step.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "toolkit/fits_header.h"
#include "toolkit/image.h"

namespace korvane_util {

inline constexpr double kSpeedOfLight = 299792.458;  // km/s

struct PolynomialFit {
    std::vector<double> coefficients;  // highest degree first
    double rms = 0.0;                  // angstroms
    std::vector<double> o_c;           // wavelength - polynomial(position), rounded to 3 decimals
};

// Least-squares polynomial of `degree` through (position, wavelength). No position, counts that
// differ, or fewer positions than degree + 1 stop with "ERROR: ..." (status 1).
PolynomialFit fit_poly(std::span<const double> positions, std::span<const double> wavelengths, int degree);

// The polynomial at each position.
std::vector<double> get_calib_wave(std::span<const double> coefficients, std::span<const double> positions);

// The grid of a raw profile of N samples: lambda1 = lambda(0), lambda2 = lambda(N - 1),
// step = (lambda2 - lambda1) / N / sampling, values lambda1 + k step while short of lambda2
// (lambda2 excluded). The polynomial must be strictly monotonic over the profile; otherwise
// the resampling would fold and the call stops with "ERROR: ..." (status 1).
std::vector<double> get_calib_spec_size(std::span<const double> raw, std::span<const double> coefficients,
                                        double sampling);

struct CalibratedProfile {
    std::vector<double> values;
    std::vector<double> wavelengths;
};

// The raw profile linearly interpolated onto its grid, 0 outside lambda(0)..lambda(N - 1).
CalibratedProfile calib_spec_one(std::span<const double> raw, std::span<const double> coefficients,
                                 double sampling);

struct CalibratedProfiles {
    Image values;  // points x images
    std::vector<double> wavelengths;
};

// Every raw profile (images x columns) onto the one grid of the first; profiles as columns.
CalibratedProfiles calib_spec(const Image& raw, std::span<const double> coefficients, double sampling);

// The raw profile interpolated onto the caller's wavelengths, 0 outside.
std::vector<double> calib_spec_one2(std::span<const double> raw, std::span<const double> coefficients,
                                    std::span<const double> wavelengths);

// The profile (wavelengths CRVAL1 + CDELT1 x i of `header`) shifted by `shift`: angstroms when
// `flag` is 0, km/s otherwise. The value at lambda becomes the profile's value at
// lambda - shift (or lambda - shift / c x lambda), 0 outside. Returns a new profile.
std::vector<double> shift_spec_one(std::span<const double> profile, const FitsHeader& header, double shift,
                                   int flag);

// The same for every column of a points x profiles array, changed in place and returned.
Image& shift_spec(Image& profiles, const FitsHeader& header, double shift, int flag);

// The flat `path + flat_name + extension` summed over rows int(posy0) - int(2 bin_width) to
// int(posy0) + int(2 bin_width) - 1 and resampled as calib_spec_one does. A band that is empty
// or leaves the image stops with "ERROR: ..." (status 1), as does a missing file.
std::vector<double> extract_flat_profile(const std::string& path, const std::string& flat_name, double posy0,
                                         double bin_width, std::span<const double> coefficients,
                                         double sampling, const std::string& extension);

}  // namespace korvane_util
