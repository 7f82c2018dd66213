// FITS images and spectral profiles on disk.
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
#include <memory>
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
inline constexpr std::string_view kTemporaryPrefix = ".~korvane-";

// Reads base + extension ("/night/vega-1", ".fits"). Stops when the file is missing or is not a
// single 2D plane (a third axis of length 1 is accepted and dropped).
std::pair<Image, FitsHeader> load_fits_image(const std::string& base, const std::string& extension);
// The same into `image`, whose storage is reused when it already has the file's size; returns the
// header.
FitsHeader load_fits_image_into(const std::string& base, const std::string& extension, Image& image);

// An image file opened for reading its rows a block at a time, so that a series of images can be
// combined without holding them all. Opening stops as load_fits_image does; the file stays open
// until the reader goes. One reader serves one thread at a time.
class FitsImageReader {
public:
    explicit FitsImageReader(const std::string& name);  // complete file name
    FitsImageReader(FitsImageReader&&) noexcept;
    FitsImageReader& operator=(FitsImageReader&&) noexcept;
    ~FitsImageReader();

    std::size_t rows() const { return rows_; }
    std::size_t columns() const { return columns_; }
    const FitsHeader& header() const;
    // Physical values of rows first .. first + count - 1 into out (count x columns doubles).
    void read_rows(std::size_t first, std::size_t count, double* out) const;

private:
    struct Opened;
    std::string name_;
    std::unique_ptr<Opened> opened_;
    std::size_t rows_ = 0, columns_ = 0;
};

// Whether readers of different files may read on several threads at once: true when the FITS
// library is built thread-safe, else the callers read on one thread.
bool readers_may_run_in_parallel();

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

// The primary header of a FITS file, its data left unread. Stops when missing or unreadable.
FitsHeader load_fits_header(const std::string& file);

// Writes the profile as 32-bit floats with the header, replacing the file.
void save_spec_fits(const std::string& file, std::span<const double> data, const FitsHeader& header);

// Writes a response-family file (double precision, its own header with CTYPE1, CUNIT1, CRVAL1,
// CDELT1 = wavelengths[1] - wavelengths[0], CRPIX1 = 1) to directory joined with name, replacing
// it. Stops when fewer than two wavelengths are given or the lengths differ.
void save_response_fits(const std::string& directory, const std::string& name,
                        std::span<const double> wavelengths, std::span<const double> values);

// The 80-character card image of a card as it is written to a file (a long text is cut at 80).
std::string card_image(const FitsCard& card);

}  // namespace korvane_util
