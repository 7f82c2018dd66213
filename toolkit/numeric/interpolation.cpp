// B-spline interpolation follows the classic recursive prefilter (Unser): a gain, then one causal
// and one anticausal first-order pass per pole, with whole-sample mirrored boundaries
// (d c b | a b c d). The spline is evaluated with the same mirrored coefficients near the edges,
// and every point outside [0, n - 1] on any axis gives 0.
#include "toolkit/numeric/interpolation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace korvane_util {

namespace {

// Every public spline entry point calls this first, so any order outside 0 to 3 throws before any
// work is done.
void check_order(int order) {
    if (order < 0 || order > 3) throw std::invalid_argument("spline order must be 0 to 3");
}

// Pole of the prefilter of a spline of order 2 or 3 (lower orders need no prefilter).
double spline_pole(int order) { return order == 2 ? std::sqrt(8.0) - 3.0 : std::sqrt(3.0) - 2.0; }

// Turns the n samples c[0], c[stride], ... into B-spline coefficients of `order`, in place.
void prefilter_line(double* c, std::size_t n, std::size_t stride, int order) {
    // Orders 0 and 1 use the samples as coefficients, and a one-sample line is its own
    // coefficient.
    if (order < 2 || n < 2) return;
    // The order-2 pole is about -0.1716 and the order-3 pole about -0.2679.
    const double z = spline_pole(order);
    // For the cubic pole the gain works out to about 1.268 * 4.732 = 6, and for the quadratic pole
    // to about 8.
    const double gain = (1.0 - z) * (1.0 - 1.0 / z);
    auto at = [&](std::size_t i) -> double& { return c[i * stride]; };
    for (std::size_t i = 0; i < n; ++i) at(i) *= gain;

    const double z_n_1 = std::pow(z, static_cast<double>(n - 1));
    // The causal start value sums one whole mirrored period of 2n - 2 samples, each sample once
    // from each direction. The division by 1 - z^(2n - 2) then accounts for the periods that
    // repeat without end.
    double first = at(0) + z_n_1 * at(n - 1);
    double z_i = z;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        first += z_i * (at(i) + z_n_1 * at(n - 1 - i));
        z_i *= z;
    }
    at(0) = first / (1.0 - z_n_1 * z_n_1);
    for (std::size_t i = 1; i < n; ++i) at(i) += z * at(i - 1);

    // The anticausal start value for the mirror boundary, z / (z^2 - 1) * (c[n - 1] + z c[n - 2]),
    // written in terms of the causal output.
    at(n - 1) = (z * at(n - 2) + at(n - 1)) * z / (z * z - 1.0);
    // With an unsigned index, i-- > 0 runs i from n - 2 down to 0 and stops without wrapping.
    for (std::size_t i = n - 1; i-- > 0;) at(i) = z * (at(i + 1) - at(i));
}

// Whole-sample mirror of an index into [0, n - 1].
std::size_t mirror_whole_sample(std::ptrdiff_t index, std::size_t n) {
    const auto len = static_cast<std::ptrdiff_t>(n);
    if (len <= 1) return 0;
    // Example: for n = 4 the indices 0 to 5 read 0 1 2 3 2 1 before the pattern repeats.
    const std::ptrdiff_t period = 2 * len - 2;
    if (index < 0) {
        // Example: for n = 4 and period 6, index -5 becomes 1 and -2 becomes 2. Index -7 first
        // becomes -1 and then 1.
        index = period * (-index / period) + index;
        index = index <= 1 - len ? index + period : -index;
    } else if (index >= len) {
        // Example: for n = 4, index 4 becomes 2, 5 becomes 1 and 7 becomes 1.
        index -= period * (index / period);
        if (index >= len) index = period - index;
    }
    return static_cast<std::size_t>(index);
}

// The order + 1 coefficient indices and weights that give the spline value at `position`.
struct SplineTaps {
    std::array<std::size_t, 4> index{};
    std::array<double, 4> weight{};
};

