// The three readings of a profile's linear wavelength axis (angstroms) and the minimal profile
// header.
#pragma once

#include <cstddef>
#include <vector>

#include "toolkit/fits_header.h"

namespace korvane_util {

// Plain linear reading, NAXIS1 wavelengths (angstroms): CRVAL1 + CDELT1 * i, i from 0; CRPIX1 is
// not read. Stops when NAXIS1, CRVAL1 or CDELT1 is missing or not a number.
std::vector<double> get_wavelength(const FitsHeader& header);

// World-coordinate reading of n samples: CRVAL1 + CDELT1 * (i + 1 - CRPIX1), absent keys taken
// as CRVAL1 = 0, CDELT1 = 1, CRPIX1 = 0.
std::vector<double> wavelength_axis(const FitsHeader& header, std::size_t n);

// The same rule as wavelength_axis with an absent CRPIX1 counted as 1 (profile resampling).
std::vector<double> resampling_wavelength_axis(const FitsHeader& header, std::size_t n);

// Header of a profile built from nothing: SIMPLE, BITPIX -32, NAXIS1, CRVAL1, CDELT1, BZERO 0,
// BSCALE 1, EXPTIME 0.
FitsHeader minimal_profile_header(std::size_t samples, double crval1, double cdelt1);

}  // namespace korvane_util
