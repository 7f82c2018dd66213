// Each correction reads every column (tilt) or row (slant, smile) from a copy of it in doubles
// taken before any of it is written, so the result does not depend on how the work is shared
// among the threads.
#include "toolkit/geometry_corrections.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "toolkit/console.h"
#include "toolkit/numeric/interpolation.h"

namespace korvane_util {

namespace {

constexpr double kRadiansPerDegree = M_PI / 180.0;

// For std::int64_t the cast truncates toward zero (2.7 gives 2, -2.7 gives -2); for double it
// returns the value unchanged.
template <class T>
T store_truncated(double value) {
    return static_cast<T>(value);
}

template <class T>
T store_rounded(double value) {
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, while -2.4 becomes -2.9 and then
    // truncates to -2.
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(value > 0.0 ? value + 0.5 : value - 0.5);
    else
        return value;
}

// Columns moved by shift_columns per pass: a strip of them, copied as doubles, stays in the
// second-level cache of one thread.
constexpr std::size_t kStripColumns = 32;

// Column i read at rows y + shift[i]. Each column depends on itself only: the plane is worked in
// strips of columns, each strip copied once.
template <class T>
void shift_columns(T* plane, std::size_t rows, std::size_t columns, const std::vector<double>& shift) {
    // This is ceiling division, so 70 columns give 3 strips of 32, 32 and 6 columns.
    const auto strips = static_cast<std::ptrdiff_t>((columns + kStripColumns - 1) / kStripColumns);
#pragma omp parallel
    {
        // Each thread allocates one buffer sized for a full strip and reuses it for every strip it
        // is given.
        std::vector<double> strip(rows * kStripColumns);
#pragma omp for schedule(static)
        for (std::ptrdiff_t s = 0; s < strips; ++s) {
            const std::size_t first = static_cast<std::size_t>(s) * kStripColumns;
            // The last strip may be narrower, and the copy is packed with stride width rather than
            // kStripColumns.
            const std::size_t width = std::min(kStripColumns, columns - first);
            for (std::size_t y = 0; y < rows; ++y) {
                const T* source = plane + y * columns + first;
                // The whole strip is copied before any write. Reads at row y + shift therefore see
                // original values even after earlier rows of the strip have been overwritten.
                for (std::size_t i = 0; i < width; ++i) strip[y * width + i] = static_cast<double>(source[i]);
            }
            for (std::size_t y = 0; y < rows; ++y) {
                T* target = plane + y * columns + first;
                for (std::size_t i = 0; i < width; ++i)
                    target[i] = store_truncated<T>(interp_linear_at(
                        strip.data() + i, rows, width, static_cast<double>(y) + shift[first + i]));
            }
        }
    }
}

// Row j read at columns x + shift[j]; each row depends on itself only.
template <class T>
void shift_rows(T* plane, std::size_t rows, std::size_t columns, const std::vector<double>& shift) {
#pragma omp parallel
    {
        // This is a per-thread copy of one row, taken before that row is overwritten in place.
        std::vector<double> line(columns);
#pragma omp for schedule(static)
        for (std::ptrdiff_t j = 0; j < static_cast<std::ptrdiff_t>(rows); ++j) {
            T* target = plane + static_cast<std::size_t>(j) * columns;
            std::transform(target, target + columns, line.begin(),
                           [](T v) { return static_cast<double>(v); });
            for (std::size_t x = 0; x < columns; ++x)
                target[x] = store_truncated<T>(
                    interp_linear_at(line.data(), columns, 1, static_cast<double>(x) + shift[j]));
        }
    }
}

// Any unrecognised mode, including "linear", falls through to order 1.
int spline_order(std::string_view mode) {
    if (mode == "nearest") return 0;
    if (mode == "quadratic") return 2;
    if (mode == "cubic") return 3;
    return 1;
}

// Applies one shift vector to every image in turn. Each image's columns or rows are shared among
// threads inside shift_columns or shift_rows.
template <class T>
Stack<T>& for_each_image(Stack<T>& stack, const std::vector<double>& shift, bool along_columns) {
    for (std::size_t k = 0; k < stack.count(); ++k) {
        if (along_columns)
            shift_columns(stack.image(k), stack.rows(), stack.columns(), shift);
        else
            shift_rows(stack.image(k), stack.rows(), stack.columns(), shift);
    }
    print_line("");
    return stack;
}

template <class T>
void check_shifts(const Stack<T>& stack, std::span<const double> shifts) {
    // The check runs before any allocation, and its message names vertical_shift even when
    // vertical_shift_sum is the caller.
    if (shifts.size() != stack.count())
        throw std::invalid_argument("vertical_shift: one shift per image is needed");
}

// Calls row(r, values) with every row r of image k moved down by `shift` rows, for the spline
// orders read straight from the samples (0 and 1).
template <class T, class Row>
void each_shifted_row(const Stack<T>& stack, std::size_t k, double shift, int order, Row row) {
#pragma omp parallel
    {
        // Each thread has its own row buffer, which its next row overwrites. The callback must
        // therefore use or copy the values before it returns.
        std::vector<double> values(stack.columns());
#pragma omp for schedule(static)
        for (std::ptrdiff_t r = 0; r < static_cast<std::ptrdiff_t>(stack.rows()); ++r) {
            spline_shift_row(stack.image(k), stack.rows(), stack.columns(), shift, order,
                             static_cast<std::size_t>(r), values.data());
            row(static_cast<std::size_t>(r), values.data());
        }
    }
}

}  // namespace

std::vector<double> tilt_shifts(std::size_t columns, double angle_degrees) {
    // The sign is negative, so with a positive angle the columns right of centre get negative
    // shifts. Worked example: 8 columns at 1 degree give centre 4 and r ≈ -0.01745, so column 0
    // gets +0.0698, column 4 gets 0 and column 7 gets -0.0524.
    const double r = -angle_degrees * kRadiansPerDegree;
    // For an odd width the centre falls between columns (3.5 for 7 columns), so no column keeps a
    // zero shift.
    const double centre = static_cast<double>(columns) / 2.0;
    std::vector<double> d(columns);
    for (std::size_t i = 0; i < columns; ++i) d[i] = (static_cast<double>(i) - centre) * r;
    return d;
}

std::vector<double> slant_shifts(std::size_t rows, double angle_degrees, double posy) {
    const double r = -angle_degrees * kRadiansPerDegree;
    std::vector<double> d(rows);
    // posy may be fractional; only a row exactly at posy stays unmoved.
    for (std::size_t j = 0; j < rows; ++j) d[j] = (static_cast<double>(j) - posy) * r;
    return d;
}

std::vector<double> smile_shifts(std::size_t rows, double y0, double radius) {
    std::vector<double> d(rows);
    for (std::size_t j = 0; j < rows; ++j) {
        const double t = static_cast<double>(j) - y0;
        // Worked example: with R 1000 and t 100 the terms are 5, 0.0125 and 0.0003125, about
        // 5.0128 columns. The shifts are symmetric about y0, and the terms are non-negative for a
        // positive radius.
        d[j] = t * t / (2.0 * radius) + std::pow(t, 4) / (8.0 * std::pow(radius, 3)) +
               5.0 * std::pow(t, 6) / (16.0 * std::pow(radius, 5));
    }
    return d;
}

template <class T>
void tilted_row(const T* plane, std::size_t rows, std::size_t columns, std::span<const double> shifts,
                std::size_t y, std::size_t first, std::size_t count, double* out) {
    // Column i is read straight from the unchanged plane with stride columns, so no copy is
    // needed. Each value goes through store_truncated<T> and back to double, which gives the
    // values correct_tilt_one would store.
    for (std::size_t i = first; i < first + count; ++i)
        *out++ = static_cast<double>(store_truncated<T>(
            interp_linear_at(plane + i, rows, columns, static_cast<double>(y) + shifts[i])));
}

template <class T>
Plane<T>& correct_tilt_one(Plane<T>& image, double angle_degrees) {
    // The shift vector has one entry per column, matching the shift[first + i] index inside
    // shift_columns.
    shift_columns(image.data(), image.rows(), image.columns(), tilt_shifts(image.columns(), angle_degrees));
    return image;
}

template <class T>
Stack<T>& correct_tilt(Stack<T>& stack, double angle_degrees) {
    return for_each_image(stack, tilt_shifts(stack.columns(), angle_degrees), true);
}

template <class T>
Plane<T>& correct_slant_one(Plane<T>& image, double angle_degrees, double posy) {
    shift_rows(image.data(), image.rows(), image.columns(), slant_shifts(image.rows(), angle_degrees, posy));
    return image;
}

template <class T>
Stack<T>& correct_slant(Stack<T>& stack, double angle_degrees, double posy) {
    // One shift vector serves every image, since all images of a stack share one size.
    return for_each_image(stack, slant_shifts(stack.rows(), angle_degrees, posy), false);
}

template <class T>
Plane<T>& correct_smile_one(Plane<T>& image, double y0, double radius) {
    shift_rows(image.data(), image.rows(), image.columns(), smile_shifts(image.rows(), y0, radius));
    return image;
}

template <class T>
Stack<T>& correct_smile(Stack<T>& stack, double y0, double radius) {
    return for_each_image(stack, smile_shifts(stack.rows(), y0, radius), false);
}

template <class T>
Stack<T> vertical_shift(const Stack<T>& stack, std::span<const double> shifts, std::string_view mode) {
    check_shifts(stack, shifts);
    const int order = spline_order(mode);
    // A fresh output stack means each image is read from its own unchanged source.
    Stack<T> out(stack.rows(), stack.columns(), stack.count());
    out.headers() = stack.headers();
    for (std::size_t k = 0; k < stack.count(); ++k) {
        // Orders 0 and 1 work row by row without a full double copy of the image; orders 2 and 3
        // convert image k to doubles and shift it whole.
        if (order <= 1) {
            each_shifted_row(stack, k, shifts[k], order, [&](std::size_t r, const double* row) {
                // Integer stacks are stored rounded, halves away from zero, unlike the truncation
                // used by the corrections.
                std::transform(row, row + stack.columns(), out.row(k, r), store_rounded<T>);
            });
            continue;
        }
        const Image shifted = spline_shift_rows(image_as_doubles(stack, k), shifts[k], order);
        std::transform(shifted.data(), shifted.data() + shifted.size(), out.image(k), store_rounded<T>);
    }
    return out;
}

template <class T>
Image vertical_shift_sum(const Stack<T>& stack, std::span<const double> shifts, std::string_view mode) {
    check_shifts(stack, shifts);
    const int order = spline_order(mode);
    Image sum(stack.rows(), stack.columns(), 0.0);
    const auto add = [&sum](std::size_t r, const T* row) {
        double* total = sum.row(r);
        for (std::size_t c = 0; c < sum.columns(); ++c) total[c] += static_cast<double>(row[c]);
    };
    // For orders above 1 the full shifted stack is built, then its rows are added image by image
    // in index order.
    if (order > 1) {
        const Stack<T> shifted = vertical_shift(stack, shifts, mode);
        for (std::size_t k = 0; k < stack.count(); ++k)
            for (std::size_t r = 0; r < stack.rows(); ++r) add(r, shifted.row(k, r));
        return sum;
    }
    // Row by row, each row adding the images in index order as the sum of a shifted stack does.
#pragma omp parallel
    {
        // shifted holds the spline result in doubles and stored holds it rounded to T. The sum
        // therefore adds the same stored values vertical_shift would produce.
        std::vector<double> shifted(stack.columns());
        std::vector<T> stored(stack.columns());
#pragma omp for schedule(static)
        // Threads split the rows, and each row of sum is written by one thread only.
        for (std::ptrdiff_t r = 0; r < static_cast<std::ptrdiff_t>(stack.rows()); ++r) {
            const auto row = static_cast<std::size_t>(r);
            for (std::size_t k = 0; k < stack.count(); ++k) {
                spline_shift_row(stack.image(k), stack.rows(), stack.columns(), shifts[k], order, row,
                                 shifted.data());
                std::transform(shifted.begin(), shifted.end(), stored.begin(), store_rounded<T>);
                add(row, stored.data());
            }
        }
    }
    return sum;
}

// Explicit instantiations for double and std::int64_t, the only element types given definitions
// from this file.
#define KORVANE_GEOMETRY_CORRECTIONS(T)                                                                \
    template Plane<T>& correct_tilt_one(Plane<T>&, double);                                            \
    template Stack<T>& correct_tilt(Stack<T>&, double);                                                \
    template Plane<T>& correct_slant_one(Plane<T>&, double, double);                                   \
    template Stack<T>& correct_slant(Stack<T>&, double, double);                                       \
    template Plane<T>& correct_smile_one(Plane<T>&, double, double);                                   \
    template Stack<T>& correct_smile(Stack<T>&, double, double);                                       \
    template Stack<T> vertical_shift(const Stack<T>&, std::span<const double>, std::string_view);      \
    template Image vertical_shift_sum(const Stack<T>&, std::span<const double>, std::string_view);     \
    template void tilted_row(const T*, std::size_t, std::size_t, std::span<const double>, std::size_t, \
                             std::size_t, std::size_t, double*);
KORVANE_GEOMETRY_CORRECTIONS(double)
KORVANE_GEOMETRY_CORRECTIONS(std::int64_t)
#undef KORVANE_GEOMETRY_CORRECTIONS

}  // namespace korvane_util
