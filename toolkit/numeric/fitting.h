// Least-squares fits: polynomials (Eigen) and non-linear curves (Levenberg-Marquardt on
// cminpack's lmdif: forward-difference Jacobian, at most 200 x (parameters + 1) evaluations,
// relative tolerances 1.49012e-08 on the sum of squares and on the parameters).
#pragma once

#include <functional>
#include <span>
#include <vector>

namespace korvane_util {

// Coefficients of the least-squares polynomial of `degree`, highest degree first (numpy.polyfit).
std::vector<double> polyfit(std::span<const double> x, std::span<const double> y, int degree);
// Polynomial value at x, coefficients highest degree first (Horner).
double polyval(std::span<const double> coefficients, double x);
std::vector<double> polyval(std::span<const double> coefficients, std::span<const double> x);

// Model of a curve fit: writes model(x[i]; parameters) into out[i] for every i.
using CurveModel =
    std::function<void(std::span<const double> x, std::span<const double> parameters, std::span<double> out)>;

struct CurveFitResult {
    std::vector<double> parameters;  // the last parameters reached, also when not converged
    bool converged = false;          // false: evaluation limit reached or no progress possible
    int evaluations = 0;
};

// Fits `model` to (x, y) from the start parameters p0, as scipy.optimize.curve_fit does
// without bounds or weights. `max_evaluations` 0 means 200 x (parameters + 1).
CurveFitResult curve_fit(const CurveModel& model, std::span<const double> x, std::span<const double> y,
                         std::vector<double> p0, int max_evaluations = 0);

// g(x) = amplitude * exp(-(x - centre)^2 / (2 sigma^2)), the Gaussian without background.
double gauss_function(double x, double amplitude, double centre, double sigma);
// Fits gauss_function to y sampled at x = 0, 1, ..., n - 1; parameters {amplitude, centre, sigma}.
CurveFitResult fit_gaussian(std::span<const double> y, double amplitude, double centre, double sigma);

}  // namespace korvane_util
