/*
 * Converts image rows to grey only when they are asked for, into one buffer. reset indexes the
 * rows as not yet made and reserves the whole image's size. row then appends each new row without
 * moving the earlier ones. fill_grey samples the picked pixels through row.
 */
#include "editor/viewers/grey_image.h"

#include "toolkit/huge_pages.h"

namespace {

// Free of branches, so that a row converts on vectors: a NaN fails the first comparison and
// becomes 0, as values below the low level do.
inline uchar scaled_grey(double value, double low, double scale) {
    // With low 100 and high 200 the scale is 2.55: 150 gives 127.5, kept as 127, and 250 gives
    // 382.5, clamped to 255.
    double t = (value - low) * scale;
    t = t > 0.0 ? t : 0.0;
    t = t < 255.0 ? t : 255.0;
    return static_cast<uchar>(static_cast<int>(t));
}

inline uchar threshold_grey(double value, double high) { return value >= high ? 255 : 0; }

void convert_row(const double* in, std::size_t count, const DisplayLevels& levels, uchar* out) {
    const double span = levels.high - levels.low;
    const double low = levels.low, high = levels.high;
    if (span > 0.0) {
        const double scale = 255.0 / span;
        for (std::size_t c = 0; c < count; ++c) out[c] = scaled_grey(in[c], low, scale);
    } else {
        // With low = high = 10, a value of 10 gives 255 and 9.9 gives 0.
        for (std::size_t c = 0; c < count; ++c) out[c] = threshold_grey(in[c], high);
    }
}

}  // namespace

void GreyRows::reset(const korvane_util::Image* image, const DisplayLevels& levels) {
    // An empty image counts as no image. row must be called only after a reset with a non-empty
    // image, and with r below its row count.
    image_ = image != nullptr && !image->empty() ? image : nullptr;
    levels_ = levels;
    grey_.clear();  // the storage stays for the next image
    start_of_row_.assign(image_ != nullptr ? image_->rows() : 0, kNone);
    if (image_ == nullptr) return;
    // When the capacity is too small, shrink_to_fit asks for the old buffer to be released before
    // the larger one is reserved.
    if (const std::size_t size = image_->size(); grey_.capacity() < size) {
        grey_.shrink_to_fit();
        grey_.reserve(size);
        korvane_util::advise_huge_pages(grey_.data(), size);  // its rows are written as they are asked for
    }
}

const uchar* GreyRows::row(std::size_t r) {
    const std::size_t columns = image_->columns();
    if (start_of_row_[r] == kNone) {
        start_of_row_[r] = grey_.size();
        // Each row is added at most once, so the total never passes the image size. Pointers
        // already returned stay valid until the next reset.
        grey_.resize(grey_.size() + columns);  // within the capacity reserved: nothing moves
        convert_row(image_->row(r), columns, levels_, grey_.data() + start_of_row_[r]);
    }
    return grey_.data() + start_of_row_[r];
}

void fill_grey(QImage& grey, GreyRows& image_rows, std::span<const std::size_t> columns,
               std::span<const std::size_t> rows) {
    const int width = static_cast<int>(columns.size()), height = static_cast<int>(rows.size());
    if (grey.width() != width || grey.height() != height || grey.format() != QImage::Format_Grayscale8)
        grey = QImage(width, height, QImage::Format_Grayscale8);
    uchar* bits = grey.bits();
    const auto stride = static_cast<std::ptrdiff_t>(grey.bytesPerLine());
    const std::size_t* picked = columns.data();
    for (int line = 0; line < height; ++line) {
        const uchar* in = image_rows.row(rows[static_cast<std::size_t>(line)]);
        uchar* out = bits + stride * line;
        // Each output pixel is one lookup into a grey row, so a column listed twice is copied
        // twice.
        for (int i = 0; i < width; ++i) out[i] = in[picked[i]];
    }
}