SplineTaps spline_taps(double position, std::size_t n, int order) {
    SplineTaps taps;
    // Odd orders start at the sample at or below the position, and even orders at the nearest
    // sample. Example: a cubic at 2.3 gives base 2, t 0.3 and taps 1 to 4, while a quadratic at
    // 2.7 gives base 3, t -0.3 and taps 2 to 4.
    const double base = (order % 2 == 1) ? std::floor(position) : std::floor(position + 0.5);
    const auto start = static_cast<std::ptrdiff_t>(base) - order / 2;
    const double t = position - base;
    switch (order) {
        case 0:
            taps.weight = {1.0, 0.0, 0.0, 0.0};
            break;
        case 1:
            taps.weight = {1.0 - t, t, 0.0, 0.0};
            break;
        case 2:
            // For t in [-0.5, 0.5] these three weights sum to 1.
            taps.weight = {0.5 * (0.5 - t) * (0.5 - t), 0.75 - t * t, 0.5 * (0.5 + t) * (0.5 + t), 0.0};
            break;
        default: {
            const double u = 1.0 - t;
            // At t = 0 the cubic weights are 1/6, 4/6, 1/6 and 0, and for every t they sum to 1.
            taps.weight = {u * u * u / 6.0, (4.0 - 6.0 * t * t + 3.0 * t * t * t) / 6.0,
                           (1.0 + 3.0 * t + 3.0 * t * t - 3.0 * t * t * t) / 6.0, t * t * t / 6.0};
        }
    }
    // Taps that fall past either end are mirrored onto real coefficients, which matches the
    // boundary the prefilter assumed.
    for (int k = 0; k <= order; ++k) taps.index[k] = mirror_whole_sample(start + k, n);
    return taps;
}

bool inside(double position, std::size_t n) {
    // Both ends count as inside, so position n - 1 is read exactly. NaN fails both tests and
    // counts as outside.
    return position >= 0.0 && position <= static_cast<double>(n - 1);
}

// Sine and cosine of an angle in degrees, exact at multiples of 90 degrees.
std::pair<double, double> sin_cos_degrees(double degrees) {
    const double reduced = std::fmod(degrees, 360.0);
    if (std::fmod(reduced, 90.0) == 0.0) {
        // fmod keeps the sign of its input, so +4 then % 4 maps negative quarters forward.
        // Example: -90 gives lround -1, then quarter 3, sine -1 and cosine 0.
        const int quarter = static_cast<int>(std::lround(reduced / 90.0) + 4) % 4;
        constexpr std::array<std::pair<double, double>, 4> kExact{{{0, 1}, {1, 0}, {0, -1}, {-1, 0}}};
        return kExact[quarter];
    }
    const double radians = reduced * M_PI / 180.0;
    return {std::sin(radians), std::cos(radians)};
}

// Row r of the spline of B-spline coefficients `coefficients` (rows x columns) read at r - shift
// on the row axis, 0 outside; for order 0 and 1 the coefficients are the samples.
template <class T>
void shifted_row(const T* coefficients, std::size_t rows, std::size_t columns, double shift, int order,
                 std::size_t r, double* out) {
    // Cleared first so that a position outside the rows leaves the whole row at 0.
    std::fill(out, out + columns, 0.0);
    // Example: shift 1.5 and r 3 read the input at row 1.5.
    const double position = static_cast<double>(r) - shift;
    if (!inside(position, rows)) return;
    const SplineTaps taps = spline_taps(position, rows, order);
    for (int k = 0; k <= order; ++k) {
        const T* source = coefficients + taps.index[k] * columns;
        const double w = taps.weight[k];
        for (std::size_t c = 0; c < columns; ++c) out[c] += w * static_cast<double>(source[c]);
    }
}

}  // namespace

