/*
 * Fits polynomials by a least-squares SVD solve on a column-scaled Vandermonde matrix, evaluates
 * them by Horner's rule, and fits non-linear curves with cminpack's lmdif. curve_fit packs the
 * model and data into a FitProblem that lmdif hands back through its void pointer to residuals on
 * every evaluation, and lmdif updates the parameter vector in place. fit_gaussian builds the
 * sample positions 0 .. n - 1 and a three-parameter model and passes them to curve_fit.
 */
#include "toolkit/numeric/fitting.h"

#include <cminpack.h>

#include <Eigen/Dense>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace korvane_util {

namespace {

// Relative tolerances and step factor of the unweighted, unbounded Levenberg-Marquardt fit.
constexpr double kFitTolerance = 1.49012e-08;
// MINPACK's factor: the first step is bounded by 100 times the scaled norm of the start
// parameters, or by 100 itself when that norm is 0.
constexpr double kStepBoundFactor = 100.0;

// Holds views, not copies, of the model and data, so it must outlive the lmdif call that reads it.
struct FitProblem {
    const CurveModel& model;
    std::span<const double> x;
    std::span<const double> y;
};

// Writes model minus data for the m samples. Returning 0 means lmdif never aborts on the
// residuals, because cminpack stops only on a negative return.
int residuals(void* data, int m, int n, const double* parameters, double* out, int /*iflag*/) {
    const auto& problem = *static_cast<const FitProblem*>(data);
    std::span<double> r(out, static_cast<std::size_t>(m));
    problem.model(problem.x, std::span<const double>(parameters, static_cast<std::size_t>(n)), r);
    for (int i = 0; i < m; ++i) r[i] -= problem.y[i];
    return 0;
}

}  // namespace

std::vector<double> polyfit(std::span<const double> x, std::span<const double> y, int degree) {
    if (degree < 0 || x.size() != y.size() || x.empty())
        throw std::invalid_argument("polyfit: needs a degree >= 0 and as many x as y values");
    const auto rows = static_cast<Eigen::Index>(x.size());
    const Eigen::Index order = degree + 1;
    // Vandermonde matrix, highest power first, columns scaled to unit norm for conditioning.
    Eigen::MatrixXd lhs(rows, order);
    for (Eigen::Index i = 0; i < rows; ++i) {
        double power = 1.0;
        // Fills each row from its last column back, so the last column holds x^0. Example: degree
        // 2 at x = 3 gives the row 9, 3, 1.
        for (Eigen::Index j = order - 1; j >= 0; --j) {
            lhs(i, j) = power;
            power *= x[i];
        }
    }
    Eigen::VectorXd scale = lhs.colwise().norm().transpose();
    for (Eigen::Index j = 0; j < order; ++j)
        if (scale[j] == 0.0) scale[j] = 1.0;
    lhs = lhs * scale.cwiseInverse().asDiagonal();
    const Eigen::Map<const Eigen::VectorXd> rhs(y.data(), rows);
    Eigen::BDCSVD<Eigen::MatrixXd> svd(lhs, Eigen::ComputeThinU | Eigen::ComputeThinV);
    // Singular values under rows * eps times the largest are treated as zero, so a rank-deficient
    // fit, such as a degree at or above the count of distinct x, gets the minimum-norm solution.
    svd.setThreshold(static_cast<double>(rows) * std::numeric_limits<double>::epsilon());
    // Dividing by the scale undoes the column scaling and turns the result back into coefficients
    // of the raw powers.
    const Eigen::VectorXd solution = svd.solve(rhs).cwiseQuotient(scale);
    return {solution.data(), solution.data() + order};
}

double polyval(std::span<const double> coefficients, double x) {
    double value = 0.0;
    // Example: coefficients 2, 3, 4 at x = 2 give ((0 * 2 + 2) * 2 + 3) * 2 + 4 = 18. An empty
    // span gives 0.
    for (double c : coefficients) value = value * x + c;
    return value;
}

std::vector<double> polyval(std::span<const double> coefficients, std::span<const double> x) {
    std::vector<double> values(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) values[i] = polyval(coefficients, x[i]);
    return values;
}

CurveFitResult curve_fit(const CurveModel& model, std::span<const double> x, std::span<const double> y,
                         std::vector<double> p0, int max_evaluations) {
    CurveFitResult result;
    result.parameters = std::move(p0);
    const int m = static_cast<int>(y.size());
    const int n = static_cast<int>(result.parameters.size());
    // On mismatched sizes, no parameters or fewer samples than parameters, p0 is returned with
    // converged false and 0 evaluations.
    if (x.size() != y.size() || n == 0 || m < n) return result;
    // Example: 3 parameters allow 800 evaluations.
    if (max_evaluations <= 0) max_evaluations = 200 * (n + 1);

    FitProblem problem{model, x, y};
    std::vector<double> fvec(m), fjac(static_cast<std::size_t>(m) * n), diag(n), qtf(n), wa1(n), wa2(n),
        wa3(n), wa4(m);
    std::vector<int> ipvt(n);
    int evaluations = 0;
    // The arguments are gtol 0, epsfcn set to machine epsilon for the forward-difference step,
    // mode 1 so that lmdif chooses the variable scaling in diag, and nprint 0 so that it never
    // calls back for printing.
    const int info = lmdif(residuals, &problem, m, n, result.parameters.data(), fvec.data(), kFitTolerance,
                           kFitTolerance, 0.0, max_evaluations, std::numeric_limits<double>::epsilon(),
                           diag.data(), 1, kStepBoundFactor, 0, &evaluations, fjac.data(), m, ipvt.data(),
                           qtf.data(), wa1.data(), wa2.data(), wa3.data(), wa4.data());
    result.evaluations = evaluations;
    // Codes 1 to 4 are lmdif's tolerance and gradient stops. Code 5 is the evaluation limit, 6 to
    // 8 mean the tolerances are too small, and 0 means improper input.
    result.converged = info >= 1 && info <= 4;
    return result;
}

double gauss_function(double x, double amplitude, double centre, double sigma) {
    const double u = x - centre;
    return amplitude * std::exp(-u * u / (2.0 * sigma * sigma));
}

CurveFitResult fit_gaussian(std::span<const double> y, double amplitude, double centre, double sigma) {
    std::vector<double> x(y.size());
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i);
    const CurveModel model = [](std::span<const double> xs, std::span<const double> p,
                                std::span<double> out) {
        for (std::size_t i = 0; i < xs.size(); ++i) out[i] = gauss_function(xs[i], p[0], p[1], p[2]);
    };
    return curve_fit(model, x, y, {amplitude, centre, sigma});
}

}  // namespace korvane_util
