// An image as 8-bit grey through display levels: the low level is black (0), the high level white
// (255), values in between scaled linearly and truncated; NaN is black. Levels with no span
// (high <= low) make a value white when it reaches the high level and black otherwise.
#pragma once

#include <QImage>
#include <cstddef>
#include <span>
#include <vector>

#include "editor/viewers/image_levels.h"
#include "toolkit/image.h"

// The grey of whole rows of an image, each made the first time it is asked for and kept until
// the image or the levels change: a view at a given zoom samples the same rows again when it
// pans, and a grey row is an eighth of the image row it replaces in the caches.
class GreyRows {
public:
    // The image (held by the caller while rows are asked for) and its levels; null: no image.
    void reset(const korvane_util::Image* image, const DisplayLevels& levels);
    const korvane_util::Image* image() const { return image_; }
    // Row r of the image in grey, columns() bytes, valid until the next reset.
    const uchar* row(std::size_t r);

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    const korvane_util::Image* image_ = nullptr;
    DisplayLevels levels_;
    std::vector<std::size_t> start_of_row_;  // where each made row begins in grey_, or kNone
    std::vector<uchar> grey_;                // the rows made, in the order they were asked for
};

// Fills `grey` (Format_Grayscale8, made anew only when its size differs) with the pixels of the
// image at the given columns and rows: grey pixel (i, k) is image pixel (rows[k], columns[i]), so
// that a list of rows from the top of the screen down draws row 0 at the bottom. The lists pick
// any pixels, each any number of times: the grey of the pixels on screen is made without the rest.
void fill_grey(QImage& grey, GreyRows& image_rows, std::span<const std::size_t> columns,
               std::span<const std::size_t> rows);