std::vector<double> interp_linear(std::span<const double> x_new, std::span<const double> x,
                                  std::span<const double> y) {
    std::vector<double> out(x_new.size(), 0.0);
    if (x.empty() || x.size() != y.size()) return out;
    const std::size_t last = x.size() - 1;
    for (std::size_t i = 0; i < x_new.size(); ++i) {
        const double v = x_new[i];
        // The negated test also sends NaN to the 0 already stored.
        if (!(v >= x.front()) || v > x[last]) continue;
        // An exact last x is handled here because upper_bound would give j = last, and reading j +
        // 1 would go past the end.
        if (v == x[last]) {
            out[i] = y[last];
            continue;
        }
        // This gives the last j with x[j] <= v. Example: x 0, 1, 2 and v 1.5 give j 1. Among
        // repeated x values it picks the last one.
        const auto j = static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), v) - x.begin()) - 1;
        out[i] = v == x[j] ? y[j] : (y[j + 1] - y[j]) / (x[j + 1] - x[j]) * (v - x[j]) + y[j];
    }
    return out;
}

std::vector<double> spline_shift(std::span<const double> data, double shift, int order) {
    // Treated as a one-column image so that the data runs along the row axis that
    // spline_shift_rows shifts.
    Image column(data.size(), 1);
    std::copy(data.begin(), data.end(), column.data());
    return spline_shift_rows(column, shift, order).values();
}

template <class T>
void spline_shift_row(const T* plane, std::size_t rows, std::size_t columns, double shift, int order,
                      std::size_t r, double* out) {
    check_order(order);
    // Orders 2 and 3 need a prefilter over whole columns, which a single row cannot provide.
    if (order > 1) throw std::invalid_argument("spline_shift_row: order 0 or 1 only");
    shifted_row(plane, rows, columns, shift, order, r, out);
}

template void spline_shift_row(const double*, std::size_t, std::size_t, double, int, std::size_t, double*);
template void spline_shift_row(const std::int64_t*, std::size_t, std::size_t, double, int, std::size_t,
                               double*);

Image spline_shift_rows(const Image& image, double shift, int order) {
    check_order(order);
    const std::size_t rows = image.rows(), columns = image.columns();
    Image prefiltered;
    if (order > 1) {
        prefiltered = image;
        // Each column, with a stride of columns, is prefiltered along the rows only, since the
        // shift moves only along that axis.
        for (std::size_t c = 0; c < columns; ++c)
            prefilter_line(prefiltered.data() + c, rows, columns, order);
    }
    const double* coefficients = order > 1 ? prefiltered.data() : image.data();
    Image out(rows, columns);
#pragma omp parallel for schedule(static)
    // Every row is computed on its own and writes only its own output row, so the rows can run in
    // parallel.
    for (std::ptrdiff_t r = 0; r < static_cast<std::ptrdiff_t>(rows); ++r)
        shifted_row(coefficients, rows, columns, shift, order, static_cast<std::size_t>(r),
                    out.row(static_cast<std::size_t>(r)));
    return out;
}

