#include "toolkit/numeric/filters.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "toolkit/numeric/selection_network.h"
#include "toolkit/numeric/statistics.h"

namespace korvane_util {

namespace {

// Pixels per batch of windows: the lanes of one batch stay in the first-level caches.
constexpr std::size_t kBatchWidth = 256;

template <class T>
T stored(double value) {
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(value);  // truncation toward zero
    else
        return value;
}

std::ptrdiff_t to_signed(std::size_t n) { return static_cast<std::ptrdiff_t>(n); }

PlaneRegion clipped(const PlaneRegion& region, std::size_t rows, std::size_t columns) {
    const auto clip = [](std::ptrdiff_t v, std::size_t n) {
        return std::clamp<std::ptrdiff_t>(v, 0, to_signed(n));
    };
    PlaneRegion result{clip(region.row_begin, rows), clip(region.row_end, rows),
                       clip(region.column_begin, columns), clip(region.column_end, columns)};
    result.row_end = std::max(result.row_end, result.row_begin);
    result.column_end = std::max(result.column_end, result.column_begin);
    return result;
}

// Fills lane j (dr * size + dc) with window element (dr, dc) of `width` consecutive windows
// whose top-left corners are (top, left) .. (top, left + width - 1) of `source`.
template <class Source>
void gather_windows(const Source& source, std::size_t top, std::size_t left, int size, std::size_t width,
                    double* lanes, std::size_t stride) {
    for (int dr = 0; dr < size; ++dr) {
        const double* row = source.row(top + static_cast<std::size_t>(dr));
        for (int dc = 0; dc < size; ++dc) {
            std::copy_n(row + left + static_cast<std::size_t>(dc), width, lanes);
            lanes += stride;
        }
    }
}

}  // namespace

std::ptrdiff_t mirror_index(std::ptrdiff_t i, std::ptrdiff_t n) {
    const std::ptrdiff_t period = 2 * n;
    std::ptrdiff_t k = i % period;
    if (k < 0) k += period;
    return k < n ? k : period - 1 - k;
}

MedianRows::MedianRows(std::size_t height, std::size_t width, int size, Loader load)
    : height_(height),
      width_(width),
      size_(static_cast<std::size_t>(size)),
      load_(std::move(load)),
      source_column_(width + size_ - 1),
      line_(width),
      slots_(size_ * (width + size_ - 1)),
      out_(width),
      slot_row_(size_, -1),
      window_(size_),
      network_(size_ * size_, std::vector<std::size_t>{size_ * size_ / 2}) {
    const std::ptrdiff_t margin = size / 2;
    for (std::size_t c = 0; c < source_column_.size(); ++c)
        source_column_[c] = mirror_index(to_signed(c) - margin, to_signed(width));
    if (size_ == 3) {
        low_.resize(width + 2);
        middle_.resize(width + 2);
        high_.resize(width + 2);
    } else {
        lanes_.resize(size_ * size_ * kBatchWidth);
        float_lanes_.resize(size_ * size_ * kBatchWidth);
        float_slots_.resize(slots_.size());
        slot_exact_.resize(size_);
        float_window_.resize(size_);
    }
}

// Slot holding region row `row` with its mirrored margins, read once and kept while windows still
// need it: the rows a window needs span at most size_ numbers, so slot row % size_ never holds
// one still needed. For the sorting networks the slot keeps the row as floats as well, with
// whether they are exact.
std::size_t MedianRows::padded_row(std::size_t row) {
    const std::size_t slot = row % size_, padded_width = source_column_.size();
    if (slot_row_[slot] == to_signed(row)) return slot;
    load_(row, line_.data());
    double* padded = slots_.data() + slot * padded_width;
    for (std::size_t c = 0; c < padded_width; ++c) padded[c] = line_[source_column_[c]];
    slot_row_[slot] = to_signed(row);
    if (size_ != 3) {
        float* as_floats = float_slots_.data() + slot * padded_width;
        bool exact = true;
        for (std::size_t c = 0; c < padded_width; ++c) {
            as_floats[c] = static_cast<float>(padded[c]);
            exact &= static_cast<double>(as_floats[c]) == padded[c];
        }
        slot_exact_[slot] = exact;
    }
    return slot;
}

const double* MedianRows::next() {
    const std::ptrdiff_t margin = to_signed(size_ / 2);
    const std::size_t padded_width = source_column_.size();
    bool exact = true;
    for (std::size_t dr = 0; dr < size_; ++dr) {
        const std::size_t slot = padded_row(
            static_cast<std::size_t>(mirror_index(to_signed(next_ + dr) - margin, to_signed(height_))));
        window_[dr] = slots_.data() + slot * padded_width;
        if (size_ != 3) {
            float_window_[dr] = float_slots_.data() + slot * padded_width;
            exact &= slot_exact_[slot] != 0;
        }
    }
    ++next_;
    if (size_ == 3)
        sorted_columns_median(window_.data());
    else if (exact)
        network_median(float_window_.data(), float_lanes_);
    else
        network_median(window_.data(), lanes_);
    return out_.data();
}

const double* MedianRows::row(std::size_t r) {
    next_ = r;
    return next();
}

namespace {

double median_of_three(double a, double b, double c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

}  // namespace

// 3 x 3: each column of three is sorted once for the three windows that hold it; the median of
// the nine is then the median of the largest of the three smallest, the median of the three
// middles and the smallest of the three largest.
void MedianRows::sorted_columns_median(const double* const* rows) {
    const std::size_t padded = width_ + 2;
    for (std::size_t c = 0; c < padded; ++c) {
        const double a = rows[0][c], b = rows[1][c], d = rows[2][c];
        const double small = std::min(a, b), large = std::max(a, b);
        const double other = std::max(small, d);
        low_[c] = std::min(small, d);
        middle_[c] = std::min(large, other);
        high_[c] = std::max(large, other);
    }
    for (std::size_t x = 0; x < width_; ++x) {
        const double lows = std::max(std::max(low_[x], low_[x + 1]), low_[x + 2]);
        const double highs = std::min(std::min(high_[x], high_[x + 1]), high_[x + 2]);
        out_[x] = median_of_three(lows, median_of_three(middle_[x], middle_[x + 1], middle_[x + 2]), highs);
    }
}

// Rows whose values are all floats exactly (integers below 2^24 among them) are ordered as floats:
// the median is one of the values, so it comes out the same, twice as fast.
template <class V>
void MedianRows::network_median(const V* const* rows, std::vector<V>& lanes) {
    const std::size_t rank = size_ * size_ / 2;
    for (std::size_t left = 0; left < width_; left += kBatchWidth) {
        const std::size_t count = std::min(kBatchWidth, width_ - left);
        V* lane = lanes.data();
        for (std::size_t dr = 0; dr < size_; ++dr)
            for (std::size_t dc = 0; dc < size_; ++dc, lane += kBatchWidth)
                std::copy_n(rows[dr] + left + dc, count, lane);
        network_.apply(lanes.data(), kBatchWidth, count);
        std::copy_n(lanes.data() + rank * kBatchWidth, count, out_.data() + left);
    }
}

template <class T>
void median_filter(T* plane, std::size_t rows, std::size_t columns, const PlaneRegion& region, int size) {
    const PlaneRegion area = clipped(region, rows, columns);
    if (size < 2 || area.row_end == area.row_begin || area.column_end == area.column_begin) return;
    const auto width = static_cast<std::size_t>(area.column_end - area.column_begin);
    const auto height = static_cast<std::size_t>(area.row_end - area.row_begin);
    const auto region_row = [&](std::size_t r) {
        return plane + (area.row_begin + to_signed(r)) * to_signed(columns) + area.column_begin;
    };
    MedianRows filtered(height, width, size, [&](std::size_t r, double* out) {
        const T* source = region_row(r);
        for (std::size_t c = 0; c < width; ++c) out[c] = static_cast<double>(source[c]);
    });
    for (std::size_t r = 0; r < height; ++r) {
        const double* values = filtered.next();
        T* out = region_row(r);
        for (std::size_t c = 0; c < width; ++c) out[c] = stored<T>(values[c]);
    }
}

void median_filter(Image& image, const PlaneRegion& region, int size) {
    median_filter(image.data(), image.rows(), image.columns(), region, size);
}

namespace {

// Rows of a plane copied as doubles, addressed by their row number in the plane.
struct RowBlock {
    std::vector<double> values;
    std::size_t first = 0, columns = 0;
    const double* row(std::size_t r) const { return values.data() + (r - first) * columns; }
};

template <class T>
RowBlock copy_rows(const T* plane, std::size_t columns, std::size_t first, std::size_t end) {
    RowBlock block{std::vector<double>((end - first) * columns), first, columns};
    std::transform(plane + first * columns, plane + end * columns, block.values.begin(),
                   [](T v) { return static_cast<double>(v); });
    return block;
}

// The optimal median's window set: tested pixels (row, column) with the window's top-left
// corner at (row - offset_row, column - offset_column).
struct OptimalWindows {
    std::ptrdiff_t offset_row, offset_column;
    std::ptrdiff_t row_begin, row_end, column_begin, column_end;
};

OptimalWindows optimal_windows(std::size_t rows, std::size_t columns, int size, std::ptrdiff_t y1,
                               std::ptrdiff_t y2) {
    const std::ptrdiff_t centre = (size * size) / 2;
    const std::ptrdiff_t half = size / 2;
    OptimalWindows w{centre / size, centre % size, 0, 0, 0, 0};
    w.row_begin = std::max(y1, w.offset_row);
    w.row_end = std::min(y2, to_signed(rows) - size + w.offset_row + 1);
    w.column_begin = std::max(half, w.offset_column);
    w.column_end = std::min(to_signed(columns) - half, to_signed(columns) - size + w.offset_column + 1);
    return w;
}

}  // namespace

template <class T>
void opt_median_filtering(T* plane, std::size_t rows, std::size_t columns, int size, std::ptrdiff_t y1,
                          std::ptrdiff_t y2) {
    if (size < 2) return;
    const OptimalWindows w = optimal_windows(rows, columns, size, y1, y2);
    if (w.row_end <= w.row_begin || w.column_end <= w.column_begin) return;
    const RowBlock source = copy_rows(plane, columns, static_cast<std::size_t>(w.row_begin - w.offset_row),
                                      static_cast<std::size_t>(w.row_end - w.offset_row + size - 1));
    const auto n = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    const std::size_t tested = n / 2;
    const SelectionNetwork window_median = median_network(n);
    const SelectionNetwork deviation_median = median_network(n - 1);
    std::vector<double> lanes(n * kBatchWidth), medians(kBatchWidth), spreads(kBatchWidth);
    const auto width = static_cast<std::size_t>(w.column_end - w.column_begin);
    for (std::ptrdiff_t r = w.row_begin; r < w.row_end; ++r) {
        const auto top = static_cast<std::size_t>(r - w.offset_row);
        for (std::size_t start = 0; start < width; start += kBatchWidth) {
            const std::size_t count = std::min(kBatchWidth, width - start);
            const auto left = static_cast<std::size_t>(w.column_begin - w.offset_column) + start;
            gather_windows(source, top, left, size, count, lanes.data(), kBatchWidth);
            window_median.apply(lanes.data(), kBatchWidth, count);
            lane_medians(lanes.data(), kBatchWidth, n, count, medians.data());
            gather_windows(source, top, left, size, count, lanes.data(), kBatchWidth);
            const double* pixel = source.row(static_cast<std::size_t>(r)) + w.column_begin + start;
            // The tested element's lane is overwritten by the last one: n - 1 deviation lanes.
            std::copy_n(lanes.data() + (n - 1) * kBatchWidth, count, lanes.data() + tested * kBatchWidth);
            for (std::size_t j = 0; j + 1 < n; ++j) {
                double* lane = lanes.data() + j * kBatchWidth;
                for (std::size_t x = 0; x < count; ++x) lane[x] = std::abs(lane[x] - medians[x]);
            }
            deviation_median.apply(lanes.data(), kBatchWidth, count);
            lane_medians(lanes.data(), kBatchWidth, n - 1, count, spreads.data());
            T* out = plane + r * to_signed(columns) + w.column_begin + to_signed(start);
            for (std::size_t x = 0; x < count; ++x)
                if (std::abs(pixel[x] - medians[x]) > 0.6 * spreads[x]) out[x] = stored<T>(medians[x]);
        }
    }
}

int largest_median_size(std::size_t rows, std::size_t columns) {
    const double values = static_cast<double>(rows) * static_cast<double>(columns);
    return std::max(3, static_cast<int>(std::sqrt(values / static_cast<double>(kBatchWidth))));
}

double gaussian_window(double sigma) {
    if (!(sigma > 0.0)) return 1.0;
    return 2.0 * std::trunc(4.0 * sigma + 0.5) + 1.0;
}

std::vector<double> gaussian_kernel(double sigma) {
    if (!(sigma > 0.0)) return {1.0};
    const auto radius = static_cast<std::ptrdiff_t>(4.0 * sigma + 0.5);
    const double factor = -0.5 / (sigma * sigma);
    std::vector<double> weights;
    for (std::ptrdiff_t x = -radius; x <= radius; ++x)
        weights.push_back(std::exp(factor * static_cast<double>(x * x)));
    const double sum = pairwise_sum(weights);
    for (double& weight : weights) weight /= sum;
    return weights;
}

namespace {

// out[i] = sum of kernel-weighted samples around padded[i + r] (padded holds r mirrored samples at
// each end), summed outermost pair first as scipy.ndimage does for symmetric kernels.
// The sums run over the whole line one weight pair at a time, so that they vectorise; each sample
// still adds its terms in the same order.
void correlate_line(const double* padded, std::size_t n, const std::vector<double>& kernel, double* out) {
    const std::size_t radius = kernel.size() / 2;
    const double* weight = kernel.data() + radius;
    const double* centre = padded + radius;
    for (std::size_t i = 0; i < n; ++i) out[i] = centre[i] * weight[0];
    for (std::size_t d = radius; d >= 1; --d) {
        const double* left = centre - d;
        const double* right = centre + d;
        for (std::size_t i = 0; i < n; ++i) out[i] += (left[i] + right[i]) * weight[d];
    }
}

// Line of n samples read through `value(i)` with `radius` mirrored samples at each end.
template <class Value>
void fill_padded_line(std::vector<double>& line, std::size_t n, std::size_t radius, Value value) {
    line.resize(n + 2 * radius);
    const auto mirrored = [&](std::size_t i) {
        line[i] = value(mirror_index(to_signed(i) - to_signed(radius), to_signed(n)));
    };
    for (std::size_t i = 0; i < radius; ++i) mirrored(i);
    for (std::size_t j = 0; j < n; ++j) line[radius + j] = value(to_signed(j));
    for (std::size_t i = radius + n; i < line.size(); ++i) mirrored(i);
}

// Smooths one row along itself, stored back as T.
template <class T>
void gaussian_row(T* row, std::size_t columns, const std::vector<double>& kernel, std::vector<double>& line,
                  std::vector<double>& filtered) {
    fill_padded_line(line, columns, kernel.size() / 2,
                     [row](std::ptrdiff_t i) { return static_cast<double>(row[i]); });
    correlate_line(line.data(), columns, kernel, filtered.data());
    for (std::size_t c = 0; c < columns; ++c) row[c] = stored<T>(filtered[c]);
}

}  // namespace

// Both passes in one sweep down the plane. The first pass makes each output row a weighted sum of
// whole input rows (the same order of operations per pixel as correlate_line, along the columns),
// read from a ring of the 2 r + 1 input rows around it, each copied when first needed; the second
// pass then smooths that output row along itself, as it depends on no other.
template <class T>
GaussianRows<T>::GaussianRows(std::size_t rows, std::size_t columns, std::vector<double> kernel, Loader load)
    : rows_(rows),
      columns_(columns),
      kernel_(std::move(kernel)),
      load_(std::move(load)),
      ring_(kernel_.size() * columns),
      held_(kernel_.size(), -1),
      sum_(columns),
      filtered_(columns),
      out_(columns) {}

template <class T>
const double* GaussianRows<T>::input_row(std::ptrdiff_t r) {
    const std::size_t slot = static_cast<std::size_t>(r) % kernel_.size();
    double* copy = ring_.data() + slot * columns_;
    if (held_[slot] != r) {
        load_(static_cast<std::size_t>(r), copy);
        held_[slot] = r;
    }
    return copy;
}

template <class T>
const T* GaussianRows<T>::next() {
    const std::ptrdiff_t radius = to_signed(kernel_.size() / 2);
    const double* weight = kernel_.data() + radius;
    const auto r = to_signed(next_++);
    const double* centre = input_row(r);
    for (std::size_t c = 0; c < columns_; ++c) sum_[c] = centre[c] * weight[0];
    for (std::ptrdiff_t d = radius; d >= 1; --d) {
        const double* above = input_row(mirror_index(r - d, to_signed(rows_)));
        const double* below = input_row(mirror_index(r + d, to_signed(rows_)));
        for (std::size_t c = 0; c < columns_; ++c) sum_[c] += (above[c] + below[c]) * weight[d];
    }
    for (std::size_t c = 0; c < columns_; ++c) out_[c] = stored<T>(sum_[c]);
    gaussian_row(out_.data(), columns_, kernel_, line_, filtered_);
    return out_.data();
}

namespace {

template <class T>
void gaussian_plane(T* plane, std::size_t rows, std::size_t columns, const std::vector<double>& kernel) {
    GaussianRows<T> smoothed(rows, columns, kernel, [&](std::size_t r, double* out) {
        const T* source = plane + r * columns;
        for (std::size_t c = 0; c < columns; ++c) out[c] = static_cast<double>(source[c]);
    });
    for (std::size_t r = 0; r < rows; ++r) std::copy_n(smoothed.next(), columns, plane + r * columns);
}

}  // namespace

std::vector<double> gaussian_filter1d(std::span<const double> values, double sigma) {
    const std::vector<double> kernel = gaussian_kernel(sigma);
    if (kernel.size() == 1 || values.empty()) return {values.begin(), values.end()};
    std::vector<double> line, out(values.size());
    fill_padded_line(line, values.size(), kernel.size() / 2,
                     [values](std::ptrdiff_t i) { return values[i]; });
    correlate_line(line.data(), values.size(), kernel, out.data());
    return out;
}

template <class T>
void gaussian_filter(T* plane, std::size_t rows, std::size_t columns, double sigma) {
    const std::vector<double> kernel = gaussian_kernel(sigma);
    if (kernel.size() == 1 || rows == 0 || columns == 0) return;
    gaussian_plane(plane, rows, columns, kernel);
}

template void median_filter(double*, std::size_t, std::size_t, const PlaneRegion&, int);
template void median_filter(std::int64_t*, std::size_t, std::size_t, const PlaneRegion&, int);
template class GaussianRows<double>;
template class GaussianRows<std::int64_t>;
template void opt_median_filtering(double*, std::size_t, std::size_t, int, std::ptrdiff_t, std::ptrdiff_t);
template void opt_median_filtering(std::int64_t*, std::size_t, std::size_t, int, std::ptrdiff_t,
                                   std::ptrdiff_t);
template void gaussian_filter(double*, std::size_t, std::size_t, double);
template void gaussian_filter(std::int64_t*, std::size_t, std::size_t, double);

}  // namespace korvane_util
