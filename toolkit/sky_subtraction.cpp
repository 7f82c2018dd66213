/*
 * Removes the sky background around each image's trace row in one of two ways: a per-column
 * average of two side-band medians subtracted in place, or a per-column least-squares Legendre
 * series through the same bands, fitted on a double copy. Both paths build and check every image's
 * bands before any pixel changes, so a bad band stops the run with the data untouched. The
 * Legendre path evaluates one full-height design matrix shared by all images, while each image
 * gets its own pseudo-inverse from its fitted rows.
 */
#include "toolkit/sky_subtraction.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/console.h"
#include "toolkit/extraction.h"

namespace korvane_util {

namespace {

using RowMajorMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Truncates toward zero rather than flooring: 47.9 gives 47 and -0.7 gives 0, so a slightly
// negative bound still reads as row 0.
long truncate(double value) { return static_cast<long>(std::trunc(value)); }

void check_zones(std::span<const double> zones) {
    if (zones.size() != 4)
        stop(1, "ERROR: sky zones need four row offsets, " + std::to_string(zones.size()) + " given.");
}

template <class T>
T subtract(T value, double sky) {
    return static_cast<T>(static_cast<double>(value) - sky);  // an integer stack truncates toward zero
}

template <class T>
Stack<T>& median_sky(Stack<T>& stack, std::span<const double> rows, std::span<const double> zones) {
    check_zones(zones);
    check_trace_rows(rows, stack.count());
    struct Bands {
        long a, b, c, d;
    };
    // This first pass builds and checks the bands of every image, so a failing band stops the run
    // before the second pass alters any image.
    std::vector<Bands> bands;
    for (std::size_t k = 0; k < stack.count(); ++k) {
        const double p = rows[k];
        // The zone offsets are truncated before they meet the trace row, then the sum is truncated
        // again: p = 50.7 with zones [10.9, 3.2, 3.8, 12.5] gives a = 40, b = 47, c = 53, d = 62.
        const Bands band{truncate(p - std::trunc(zones[0])), truncate(p - std::trunc(zones[1])),
                         truncate(p + std::trunc(zones[2])), truncate(p + std::trunc(zones[3]))};
        check_band_rows(band.a, band.b, stack.rows(), k + 1, false);
        check_band_rows(band.c, band.d, stack.rows(), k + 1, false);
        bands.push_back(band);
    }
    const std::size_t columns = stack.columns();
    std::vector<double> sky(columns);
    for (std::size_t k = 0; k < stack.count(); ++k) {
        const Bands& band = bands[k];
        side_band_median(stack, k, static_cast<int>(band.a), static_cast<int>(band.b),
                         static_cast<int>(band.c), static_cast<int>(band.d), sky);
        T* image = stack.image(k);
#pragma omp parallel for schedule(static)
        // Sky values are only read here and each thread writes its own rows.
        for (std::size_t y = 0; y < stack.rows(); ++y) {
            T* row = image + y * columns;
            for (std::size_t x = 0; x < columns; ++x) row[x] = subtract(row[x], sky[x]);
        }
    }
    return stack;
}

// Legendre polynomials P0..Pn at the normalised coordinate of every listed row.
Eigen::MatrixXd legendre_design(std::span<const long> rows, std::size_t height, int order) {
    // With H = 100, row 0 gives u = -1, row 50 gives 0 and row 99 gives 0.98, so every row inside
    // the image stays within [-1, 1], where std::legendre is defined.
    const double half = static_cast<double>(height) / 2.0;
    Eigen::MatrixXd design(static_cast<Eigen::Index>(rows.size()), order + 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double u = (static_cast<double>(rows[i]) - half) / half;
        for (int j = 0; j <= order; ++j) design(static_cast<Eigen::Index>(i), j) = std::legendre(j, u);
    }
    return design;
}

// Moore-Penrose pseudo-inverse by SVD, singular values below 1e-15 of the largest dropped.
Eigen::MatrixXd pseudo_inverse(const Eigen::MatrixXd& matrix) {
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(matrix, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const Eigen::VectorXd& singular = svd.singularValues();
    // An empty matrix has no singular values, so the cutoff falls back to 0 instead of taking
    // maxCoeff of nothing.
    const double cutoff = singular.size() > 0 ? 1e-15 * singular.maxCoeff() : 0.0;
    Eigen::VectorXd inverse = singular;
    for (Eigen::Index i = 0; i < inverse.size(); ++i)
        inverse(i) = singular(i) > cutoff ? 1.0 / singular(i) : 0.0;
    return svd.matrixV() * inverse.asDiagonal() * svd.matrixU().transpose();
}

// Rows a..b and c..d, both ends included, each bound clamped into the image.
std::vector<long> fitted_rows(double p, std::span<const double> zones, std::size_t height,
                              std::size_t image) {
    const long last = static_cast<long>(height) - 1;
    // Unlike the median path, the offsets are not truncated before the sum: p = 50.7 with y1 =
    // 10.9 gives a = 39 here but 40 there.
    const auto clamp = [last](double row) { return std::clamp(truncate(row), 0L, last); };
    const long a = clamp(p - zones[0]), b = clamp(p - zones[1]), c = clamp(p + zones[2]),
               d = clamp(p + zones[3]);
    // b + 1 and d + 1 put the inclusive bands in the end-exclusive form the median path passes.
    check_band_rows(a, b + 1, height, image, false);
    check_band_rows(c, d + 1, height, image, false);
    std::vector<long> rows;
    for (long r = a; r <= b; ++r) rows.push_back(r);
    for (long r = c; r <= d; ++r) rows.push_back(r);
    return rows;
}

// Fits and removes the Legendre background of one image in place. The coefficients of every
// column come from one pseudo-inverse: C = pinv(A) Y, then background = L C for all rows.
void remove_legendre_sky(double* image, std::size_t height, std::size_t columns, std::span<const long> rows,
                         const Eigen::MatrixXd& all_rows_design) {
    // The pseudo-inverse depends only on which rows are fitted, so one per image serves all
    // columns; the order is recovered from the shared design's column count.
    const Eigen::MatrixXd inverse = pseudo_inverse(legendre_design(rows, height, all_rows_design.cols() - 1));
    const Eigen::Index terms = all_rows_design.cols();
    const auto width = static_cast<Eigen::Index>(columns);
    RowMajorMatrix coefficients = RowMajorMatrix::Zero(terms, width);
    // Each fitted image row, scaled by inverse(j, i), is added into coefficient row j, which forms
    // C = pinv(A) Y straight from the image without copying Y.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Eigen::Map<const Eigen::RowVectorXd> values(image + rows[i] * columns, width);
        for (Eigen::Index j = 0; j < terms; ++j)
            coefficients.row(j) += inverse(j, static_cast<Eigen::Index>(i)) * values;
    }
#pragma omp parallel for schedule(static)
    // The coefficients are complete before any row changes; subtracting while summing would fit
    // rows already stripped of sky.
    for (std::size_t y = 0; y < height; ++y) {
        Eigen::Map<Eigen::RowVectorXd> row(image + y * columns, width);
        for (Eigen::Index j = 0; j < terms; ++j)
            row -= all_rows_design(static_cast<Eigen::Index>(y), j) * coefficients.row(j);
    }
}

template <class T>
FloatStack legendre_sky(const Stack<T>& stack, std::span<const double> rows, std::span<const double> zones,
                        int order) {
    check_zones(zones);
    check_trace_rows(rows, stack.count());
    if (order < 0) stop(1, "ERROR: sky polynomial order " + std::to_string(order) + " is negative.");
    const std::size_t height = stack.rows();
    // Height 0 would make H/2 zero in legendre_design; an empty stack passes and returns an empty
    // result.
    if (height == 0 && stack.count() > 0) stop(1, "ERROR: sky subtraction of an image without rows.");
    std::vector<std::vector<long>> fitted;
    for (std::size_t k = 0; k < stack.count(); ++k)
        fitted.push_back(fitted_rows(rows[k], zones, height, k + 1));

    FloatStack result(height, stack.columns(), stack.count());
    // The fit works on a double copy, so integer input keeps fractional sky values.
    std::transform(stack.values().begin(), stack.values().end(), result.values().begin(),
                   [](T value) { return static_cast<double>(value); });
    result.headers() = stack.headers();

    std::vector<long> every_row(height);
    for (std::size_t y = 0; y < height; ++y) every_row[y] = static_cast<long>(y);
    // The full-height design is the same for every image and is evaluated once.
    const Eigen::MatrixXd all_rows_design = legendre_design(every_row, height, order);
    for (std::size_t k = 0; k < stack.count(); ++k)
        remove_legendre_sky(result.image(k), height, stack.columns(), fitted[k], all_rows_design);
    return result;
}

}  // namespace

ImageStack& subsky_quick(ImageStack& stack, std::span<const double> rows, std::span<const double> zones) {
    return median_sky(stack, rows, zones);
}

FloatStack& subsky_quick(FloatStack& stack, std::span<const double> rows, std::span<const double> zones) {
    return median_sky(stack, rows, zones);
}

FloatStack subsky_vectorized(const ImageStack& stack, std::span<const double> rows,
                             std::span<const double> zones, int order) {
    return legendre_sky(stack, rows, zones, order);
}

FloatStack subsky_vectorized(const FloatStack& stack, std::span<const double> rows,
                             std::span<const double> zones, int order) {
    return legendre_sky(stack, rows, zones, order);
}

}  // namespace korvane_util
