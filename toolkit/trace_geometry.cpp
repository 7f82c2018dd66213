// Sums along a row use numpy's pairwise order and sums over rows run row after row, so that the
// first-largest choices agree with numpy's sum/argmax on the same picture.
#include "toolkit/trace_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/console.h"
#include "toolkit/geometry_corrections.h"
#include "toolkit/number_text.h"
#include "toolkit/numeric/filters.h"
#include "toolkit/numeric/fitting.h"
#include "toolkit/numeric/interpolation.h"
#include "toolkit/numeric/statistics.h"

namespace korvane_util {

namespace {

constexpr double kDegreesPerRadian = 180.0 / M_PI;

// Fixed windows of the measurements.
constexpr int kTraceSearchFilter = 5;  // median filter of find_posy
// Size of the MedianRows window that tilt_sums applies to columns [x1, x2) only; the profile and
// central columns outside that range keep their raw values.
constexpr int kTiltFilter = 3;         // median filter of compute_tilt
// tilt_window requires x1 - 3 >= 0 and x2 + 3 <= width so that both profile bands fit. For
// example, x1 = 10 and x2 = 100 sum columns 7..12 and 97..102.
constexpr int kTiltHalfBand = 3;       // the trace profile sums columns x - 3 .. x + 2
// For a width of 1024, the central columns are 482 .. 541. For a width of 1001, the truncation
// gives 470 .. 529, which is still 60 columns.
constexpr int kCentralHalfWidth = 30;  // posy0 from the 60 central columns
// These are start widths passed to fit_gaussian, not fixed widths.
constexpr double kLeftSigma = 4.0, kRightSigma = 3.0, kSlantSigma = 4.0;
constexpr int kSlantHalfWidth = 30;  // columns posx - 30 .. posx + 29
// Rows p - 6 .. p + 5 make the 12 rows that compute_slant sums for each profile.
constexpr int kSlantHalfRows = 6;    // rows p - 6 .. p + 5
// The rotated block keeps its rows from 10 to height - 11 and its columns 150 .. 249. Row 40 is
// the middle of the 80 rows left when the rotation keeps 100 rows.
constexpr int kBinTrimRows = 10, kBinFirstColumn = 150, kBinColumns = 100, kBinCentreRow = 40;
constexpr double kBinPercentile = 1.0;
// img_bin_auto adds this to lower + upper to give bin_size.
constexpr int kBinExtraRows = 6;  // the engine's bin size: both half-widths and 6 rows
constexpr double kSmileRegionWidth = 0.06, kSmileRegionHeight = 0.8;
constexpr int kSmileRefineHalf = 2;  // a smile point is refined on columns c - 2 .. c + 2
// Used as the number of parameters of fit_gaussian. tilt_from_sums demands py2 - py1 >= 3 rows so
// the fit has at least as many samples as parameters.
constexpr std::size_t kFitParameters = 3;

// Names of the measurements in their error lines.
constexpr std::string_view kTilt = "tilt measurement";
constexpr std::string_view kBinAuto = "automatic bin_size measurement";
constexpr std::string_view kSlant = "slant measurement";
constexpr std::string_view kTraceSearch = "trace row search";
constexpr std::string_view kLineSearch = "line position refinement";
constexpr std::string_view kSmile = "smile measurement";

// Stops with status 1 and the line "ERROR: <measurement>: <what>". Because it is noreturn, every
// range check below can simply call it and carry on without an else branch.
[[noreturn]] void fail(std::string_view measurement, const std::string& what) {
    stop(1, "ERROR: " + std::string(measurement) + ": " + what);
}

std::string text(int v) { return std::to_string(v); }

// Gives, for example, "3 to 9"; the row and column messages both use it.
std::string span_text(int first, int last) { return text(first) + " to " + text(last); }

// Sum over rows [row_begin, row_end) of each column in [column_begin, column_end).
std::vector<double> column_sums(const Image& image, int row_begin, int row_end, int column_begin,
                                int column_end) {
    // The size is clamped at 0, so a reversed column range gives an empty vector. An empty row
    // range leaves every sum at 0. Rows and columns are read unchecked, so callers must check them
    // first.
    std::vector<double> sums(static_cast<std::size_t>(std::max(0, column_end - column_begin)), 0.0);
    for (int r = row_begin; r < row_end; ++r) {
        const double* row = image.row(r) + column_begin;
        for (std::size_t c = 0; c < sums.size(); ++c) sums[c] += row[c];
    }
    return sums;
}

// Copies rows [row_begin, row_end) and columns [column_begin, column_end). The caller must have
// checked that the rectangle lies in the image and is not empty.
Image block(const Image& image, int row_begin, int row_end, int column_begin, int column_end) {
    Image out(static_cast<std::size_t>(row_end - row_begin),
              static_cast<std::size_t>(column_end - column_begin));
    for (std::size_t r = 0; r < out.rows(); ++r)
        std::copy_n(image.row(row_begin + r) + column_begin, out.columns(), out.row(r));
    return out;
}

int height(const Image& image) { return static_cast<int>(image.rows()); }
int width(const Image& image) { return static_cast<int>(image.columns()); }

// The span is valid when 0 <= x1 < x2 <= width, with x2 exclusive. With width 100, x1 = 0 and x2 =
// 100 pass, but x2 = 101 fails.
void check_columns(std::string_view measurement, int image_width, int x1, int x2) {
    if (x1 < 0 || x2 > image_width || x1 >= x2)
        fail(measurement, "columns " + span_text(x1, x2) + " lie outside the image (columns 0 to " +
                              text(image_width - 1) + ").");
}

// Uses the same rule as check_columns, applied to rows [y1, y2).
void check_rows(std::string_view measurement, int image_height, int y1, int y2) {
    if (y1 < 0 || y2 > image_height || y1 >= y2)
        fail(measurement, "rows " + span_text(y1, y2) + " lie outside the image (rows 0 to " +
                              text(image_height - 1) + ").");
}

// Fitted centre of a background-subtracted profile; the start amplitude is the largest raw value.
double gaussian_centre(std::string_view measurement, const std::string& where,
                       std::span<const double> profile, double sigma) {
    // The initial guess for the centre is the first index holding the largest raw value. For
    // example, profile [2, 5, 9, 4, 2] gives peak 2, background 2, y = [0, 3, 7, 2, 0] and start
    // amplitude 9.
    const int peak = static_cast<int>(first_largest(profile));
    // The mean of the two end samples stands for the background, because fit_gaussian has no
    // background term. Callers always pass a non-empty profile: at least 3 rows for the tilt and
    // 60 columns for the slant.
    const double background = (profile.front() + profile.back()) / 2.0;
    std::vector<double> y(profile.begin(), profile.end());
    for (double& v : y) v -= background;
    const CurveFitResult fit = fit_gaussian(y, profile[peak], peak, sigma);
    if (!fit.converged) fail(measurement, "the Gaussian fit of the " + where + " did not converge.");
    // parameters[1] is the fitted centre counted from the start of the profile. Callers only
    // subtract two centres taken from the same starting offset, so that offset cancels.
    return fit.parameters[1];
}

// Trace rows searched in [search_begin, search_end); the band is whole rows when both are -1.
struct TraceBand {
    // Both fields at -1 mean all rows, and tilt_window replaces them with {0, height}. If only one
    // is negative, check_rows stops.
    int begin = -1, end = -1;
};

// Where a tilt measurement looks, checked against the image size.
struct TiltWindow {
    int height, width, x1, x2, central_begin, central_end;
    TraceBand band;
};

TiltWindow tilt_window(std::string_view measurement, int h, int w, int x1, int x2, TraceBand band) {
    if (x1 >= x2 || x1 - kTiltHalfBand < 0 || x2 + kTiltHalfBand > w)
        fail(measurement, "columns " + span_text(x1, x2) + " must lie " + text(kTiltHalfBand) +
                              " columns or more inside the image (columns 0 to " + text(w - 1) + ").");
    const int central_begin = static_cast<int>(w / 2.0 - kCentralHalfWidth);
    const int central_end = static_cast<int>(w / 2.0 + kCentralHalfWidth);
    if (central_begin < 0)
        fail(measurement,
             "the image is narrower than the " + text(2 * kCentralHalfWidth) + " central columns.");
    // Only the pair -1, -1 is replaced; any other band goes to check_rows as given.
    if (band.begin < 0 && band.end < 0) band = {0, h};
    check_rows(measurement, h, band.begin, band.end);
    return {h, w, x1, x2, central_begin, central_end, band};
}

// Row sums of the tilt picture, the image with columns [x1, x2) median filtered over all rows:
// over [x1, x2), over the trace profile columns at x1 and at x2, and over the central columns.
struct TiltSums {
    std::vector<double> band, left, right, central;
};

// A template over the pixel type, so that Image data and the int64 planes of an ImageStack go
// through the same sums.
template <class T>
TiltSums tilt_sums(const T* plane, const TiltWindow& win) {
    const auto columns = static_cast<std::size_t>(win.width);
    // [first, last) is the narrowest column span that holds both profile bands and the central
    // columns. Only those columns are copied for each row.
    const int first = std::min(win.x1 - kTiltHalfBand, win.central_begin);
    const int last = std::max(win.x2 + kTiltHalfBand, win.central_end);
    const auto filtered_width = static_cast<std::size_t>(win.x2 - win.x1);
    // The median-filtered copy of columns [x1, x2) over all rows. The loop below reads it through
    // next(), once per row, in row order.
    MedianRows filtered(static_cast<std::size_t>(win.height), filtered_width, kTiltFilter,
                        [&](std::size_t r, double* out) {
                            const T* source = plane + r * columns + win.x1;
                            for (std::size_t c = 0; c < filtered_width; ++c)
                                out[c] = static_cast<double>(source[c]);
                        });
    // One row of the tilt picture, covering columns [first, last). Index 0 is column `first`.
    std::vector<double> picture(static_cast<std::size_t>(last - first));
    // Takes absolute columns [begin, end) and shifts them by `first` into the picture.
    const auto sum = [&](int begin, int end) {
        return pairwise_sum(
            std::span<const double>(picture.data() + (begin - first), static_cast<std::size_t>(end - begin)));
    };
    TiltSums sums;
    for (int r = 0; r < win.height; ++r) {
        const T* source = plane + static_cast<std::size_t>(r) * columns;
        // Raw values go in first, and then the filtered columns overwrite [x1, x2). Swapping the
        // two steps would put raw values back over the filtered ones. As a result, the band at x1
        // mixes raw columns x1 - 3 .. x1 - 1 with filtered columns x1 .. x1 + 2, and the band at
        // x2 does the reverse.
        for (int c = first; c < last; ++c) picture[c - first] = static_cast<double>(source[c]);
        std::copy_n(filtered.next(), filtered_width, picture.data() + (win.x1 - first));
        sums.band.push_back(sum(win.x1, win.x2));
        sums.left.push_back(sum(win.x1 - kTiltHalfBand, win.x1 + kTiltHalfBand));
        sums.right.push_back(sum(win.x2 - kTiltHalfBand, win.x2 + kTiltHalfBand));
        sums.central.push_back(sum(win.central_begin, win.central_end));
    }
    return sums;
}

// The caller must keep 0 <= begin <= end <= sums.size(). The result is a view into `sums`, with no
// copy.
std::span<const double> rows_of(const std::vector<double>& sums, int begin, int end) {
    return std::span<const double>(sums).subspan(static_cast<std::size_t>(begin),
                                                 static_cast<std::size_t>(end - begin));
}

TiltMeasure tilt_from_sums(std::string_view measurement, const TiltSums& sums, const TiltWindow& win,
                           double y1, double y2) {
    // Only rows inside the band compete, and the first of equal sums wins. The index is shifted
    // back to an absolute row.
    const int posy =
        win.band.begin + static_cast<int>(first_largest(rows_of(sums.band, win.band.begin, win.band.end)));
    // y1 and y2 are truncated toward zero, and the rows are clipped to the image. Because py2 is
    // an exclusive end in rows_of, clipping it to height - 1 leaves out the last image row.
    // Example: posy 40, y1 = y2 = 50 and height 500 give rows 0 .. 89.
    const int py1 = std::max(posy - static_cast<int>(y1), 0);
    const int py2 = std::min(posy + static_cast<int>(y2), win.height - 1);
    // Example: posy 0 with y1 = 5 and y2 = 2 gives py1 = 0 and py2 = 2, only two rows, so the
    // measurement stops.
    if (py2 - py1 < static_cast<int>(kFitParameters))
        fail(measurement, "the trace at row " + text(posy) + " leaves fewer than " + text(kFitParameters) +
                              " rows (" + span_text(py1, py2) + ") for the fit.");

    const double left = gaussian_centre(measurement, "trace profile at column " + text(win.x1),
                                        rows_of(sums.left, py1, py2), kLeftSigma);
    const double right = gaussian_centre(measurement, "trace profile at column " + text(win.x2),
                                         rows_of(sums.right, py1, py2), kRightSigma);
    TiltMeasure result;
    // Both centres are counted from py1. Example: left 20.0, right 18.0 and x2 - x1 = 400 give
    // atan(0.005), about 0.286 degrees.
    result.angle = std::atan((left - right) / (win.x2 - win.x1)) * kDegreesPerRadian;
    // The central sums are searched over the same rows [py1, py2) that the fits used, not over the
    // whole band.
    result.posy0 = py1 + static_cast<int>(first_largest(rows_of(sums.central, py1, py2)));
    return result;
}

TiltMeasure measure_tilt(std::string_view measurement, const Image& image, int x1, int x2, double y1,
                         double y2, TraceBand band) {
    const TiltWindow win = tilt_window(measurement, height(image), width(image), x1, x2, band);
    return tilt_from_sums(measurement, tilt_sums(image.data(), win), win, y1, y2);
}

// The filtering of the images, the costly part, runs in parallel; the fits follow in image order,
// so that a failing image stops the measurement as it would alone.
TiltMeasure mean_tilt(const ImageStack& stack, int x1, int x2, double y1, double y2, TraceBand band) {
    // Checked first, so the division by the image count at the end never divides by 0.
    if (stack.count() == 0) fail(kTilt, "the stack holds no image.");
    // All images of a stack share one size, so a single window checked once serves every image.
    const TiltWindow win =
        tilt_window(kTilt, static_cast<int>(stack.rows()), static_cast<int>(stack.columns()), x1, x2, band);
    // One slot per image, so each parallel iteration writes only its own element.
    std::vector<TiltSums> sums(stack.count());
#pragma omp parallel for schedule(dynamic)
    for (std::ptrdiff_t k = 0; k < static_cast<std::ptrdiff_t>(stack.count()); ++k)
        sums[static_cast<std::size_t>(k)] = tilt_sums(stack.image(static_cast<std::size_t>(k)), win);
    double angles = 0.0, rows = 0.0;
    // The fits run serially in image order. The first image whose fit fails stops with its own
    // message, whatever order the threads finished in.
    for (const TiltSums& image_sums : sums) {
        const TiltMeasure one = tilt_from_sums(kTilt, image_sums, win, y1, y2);
        angles += one.angle;
        rows += one.posy0;
    }
    const double n = static_cast<double>(stack.count());
    // posy0 is the truncated mean. For example, rows 100 and 101 give 100.5, which becomes 100.
    return {angles / n, static_cast<int>(rows / n)};
}

// For every row of a height x width region, a bound of the sum of its size x size median row:
// the sum of its window maxima, added in the same order (a median is never above its window's
// largest value, and a sum of larger terms in the same order is never smaller). Rows are read
// through `load` and kept in a ring, mirrored at the edges as MedianRows mirrors them.
std::vector<double> median_row_sum_bounds(std::size_t height, std::size_t width, int size,
                                          const MedianRows::Loader& load) {
    const auto window = static_cast<std::size_t>(size);
    // For size 5 the margin is 2, so each window covers columns x - 2 .. x + 2 and rows r - 2 .. r
    // + 2.
    const std::ptrdiff_t margin = size / 2, columns = static_cast<std::ptrdiff_t>(width),
                         rows = static_cast<std::ptrdiff_t>(height);
    // The line with its mirrored margins on both sides, so that the windows read it directly.
    std::vector<std::size_t> source(width + window - 1);
    // source[x] is the column read for padded position x. There are width + size - 1 positions, so
    // the window starting at x is padded[x .. x + size - 1].
    for (std::size_t x = 0; x < source.size(); ++x)
        source[x] = static_cast<std::size_t>(mirror_index(static_cast<std::ptrdiff_t>(x) - margin, columns));
    std::vector<double> line(width), padded(source.size()), maxima(window * width), column_maxima(width);
    // held[slot] records which row a ring slot holds. -1 marks an empty slot, which no row number
    // can match.
    std::vector<std::ptrdiff_t> held(window, -1);
    // Returns the horizontal window maxima of row r, computing them only when its slot holds a
    // different row. An evicted row that is needed again is simply loaded again, so the ring saves
    // work without changing any result.
    const auto row_maxima = [&](std::ptrdiff_t r) -> const double* {
        // Row r uses slot r mod size. Any size consecutive rows fall in distinct slots, so the
        // rows of one window normally stay cached while r advances.
        double* slot = maxima.data() + static_cast<std::size_t>(r) % window * width;
        if (held[static_cast<std::size_t>(r) % window] == r) return slot;
        load(static_cast<std::size_t>(r), line.data());
        for (std::size_t x = 0; x < padded.size(); ++x) padded[x] = line[source[x]];
        std::copy_n(padded.data(), width, slot);
        // After this loop, slot[x] is the largest of padded[x .. x + size - 1], the maximum over
        // the mirrored horizontal window at column x.
        for (std::size_t d = 1; d < window; ++d)
            for (std::size_t x = 0; x < width; ++x) slot[x] = std::max(slot[x], padded[x + d]);
        held[static_cast<std::size_t>(r) % window] = r;
        return slot;
    };
    std::vector<double> bounds(height);
    for (std::size_t r = 0; r < height; ++r) {
        // Starting at minus infinity lets the first row of the window set every column.
        std::fill(column_maxima.begin(), column_maxima.end(), -std::numeric_limits<double>::infinity());
        // Taking the maximum over the size rows of horizontal maxima gives the maximum of the full
        // size x size window for each column.
        for (std::ptrdiff_t d = 0; d < size; ++d) {
            const double* row = row_maxima(mirror_index(static_cast<std::ptrdiff_t>(r) + d - margin, rows));
            for (std::size_t x = 0; x < width; ++x) column_maxima[x] = std::max(column_maxima[x], row[x]);
        }
        // The same pairwise_sum as the real row sums, so the term-by-term comparison holds for the
        // totals too.
        bounds[r] = pairwise_sum(column_maxima);
    }
    return bounds;
}

// first_largest of the sums of rows 0 .. bounds.size() - 1, each given by sum(r) and bounded by
// bounds[r], computing the rows in decreasing order of their bounds until no bound left can reach
// the largest sum found.
template <class Sum>
std::size_t first_largest_bounded(const std::vector<double>& bounds, Sum sum) {
    std::vector<std::size_t> order(bounds.size());
    for (std::size_t r = 0; r < order.size(); ++r) order[r] = r;
    // stable_sort keeps equal bounds in increasing row order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return bounds[a] > bounds[b]; });
    // An empty bounds vector returns 0 without calling sum.
    std::size_t best = 0;
    double largest = -std::numeric_limits<double>::infinity();
    bool found = false;
    for (std::size_t r : order) {
        // The loop stops only when the bound is strictly lower than the best value. A row whose
        // bound equals the best is still summed, because it may tie with a smaller row index.
        if (found && bounds[r] < largest) break;
        const double value = sum(r);
        // Equal sums keep the smaller row, matching first_largest. Example: bounds [5, 9, 7] and
        // sums [5, 6, 6] visit rows 1, 2, 0. Row 1 gives 6, row 2 ties but has the larger index,
        // and row 0's bound 5 < 6 ends the search with 1.
        if (!found || value > largest || (value == largest && r < best)) {
            best = r;
            largest = value;
            found = true;
        }
    }
    return best;
}

// The band of every image is read as the tilt correction would leave it, row by row, without
// changing the stack; the median rows are made only where their bound can reach the largest sum.
std::vector<int> trace_rows(const ImageStack& stack, int x1, int x2, int yy1, int yy2, double tilt_degrees) {
    check_columns(kTraceSearch, static_cast<int>(stack.columns()), x1, x2);
    check_rows(kTraceSearch, static_cast<int>(stack.rows()), yy1, yy2);
    // Computed once and shared read-only by all threads.
    const std::vector<double> shifts = tilt_shifts(stack.columns(), tilt_degrees);
    const auto band_height = static_cast<std::size_t>(yy2 - yy1);
    const auto band_width = static_cast<std::size_t>(x2 - x1);
    // One slot per image, written only by its own iteration.
    std::vector<int> rows(stack.count());
#pragma omp parallel for schedule(dynamic)
    for (std::ptrdiff_t k = 0; k < static_cast<std::ptrdiff_t>(stack.count()); ++k) {
        const std::int64_t* plane = stack.image(static_cast<std::size_t>(k));
        // Band row r is image row yy1 + r. MedianRows and the bounds use the same loader, so each
        // bound is taken over the same picture whose medians it limits.
        const MedianRows::Loader load = [&](std::size_t r, double* out) {
            const std::size_t y = static_cast<std::size_t>(yy1) + r;
            // A tilt of exactly 0.0 reads the raw pixels directly instead of going through
            // tilted_row.
            if (tilt_degrees != 0.0) {
                tilted_row(plane, stack.rows(), stack.columns(), shifts, y, static_cast<std::size_t>(x1),
                           band_width, out);
                return;
            }
            const std::int64_t* source = plane + y * stack.columns() + x1;
            for (std::size_t c = 0; c < band_width; ++c) out[c] = static_cast<double>(source[c]);
        };
        // Rows are fetched by index through row(r) in the order of their bounds, not top to
        // bottom.
        MedianRows filtered(band_height, band_width, kTraceSearchFilter, load);
        const std::vector<double> bounds =
            median_row_sum_bounds(band_height, band_width, kTraceSearchFilter, load);
        // The index within the band is shifted by yy1 to give an absolute row.
        rows[static_cast<std::size_t>(k)] =
            yy1 + static_cast<int>(first_largest_bounded(bounds, [&](std::size_t r) {
                return pairwise_sum(std::span<const double>(filtered.row(r), band_width));
            }));
    }
    return rows;
}

using BandSums = std::vector<std::pair<int, int>>;

std::vector<double>& refine_columns(const Image& image, std::vector<double>& columns, double width_pixels,
                                    const BandSums& bands) {
    // All bands are checked before any column changes. Each column's window is checked inside the
    // loop, so a later column outside the image stops after earlier entries have already been
    // rewritten.
    for (const auto& [first, last] : bands) check_rows(kLineSearch, height(image), first, last);
    for (double& p : columns) {
        // The bounds are truncated toward zero. Example: p = 100.7 and width 10 give columns [95,
        // 105).
        const int a = static_cast<int>(p - width_pixels / 2.0);
        const int b = static_cast<int>(p + width_pixels / 2.0);
        check_columns(kLineSearch, width(image), a, b);
        std::vector<double> sums(static_cast<std::size_t>(b - a), 0.0);
        for (const auto& [first, last] : bands) {
            // Each band is summed separately, and the band totals are then added column by column.
            const std::vector<double> part = column_sums(image, first, last, a, b);
            for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += part[i];
        }
        // p becomes a whole column, and the fitted fraction is dropped.
        p = a + static_cast<int>(first_largest(sums));
    }
    return columns;
}

}  // namespace

std::vector<int> find_posy(const ImageStack& stack, int x1, int x2, double tilt_degrees) {
    // Searches all rows 0 .. rows - 1 of every image.
    return trace_rows(stack, x1, x2, 0, static_cast<int>(stack.rows()), tilt_degrees);
}

std::vector<int> find_posy2(const ImageStack& stack, int x1, int x2, int yy1, int yy2, double tilt_degrees) {
    return trace_rows(stack, x1, x2, yy1, yy2, tilt_degrees);
}

TiltMeasure compute_tilt(const Image& image, int x1, int x2, double y1, double y2) {
    // An empty brace gives TraceBand {-1, -1}, the whole image height.
    return measure_tilt(kTilt, image, x1, x2, y1, y2, {});
}

TiltMeasure compute_tilt2(const Image& image, int x1, int x2, double y1, double y2, int yy1, int yy2) {
    return measure_tilt(kTilt, image, x1, x2, y1, y2, {yy1, yy2});
}

TiltMeasure compute_tilt_angle(const ImageStack& stack, int x1, int x2, double y1, double y2) {
    // Averages over all images, with the trace row searched over the full height.
    return mean_tilt(stack, x1, x2, y1, y2, {});
}

TiltMeasure compute_tilt_angle2(const ImageStack& stack, int x1, int x2, double y1, double y2, int yy1,
                                int yy2) {
    return mean_tilt(stack, x1, x2, y1, y2, {yy1, yy2});
}

double compute_slant(const Image& image, int posx, int py1, int py2) {
    const int h = height(image), w = width(image);
    // Profile columns are posx - 30 .. posx + 29, yet posx + 30 must also be at most width - 1.
    if (posx - kSlantHalfWidth < 0 || posx + kSlantHalfWidth > w - 1)
        fail(kSlant, "the line at column " + text(posx) + " lies within " + text(kSlantHalfWidth) +
                         " columns of the image edge (columns 0 to " + text(w - 1) + ").");
    // Each summed block covers row - 6 .. row + 5, so row + 6 may equal the height.
    if (std::min(py1, py2) - kSlantHalfRows < 0 || std::max(py1, py2) + kSlantHalfRows > h)
        fail(kSlant, "rows " + text(py1) + " and " + text(py2) + " need " + text(kSlantHalfRows) +
                         " rows of the image on each side (rows 0 to " + text(h - 1) + ").");
    // Equal rows would divide by zero in the angle below.
    if (py1 == py2) fail(kSlant, "the two rows are equal (" + text(py1) + ").");
    const int px1 = posx - kSlantHalfWidth, px2 = posx + kSlantHalfWidth;
    auto centre = [&](int row) {
        // Sums 12 rows into a 60-column profile, so the fitted centre is a column offset from px1.
        return gaussian_centre(kSlant, "line profile at column " + text(posx) + ", row " + text(row),
                               column_sums(image, row - kSlantHalfRows, row + kSlantHalfRows, px1, px2),
                               kSlantSigma);
    };
    const double x1 = centre(py1), x2 = centre(py2);
    // Swapping py1 and py2 changes the signs of both numerator and denominator, so the angle stays
    // the same. Example: centres 30.0 and 29.0 on rows 100 and 300 give atan(1/200), about 0.286
    // degrees.
    return std::atan((x1 - x2) / (py2 - py1)) * kDegreesPerRadian;
}

std::vector<double>& adjust_line_posx(const Image& image, std::vector<double>& columns, double width, int py1,
                                      int py2) {
    return refine_columns(image, columns, width, {{py1, py2}});
}

std::vector<double>& adjust_line_posx_lateral(const Image& image, std::vector<double>& columns, double width,
                                              int py1, int py2, int py3, int py4) {
    return refine_columns(image, columns, width, {{py1, py2}, {py3, py4}});
}

SmileCircle compute_smile(double x1, double y1, double x2, double y2, double x3, double y3) {
    // These two differences are the divisors below. y1 may equal y3.
    if (y1 == y2 || y2 == y3) fail(kSmile, "the three points must lie on different rows.");
    // Each perpendicular bisector is written as y = p - q * x. p1 and q2 describe the bisector of
    // points 2 and 3; p2 and q1 describe that of points 1 and 2.
    const double p1 = (x3 * x3 - x2 * x2 + y3 * y3 - y2 * y2) / (2.0 * (y3 - y2));
    const double p2 = (x2 * x2 - x1 * x1 + y2 * y2 - y1 * y1) / (2.0 * (y2 - y1));
    const double q1 = (x2 - x1) / (y2 - y1);
    const double q2 = (x3 - x2) / (y3 - y2);
    // Equal slopes mean parallel bisectors, so the three points lie on one line.
    if (q1 == q2) fail(kSmile, "the three points lie on one straight line.");
    // Setting p1 - q2 x equal to p2 - q1 x gives xc. Example: (0,0), (1,1), (0,2) give p1 = p2 =
    // 1, q1 = 1 and q2 = -1, so xc = 0, yc = 1 and r = 1.
    const double xc = -(p1 - p2) / (q1 - q2);
    const double yc =
        -xc * (x2 - x1) / (y2 - y1) + (x2 * x2 - x1 * x1 + y2 * y2 - y1 * y1) / (2.0 * (y2 - y1));
    const double r = std::sqrt((x1 - xc) * (x1 - xc) + (y1 - yc) * (y1 - yc));
    // Catches overflow from nearly collinear points, which pass the exact slope test above.
    if (!std::isfinite(r) || !std::isfinite(xc) || !std::isfinite(yc))
        fail(kSmile, "no circle passes through the three points.");
    // The casts truncate toward zero. For example, 2.9 becomes 2 and -2.9 becomes -2.
    return {static_cast<std::int64_t>(r), static_cast<std::int64_t>(xc), static_cast<std::int64_t>(yc)};
}

ImageRegion default_smile_region(const Image& image) {
    const int columns = width(image), rows = height(image);
    // Example: 1000 rows and 2048 columns give 122 columns by 800 rows, with the corner at column
    // 1024, row 100.
    const int region_width = static_cast<int>(kSmileRegionWidth * columns);
    const int region_height = static_cast<int>(kSmileRegionHeight * rows);
    return {static_cast<double>(columns / 2), static_cast<double>(rows / 2 - region_height / 2),
            static_cast<double>(region_width), static_cast<double>(region_height)};
}

std::optional<std::int64_t> measure_smile(const Image& image, const ImageRegion& region) {
    const Image sampled = sample_region(image, region);
    const int h = height(sampled);
    // At least two sampled rows are needed, so that y0, y0 + h/2 and y0 + h are three distinct
    // rows.
    if (h < 2 || sampled.columns() == 0) return std::nullopt;
    // std::nearbyint follows the current rounding mode. Under the default mode halves go to the
    // even integer, so x = 10.0 gives 10 and x = 11.0 gives 12.
    const auto x0 = static_cast<int>(std::nearbyint(region.x + 0.5));
    const auto y0 = static_cast<int>(std::nearbyint(region.y + 0.5));
    // The sampled rows run from the top of the region down: the bottom row is the last one.
    const std::array<int, 3> rows = {y0, y0 + h / 2, y0 + h};
    // Example: h = 800 pairs image rows y0, y0 + 400 and y0 + 800 with sampled rows 799, 399 and
    // 0.
    const std::array<int, 3> sampled_rows = {h - 1, h - 1 - h / 2, 0};
    std::array<double, 3> x{};
    for (std::size_t k = 0; k < 3; ++k) {
        const int r = rows[k];
        // y0 + h can lie one row below the region, so it is checked against the image.
        if (r < 0 || r >= height(image)) return std::nullopt;
        const int c = x0 + static_cast<int>(first_largest(
                               std::span<const double>(sampled.row(sampled_rows[k]), sampled.columns())));
        const int begin = c - kSmileRefineHalf;
        // The window is clipped on the right only. Example: c = 1030 in a 1031-column image gives
        // columns 1028..1030.
        const int end = std::min(c + kSmileRefineHalf + 1, width(image));
        if (begin < 0 || end <= begin) return std::nullopt;
        x[k] = begin + static_cast<double>(first_largest(std::span<const double>(
                           image.row(r) + begin, static_cast<std::size_t>(end - begin))));
    }
    // A zero cross product means the points are collinear. This case returns empty before
    // compute_smile could stop on it.
    const double cross = (x[1] - x[0]) * (rows[2] - rows[0]) - (x[2] - x[0]) * (rows[1] - rows[0]);
    if (cross == 0.0) return std::nullopt;
    const SmileCircle circle = compute_smile(x[0], rows[0], x[1], rows[1], x[2], rows[2]);
    // The centre column is compared with the refined middle point, not with the region.
    return static_cast<double>(circle.centre_column) > x[1] ? -circle.radius : circle.radius;
}

std::optional<BinTraceExtent> bin_trace_extent(const Image& image, const TiltMeasure& tilt,
                                               const BinBlockReading& reading) {
    const int m = width(image) / 2;
    // Rows posy0 - 50 .. posy0 + 49 and columns m - 200 .. m + 199.
    const int top = tilt.posy0 - kBinBlockHalfRows, left = m - kBinBlockHalfColumns;
    int bottom = tilt.posy0 + kBinBlockHalfRows, right = m + kBinBlockHalfColumns;
    // Only the bottom and right edges are cut. A block reaching above row 0 or left of column 0
    // still stops.
    if (reading.cut_at_far_edges) {
        bottom = std::min(bottom, height(image));
        right = std::min(right, width(image));
    }
    if (top < 0 || bottom > height(image) || top >= bottom)
        fail(kBinAuto, "the trace at row " + text(tilt.posy0) + " lies within " + text(kBinBlockHalfRows) +
                           " rows of the image edge (rows 0 to " + text(height(image) - 1) + ").");
    if (left < 0 || right > width(image) || left >= right)
        fail(kBinAuto, "the image is narrower than the " + text(2 * kBinBlockHalfColumns) +
                           " columns of the measurement block (columns 0 to " + text(width(image) - 1) +
                           ").");
    Image rotated = rotate_image(block(image, top, bottom, left, right), tilt.angle);
    if (reading.integer_pixels)
        for (double& v : rotated.values()) v = std::trunc(v > 0.0 ? v + 0.5 : v - 0.5);
    const int kept_rows = height(rotated) - 2 * kBinTrimRows;
    // At least 250 columns are needed for columns 150 .. 249.
    if (kept_rows <= 0 || width(rotated) < kBinFirstColumn + kBinColumns)
        fail(kBinAuto,
             "the tilt angle " + fixed_text(tilt.angle, 3) + " is too large for the measurement block.");

    Image kept = block(rotated, kBinTrimRows, kBinTrimRows + kept_rows, kBinFirstColumn,
                       kBinFirstColumn + kBinColumns);
    const double lowest = *std::min_element(kept.values().begin(), kept.values().end());
    // Example: a lowest value of -3 adds 3 to every pixel, so the minimum becomes 0.
    if (reading.lift_negative && lowest < 0.0)
        for (double& v : kept.values()) v -= lowest;
    // Recomputed from `kept` on each call. The threshold comes from the means before any pixel is
    // zeroed; the second call sees the zeroed pixels.
    auto row_means = [&kept] {
        std::vector<double> means(kept.rows());
        for (std::size_t r = 0; r < kept.rows(); ++r)
            means[r] = mean(std::span<const double>(kept.row(r), kept.columns()));
        return means;
    };
    const double threshold = percentile(row_means(), kBinPercentile);
    for (double& v : kept.values())
        if (v < threshold) v = 0.0;
    std::vector<double> means = row_means();
    // A mean below the threshold after zeroing counts as an empty row.
    for (double& v : means)
        if (v < threshold) v = 0.0;
    const auto first = std::find_if(means.begin(), means.end(), [](double v) { return v != 0.0; });
    if (first == means.end()) return std::nullopt;
    const auto last = std::find_if(means.rbegin(), means.rend(), [](double v) { return v != 0.0; });
    const int s1 = static_cast<int>(first - means.begin());
    // Index of the last non-zero mean. Example: with 80 rows and the last non-zero row at 55,
    // rend() - last = 56, so s2 = 55.
    const int s2 = static_cast<int>(means.rend() - last) - 1;
    // Example: s1 = 30 and s2 = 52 give lower 10 and upper 12.
    return BinTraceExtent{kBinCentreRow - s1, s2 - kBinCentreRow};
}

BinAuto img_bin_auto(const Image& image, int bin_margin, int sky_margin, bool integer_pixels) {
    const int m = width(image) / 2;
    // The tilt uses x1 = m - 200 and x2 = m + 200, so the width must allow m + 203 columns. y1 =
    // y2 = 50 match the block's half-height.
    const TiltMeasure tilt = measure_tilt(kBinAuto, image, m - kBinBlockHalfColumns, m + kBinBlockHalfColumns,
                                          kBinBlockHalfRows, kBinBlockHalfRows, {});
    // Integer rounding is as requested. Negative blocks are lifted, and a block past the far edges
    // stops.
    const std::optional<BinTraceExtent> extent = bin_trace_extent(image, tilt, {integer_pixels, true, false});
    if (!extent) fail(kBinAuto, "no row of the trace lies above the threshold.");
    // Example: lower 10, upper 12, bin_margin 3 and sky_margin 20 give inner 15, outer 35,
    // bin_size 28 and sky_text "[35,15,15,35]".
    const int inner = std::max(extent->lower, extent->upper) + bin_margin;
    const int outer = inner + sky_margin;
    BinAuto result;
    result.sky = {outer, inner, inner, outer};
    result.bin_size = extent->lower + extent->upper + kBinExtraRows;
    result.posy0 = tilt.posy0;
    result.sky_text = "[" + text(outer) + "," + text(inner) + "," + text(inner) + "," + text(outer) + "]";
    return result;
}

BinAuto img_bin_auto(const ImageStack& stack, std::size_t k, int bin_margin, int sky_margin) {
    // Image k is converted to doubles and measured with integer_pixels set.
    return img_bin_auto(image_as_doubles(stack, k), bin_margin, sky_margin, true);
}

}  // namespace korvane_util
