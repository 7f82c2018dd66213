#include "toolkit/numeric/savgol.h"

#include <Eigen/Dense>
#include <stdexcept>

namespace korvane_util {

namespace {

// Pseudo-inverse of the window's Vandermonde matrix with abscissae j - origin (j = 0 .. length-1):
// multiplied by a window, it gives the least-squares polynomial's coefficients, lowest power
// first, as a polynomial of (sample - origin).
Eigen::MatrixXd window_fit(std::size_t window_length, int polyorder, double origin) {
    const auto rows = static_cast<Eigen::Index>(window_length);
    Eigen::MatrixXd design(rows, polyorder + 1);
    for (Eigen::Index j = 0; j < rows; ++j) {
        const double t = static_cast<double>(j) - origin;
        double power = 1.0;
        for (int k = 0; k <= polyorder; ++k, power *= t) design(j, k) = power;
    }
    return design.completeOrthogonalDecomposition().pseudoInverse();
}

Eigen::Map<const Eigen::VectorXd> window_at(std::span<const double> values, std::size_t first,
                                            std::size_t length) {
    return {values.data() + first, static_cast<Eigen::Index>(length)};
}

// Value at abscissa t of the polynomial with coefficients lowest power first.
double evaluate(const Eigen::VectorXd& coefficients, double t) {
    double value = 0.0;
    for (Eigen::Index k = coefficients.size() - 1; k >= 0; --k) value = value * t + coefficients[k];
    return value;
}

}  // namespace

std::vector<double> savgol_filter(std::span<const double> values, std::size_t window_length, int polyorder) {
    const std::size_t n = values.size();
    if (polyorder < 0 || window_length <= static_cast<std::size_t>(polyorder) || window_length > n)
        throw std::invalid_argument("savgol_filter: needs polyorder < window_length <= number of samples");
    const std::size_t half = window_length / 2;
    // Offset of an interior output sample from the first sample of its window.
    const std::size_t lead = window_length % 2 ? half : half - 1;
    const double middle = static_cast<double>(window_length - 1) / 2.0;

    std::vector<double> out(n);
    // Polynomials are taken about the window's middle: better conditioned, and the interior value
    // is then simply the constant coefficient.
    const Eigen::MatrixXd fit = window_fit(window_length, polyorder, middle);
    const Eigen::VectorXd weights = fit.row(0).transpose();
    for (std::size_t i = half; i + half < n; ++i)
        out[i] = weights.dot(window_at(values, i - lead, window_length));

    const Eigen::VectorXd first = fit * window_at(values, 0, window_length);
    const Eigen::VectorXd last = fit * window_at(values, n - window_length, window_length);
    for (std::size_t i = 0; i < half; ++i) {
        out[i] = evaluate(first, static_cast<double>(i) - middle);
        out[n - half + i] = evaluate(last, static_cast<double>(window_length - half + i) - middle);
    }
    return out;
}

}  // namespace korvane_util
