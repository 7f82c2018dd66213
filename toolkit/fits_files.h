// FITS images and spectral profiles on disk, their wavelength axes, and the small file checks
// the engine makes before it reads its inputs.
//
// Images are one primary unit with NAXIS1 columns (dispersion axis X) and NAXIS2 rows (spatial
// axis Y), loaded as [row][column] from 0. Loaded pixel values are physical values (stored value
// times BSCALE plus BZERO) as doubles, whatever the stored type. Images and profiles are written
// as 32-bit floats holding the values themselves; the response family is written in double
// precision. Headers keep their cards in file order; on writing, the structural cards (SIMPLE,
// BITPIX, NAXIS, NAXISn) follow the data, EXTEND is left out and every other card is copied in
// order. A file that cannot be read as an image or a profile stops the engine with a message
// naming it (korvane_util::stop, status 1).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/fits_header.h"
#include "toolkit/image.h"

namespace korvane_util {

// Files are written under a temporary name beside them that begins with this prefix, then
// renamed into place; a process killed in between leaves such a temporary, never a part file.
inline constexpr std::string_view temporary_prefix = ".~korvane-";

// Reads base + extension ("/night/vega-1", ".fits"). Stops when the file is missing or is not a
// single 2D plane (a third axis of length 1 is accepted and dropped).
std::pair<Image, FitsHeader> load_fits_image(const std::string& base, const std::string& extension);
// The same into `image`, whose storage is reused when it already has the file's size; returns the
// header.
FitsHeader load_fits_image_into(const std::string& base, const std::string& extension, Image& image);

// Writes the image as 32-bit floats with the header to base + extension, replacing the file.
void save_fits_image(const std::string& base, const Image& image, const FitsHeader& header,
                     const std::string& extension);

// The same as 64-bit reals (BITPIX -64), replacing the file.
void save_fits_image_double(const std::string& file, const Image& image, const FitsHeader& header);

// Camera-like 16-bit unsigned image (BITPIX 16, BZERO 32768): values rounded to the nearest
// integer and clipped to 0..65535. Replaces the file.
void save_fits_image_uint16(const std::string& file, const Image& image, const FitsHeader& header);

// Reads a one-dimensional profile (complete file name). Stops when missing or not 1D.
std::pair<std::vector<double>, FitsHeader> load_spec_fits(const std::string& file);

// Writes the profile as 32-bit floats with the header, replacing the file.
void save_spec_fits(const std::string& file, std::span<const double> data, const FitsHeader& header);

// Plain linear reading, NAXIS1 wavelengths (angstroms): CRVAL1 + CDELT1 * i, i from 0; CRPIX1 is
// not read. Stops when NAXIS1, CRVAL1 or CDELT1 is missing or not a number.
std::vector<double> get_wavelength(const FitsHeader& header);

// World-coordinate reading of n samples: CRVAL1 + CDELT1 * (i + 1 - CRPIX1), absent keys taken
// as CRVAL1 = 0, CDELT1 = 1, CRPIX1 = 0.
std::vector<double> wavelength_axis(const FitsHeader& header, std::size_t n);

// The same rule as wavelength_axis with an absent CRPIX1 counted as 1 (profile resampling).
std::vector<double> resampling_wavelength_axis(const FitsHeader& header, std::size_t n);

// Writes a response-family file (double precision, its own header with CTYPE1, CUNIT1, CRVAL1,
// CDELT1 = wavelengths[1] - wavelengths[0], CRPIX1 = 1) to directory joined with name, replacing
// it. Stops when fewer than two wavelengths are given or the lengths differ.
void save_response_fits(const std::string& directory, const std::string& name,
                        std::span<const double> wavelengths, std::span<const double> values);

// The 80-character card image of a card as it is written to a file (a long text is cut at 80).
std::string card_image(const FitsCard& card);

// Header of a profile built from nothing: SIMPLE, BITPIX -32, NAXIS1, CRVAL1, CDELT1, BZERO 0,
// BSCALE 1, EXPTIME 0.
FitsHeader minimal_profile_header(std::size_t samples, double crval1, double cdelt1);

// Stops with "ERROR: File {name} not found." when no file or directory of that name exists.
void file_exist(const std::string& name);

// Whether a file or directory of that name exists; prints nothing.
bool file_exist_flag(const std::string& name);

// Replaces every tab of a YAML file by one blank. The cleaned text goes to "tempo_config.yaml" in
// `directory`, which is then renamed over `file`, so `file` is either the original or the whole
// cleaned text. Returns 0 when done (a file without tabs is left untouched); 1 when the file is
// missing (its name is printed) or cannot be rewritten (a line says why; the file is unchanged).
int clean_yaml(const std::string& directory, const std::string& file);

}  // namespace korvane_util
