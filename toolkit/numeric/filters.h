// Image and profile filters: k x k median filters over a region, the optimal median, Gaussian
// filters.
//
// Planes are row-major, rows x columns, indexed from 0. Edges are mirrored "d c b a | a b c d"
// (scipy.ndimage's "reflect"), repeated as often as a window needs. The plane functions are
// instantiated for double and std::int64_t; an integer plane stores every filtered value
// truncated toward zero. The work is done in doubles, exact for integers below 2^53.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "toolkit/image.h"
#include "toolkit/numeric/selection_network.h"

namespace korvane_util {

// Position i of a line of n samples (n > 0) mirrored at both ends, for any integer i.
std::ptrdiff_t mirror_index(std::ptrdiff_t i, std::ptrdiff_t n);

// Rows [row_begin, row_end) by columns [column_begin, column_end) of a plane. Bounds beyond the
// plane are clipped to it; an empty region is left alone.
struct PlaneRegion {
    std::ptrdiff_t row_begin = 0, row_end = 0, column_begin = 0, column_end = 0;
};

// size x size median filter of `region`, in place. The region is filtered as an image of its
// own: its edges are mirrored, so values outside it never enter its windows. Each value becomes
// the element of rank floor(size^2 / 2) of its window (the median for odd sizes; for even sizes
// the window spans offsets -size/2 .. size/2 - 1), as scipy.ndimage.median_filter(mode="reflect").
// size < 2 leaves the plane unchanged.
template <class T>
void median_filter(T* plane, std::size_t rows, std::size_t columns, const PlaneRegion& region, int size);
void median_filter(Image& image, const PlaneRegion& region, int size);

// Largest median size whose batches of windows hold no more values than one rows x columns image,
// so that the filter's working memory stays within the image's own; at least 3, whose filter
// keeps no batches.
int largest_median_size(std::size_t rows, std::size_t columns);

// The rows of the size x size median of a height x width region (size >= 2), as median_filter
// gives them, made one at a time from the top. `load(r, out)` writes the width values of region
// row r; it is called when a window first needs that row and, for every row, before the filtered
// row of the same number is handed out, so that a caller may write each filtered row back over
// its source row.
class MedianRows {
public:
    using Loader = std::function<void(std::size_t row, double* out)>;
    MedianRows(std::size_t height, std::size_t width, int size, Loader load);
    // Width filtered values of the next row, valid until the next call.
    const double* next();
    // The same for row r, the rows after it following on from next().
    const double* row(std::size_t r);

private:
    std::size_t padded_row(std::size_t row);
    void sorted_columns_median(const double* const* rows);
    template <class V>
    void network_median(const V* const* rows, std::vector<V>& lanes);

    std::size_t height_, width_, size_, next_ = 0;
    Loader load_;
    std::vector<std::ptrdiff_t> source_column_;  // mirrored column of each padded column
    std::vector<double> line_, slots_, out_, lanes_, low_, middle_, high_;
    std::vector<float> float_slots_, float_lanes_;
    std::vector<std::ptrdiff_t> slot_row_;  // region row held by each slot, -1 for none
    std::vector<char> slot_exact_;          // whether the slot's floats are its values exactly
    std::vector<const double*> window_;     // the padded rows of the current windows
    std::vector<const float*> float_window_;
    SelectionNetwork network_;
};

// Optimal median: for every pixel whose size x size window lies wholly inside the plane and whose
// row lies in [y1, y2): med = median of the window, t = median of the absolute differences of
// the other window values from med; the pixel becomes med when |pixel - med| > 0.6 t. The tested
// pixel is the window element at row-major position floor(size^2 / 2) (the centre for odd sizes);
// the first and last floor(size / 2) columns are never changed. Every window is read from the
// plane as handed in, never from replacements already made. In place; size < 2 does nothing.
template <class T>
void opt_median_filtering(T* plane, std::size_t rows, std::size_t columns, int size, std::ptrdiff_t y1,
                          std::ptrdiff_t y2);

// Gaussian weights exp(-x^2 / 2 sigma^2) for x = -r .. r, r = int(4 sigma + 0.5), normalised to
// sum 1 (scipy.ndimage's kernel, bit for bit). sigma <= 0 gives the single weight 1.
std::vector<double> gaussian_kernel(double sigma);
// Number of weights of gaussian_kernel(sigma), without making them: 2 r + 1, 1 for sigma <= 0.
double gaussian_window(double sigma);

// Profile smoothed by the Gaussian of `sigma` samples with mirrored ends, as
// scipy.ndimage.gaussian_filter1d(mode="reflect", truncate=4.0). sigma <= 0 returns a copy.
std::vector<double> gaussian_filter1d(std::span<const double> values, double sigma);

// The rows of a rows x columns plane smoothed as gaussian_filter smooths it (first along the
// columns, then along each row, an integer plane truncated after each pass), made one at a time
// from the top. `load(r, out)` writes input row r as doubles; it is called when an output row
// first needs it and, for every row, before the output row of the same number is handed out, so
// that a caller may write each smoothed row back over its source row. `kernel` is
// gaussian_kernel's, of more than one weight.
template <class T>
class GaussianRows {
public:
    using Loader = std::function<void(std::size_t row, double* out)>;
    GaussianRows(std::size_t rows, std::size_t columns, std::vector<double> kernel, Loader load);
    // Columns smoothed values of the next row, valid until the next call.
    const T* next();

private:
    const double* input_row(std::ptrdiff_t r);

    std::size_t rows_, columns_, next_ = 0;
    std::vector<double> kernel_;
    Loader load_;
    std::vector<double> ring_;          // the 2 r + 1 input rows around the next output row
    std::vector<std::ptrdiff_t> held_;  // input row held by each ring slot, -1 for none
    std::vector<double> sum_, line_, filtered_;
    std::vector<T> out_;
};

// Plane smoothed in place by the Gaussian of `sigma` pixels: first along each column, then along
// each row (scipy.ndimage.gaussian_filter's axis order); an integer plane is truncated after each
// pass. sigma <= 0 does nothing.
template <class T>
void gaussian_filter(T* plane, std::size_t rows, std::size_t columns, double sigma);

}  // namespace korvane_util