Image rotate_image(const Image& image, double angle_degrees) {
    constexpr int kOrder = 3;
    // Plain variables, not a structured binding: clang 14 cannot use bindings inside OpenMP loops.
    const std::pair<double, double> sine_cosine = sin_cos_degrees(angle_degrees);
    const double s = sine_cosine.first, c = sine_cosine.second;
    const double in_rows = static_cast<double>(image.rows()),
                 in_columns = static_cast<double>(image.columns());
    // Bounds of the rotated rectangle: input corners mapped by [[c, s], [-s, c]].
    const std::array<double, 4> corner_rows{0.0, s * in_columns, c * in_rows, c * in_rows + s * in_columns};
    const std::array<double, 4> corner_columns{0.0, c * in_columns, -s * in_rows,
                                               -s * in_rows + c * in_columns};
    auto extent = [](const std::array<double, 4>& v) {
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        // Adding 0.5 before truncating rounds the extent to the nearest whole number, so sine and
        // cosine rounding such as 4.9999 still gives 5.
        return static_cast<std::size_t>(*hi - *lo + 0.5);
    };
    const std::size_t out_rows = extent(corner_rows), out_columns = extent(corner_columns);
    Image out(out_rows, out_columns, 0.0);
    // An empty input returns the zero-filled output at the computed size without prefiltering.
    if (image.empty()) return out;

    Image coefficients = image;
    // The cubic prefilter is separable, so filtering every row and then every column yields the
    // two-dimensional coefficients.
    for (std::size_t r = 0; r < image.rows(); ++r)
        prefilter_line(coefficients.row(r), image.columns(), 1, kOrder);
    for (std::size_t col = 0; col < image.columns(); ++col)
        prefilter_line(coefficients.data() + col, image.rows(), image.columns(), kOrder);

    const double out_centre_r = (static_cast<double>(out_rows) - 1.0) / 2.0;
    const double out_centre_c = (static_cast<double>(out_columns) - 1.0) / 2.0;
    // The offsets are chosen so that the output centre maps exactly onto the input centre.
    const double offset_r = (in_rows - 1.0) / 2.0 - (c * out_centre_r + s * out_centre_c);
    const double offset_c = (in_columns - 1.0) / 2.0 - (-s * out_centre_r + c * out_centre_c);
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t r = 0; r < static_cast<std::ptrdiff_t>(out_rows); ++r) {
        const double rr = static_cast<double>(r);
        for (std::size_t col = 0; col < out_columns; ++col) {
            const double cc = static_cast<double>(col);
            // Each output pixel is mapped back to its source position, so every output value is
            // computed exactly once.
            const double source_r = c * rr + s * cc + offset_r;
            const double source_c = -s * rr + c * cc + offset_c;
            // Sources outside the input keep the 0 the output was created with.
            if (!inside(source_r, image.rows()) || !inside(source_c, image.columns())) continue;
            const SplineTaps along_r = spline_taps(source_r, image.rows(), kOrder);
            const SplineTaps along_c = spline_taps(source_c, image.columns(), kOrder);
            double value = 0.0;
            // The 4 x 4 tensor-product sum: columns are weighted within each of the four
            // coefficient rows first, and then the rows are weighted.
            for (int i = 0; i <= kOrder; ++i) {
                const double* line = coefficients.row(along_r.index[i]);
                double partial = 0.0;
                for (int j = 0; j <= kOrder; ++j) partial += along_c.weight[j] * line[along_c.index[j]];
                value += along_r.weight[i] * partial;
            }
            out(static_cast<std::size_t>(r), col) = value;
        }
    }
    return out;
}

namespace {

// Any index outside the image reads 0, which lets bilinear reach past the edges without checks.
double pixel_or_zero(const Image& image, long row, long column) {
    if (row < 0 || column < 0 || row >= static_cast<long>(image.rows()) ||
        column >= static_cast<long>(image.columns()))
        return 0.0;
    return image(static_cast<std::size_t>(row), static_cast<std::size_t>(column));
}

// Example: y = -0.5 blends row -1, which reads 0, with row 0 at half weight, so edge pixels fade
// toward 0.
double bilinear(const Image& image, double y, double x) {
    const double row = std::floor(y), column = std::floor(x);
    const double fy = y - row, fx = x - column;
    const auto r = static_cast<long>(row), c = static_cast<long>(column);
    const double near = pixel_or_zero(image, r, c) * (1 - fx) + pixel_or_zero(image, r, c + 1) * fx;
    const double far = pixel_or_zero(image, r + 1, c) * (1 - fx) + pixel_or_zero(image, r + 1, c + 1) * fx;
    return near * (1 - fy) + far * fy;
}

}  // namespace

Image sample_region(const Image& image, const ImageRegion& region) {
    // Sizes are truncated and negatives become 0. Example: width 3.7 gives 3 columns, and width -2
    // gives none.
    const auto columns = static_cast<std::size_t>(std::max(0.0, std::trunc(region.width)));
    const auto rows = static_cast<std::size_t>(std::max(0.0, std::trunc(region.height)));
    Image sampled(rows, columns);
    for (std::size_t j = 0; j < rows; ++j) {
        // The sample at region.y goes to the last row, so the output is flipped vertically.
        double* out = sampled.row(rows - 1 - j);
        for (std::size_t i = 0; i < columns; ++i)
            out[i] = bilinear(image, region.y + static_cast<double>(j), region.x + static_cast<double>(i));
    }
    return sampled;
}

}  // namespace korvane_util
