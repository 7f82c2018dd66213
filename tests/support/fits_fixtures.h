// Small FITS files written by the editor tests: images with chosen pixels and header cards
// through the toolkit's writer, and spoiled files byte by byte (a 3D cube, a truncated image, a
// FITS table, a text file with a FITS name).
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "toolkit/image.h"

namespace korvane_test {

// rows x columns of pixel(row, column), written as 32-bit floats with `extra_cards` cards of
// the form TESTnnn = n after the structural ones. Returns the file name.
QString write_test_image(const QString& file, std::size_t rows, std::size_t columns,
                         const std::function<double(std::size_t, std::size_t)>& pixel, int extra_cards = 0);

enum class SpoiledFits { cube, truncated, table, text };
QString write_spoiled_fits(const QString& file, SpoiledFits kind);

}  // namespace korvane_test
