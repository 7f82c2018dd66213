/*
 * Builds the light each detector column receives, as a running integral on a grid finer than the
 * columns. The constructor samples density times the dispersion slope (rate per column), blurs it
 * with a Gaussian line spread, adds the narrow lines as already-normalised Gaussians and
 * integrates with the trapezoid rule. running interpolates that integral, so integral and
 * per_column take differences.
 */
#include "tools/simulator/column_flux.h"

#include <algorithm>
#include <cmath>

namespace korvane_sim {

namespace {

// Weights out to 5 sigma on each side, normalised to sum 1. Example: sigma 2.12 nodes gives reach
// 11 and 23 weights.
std::vector<double> gaussian_kernel(double sigma_nodes) {
    const int reach = static_cast<int>(std::ceil(5.0 * sigma_nodes));
    std::vector<double> kernel(2 * reach + 1);
    double sum = 0.0;
    for (int k = -reach; k <= reach; ++k)
        sum += kernel[k + reach] = std::exp(-0.5 * k * k / (sigma_nodes * sigma_nodes));
    for (double& w : kernel) w /= sum;
    return kernel;
}

// Discrete convolution, the ends continued by their last value.
std::vector<double> blur(const std::vector<double>& values, const std::vector<double>& kernel) {
    const int reach = static_cast<int>(kernel.size() / 2);
    const int n = static_cast<int>(values.size());
    std::vector<double> out(values.size(), 0.0);
#pragma omp parallel for schedule(static)
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        // Indices beyond either end are clamped, so the edge values continue outward instead of
        // fading to zero.
        for (int k = -reach; k <= reach; ++k) sum += kernel[k + reach] * values[std::clamp(i - k, 0, n - 1)];
        out[i] = sum;
    }
    return out;
}

}  // namespace

ColumnSpectrum::ColumnSpectrum(const Instrument& instrument, const std::function<double(double)>& density,
                               const std::vector<NarrowLine>& lines, int oversampling, double margin)
    : start_(-margin), step_(1.0 / oversampling) {
    // Example: 2048 columns, margin 20 and oversampling 10 give 20880 + 1 = 20881 nodes from
    // column -20 to 2068.
    const auto nodes = static_cast<int>(std::ceil((instrument.columns + 2.0 * margin) * oversampling)) + 1;
    std::vector<double> rate(nodes);
#pragma omp parallel for schedule(static)
    for (int k = 0; k < nodes; ++k) {
        const double x = start_ + k * step_;
        rate[k] = density(instrument.wavelength(x)) * std::fabs(instrument.dispersion_slope(x));
    }
    // lsf_fwhm is taken in columns; FWHM / 2.3548 is the Gaussian sigma, and times oversampling
    // gives it in grid nodes.
    const double sigma = instrument.lsf_fwhm / (2.0 * std::sqrt(2.0 * std::log(2.0)));
    rate = blur(rate, gaussian_kernel(sigma * oversampling));
    for (const auto& line : lines) {
        const double u = instrument.column_of(line.wavelength);
        const int first = std::max(0, static_cast<int>(std::floor((u - 8.0 * sigma - start_) / step_)));
        const int last = std::min(nodes - 1, static_cast<int>(std::ceil((u + 8.0 * sigma - start_) / step_)));
        for (int k = first; k <= last; ++k) {
            const double d = (start_ + k * step_ - u) / sigma;
            // Normalised Gaussian, so each line adds its intensity as area in column units; cut at
            // 8 sigma on each side.
            rate[k] += line.intensity * std::exp(-0.5 * d * d) / (sigma * std::sqrt(2.0 * M_PI));
        }
    }
    cumulative_.assign(nodes, 0.0);
    for (int k = 1; k < nodes; ++k)
        cumulative_[k] = cumulative_[k - 1] + 0.5 * step_ * (rate[k - 1] + rate[k]);
}

double ColumnSpectrum::running(double x) const {
    const double position = (x - start_) / step_;
    // Outside the grid the integral is held constant, so light beyond the margins is never
    // counted.
    if (position <= 0.0) return cumulative_.front();
    const auto last = static_cast<double>(cumulative_.size() - 1);
    if (position >= last) return cumulative_.back();
    const auto k = static_cast<std::size_t>(position);
    const double f = position - static_cast<double>(k);
    return cumulative_[k] + f * (cumulative_[k + 1] - cumulative_[k]);
}

std::vector<double> ColumnSpectrum::per_column(int columns) const {
    std::vector<double> out(columns);
    // Column i spans i - 0.5 to i + 0.5, so integer column numbers mark pixel centres.
    for (int i = 0; i < columns; ++i) out[i] = integral(i - 0.5, i + 0.5);
    return out;
}

}  // namespace korvane_sim
