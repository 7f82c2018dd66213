#include "editor/viewers/grey_image.h"

#include <cstddef>

namespace {

// Free of branches, so that a row converts on vectors: a NaN fails the first comparison and
// becomes 0, as values below the low level do.
inline uchar scaled_grey(double value, double low, double scale) {
    double t = (value - low) * scale;
    t = t > 0.0 ? t : 0.0;
    t = t < 255.0 ? t : 255.0;
    return static_cast<uchar>(static_cast<int>(t));
}

inline uchar threshold_grey(double value, double high) { return value >= high ? 255 : 0; }

}  // namespace

void fill_grey(QImage& grey, const korvane_util::Image& image, const DisplayLevels& levels) {
    const int rows = static_cast<int>(image.rows()), columns = static_cast<int>(image.columns());
    if (grey.width() != columns || grey.height() != rows || grey.format() != QImage::Format_Grayscale8)
        grey = QImage(columns, rows, QImage::Format_Grayscale8);
    const double span = levels.high - levels.low;
    const double low = levels.low, high = levels.high;
    const double scale = span > 0.0 ? 255.0 / span : 0.0;
    // One thread: the pass is bound by reading the image, and a second thread on a busy machine
    // cost more in waking and waiting than it shared.
    uchar* bits = grey.bits();
    const auto stride = static_cast<std::ptrdiff_t>(grey.bytesPerLine());
    for (int r = 0; r < rows; ++r) {
        const double* in = image.row(static_cast<std::size_t>(r));
        uchar* out = bits + stride * (rows - 1 - r);
        if (span > 0.0) {
            for (int c = 0; c < columns; ++c) out[c] = scaled_grey(in[c], low, scale);
        } else {
            for (int c = 0; c < columns; ++c) out[c] = threshold_grey(in[c], high);
        }
    }
}
