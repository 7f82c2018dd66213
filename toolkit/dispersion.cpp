/*
 * Fits dispersion polynomials and resamples raw profiles onto an evenly spaced wavelength grid,
 * and shifts calibrated profiles in wavelength. Each resampling first turns sample indices into
 * wavelengths through monotonic_wavelengths, which stops on a fold. grid_of then lays the grid
 * between the first and last wavelength, and interpolate reverses a decreasing axis before the
 * linear interpolation. Shifts build their axis with shift_axis from the header's CRVAL1 and
 * CDELT1. Every error stops the run with status 1.
 */
#include "toolkit/dispersion.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "toolkit/console.h"
#include "toolkit/extraction.h"
#include "toolkit/fits_files.h"
#include "toolkit/numeric/fitting.h"
#include "toolkit/numeric/interpolation.h"

namespace korvane_util {

namespace {

// numpy.round(value, 3): scaled, rounded half to even, scaled back.
double round_3(double value) { return std::nearbyint(value * 1000.0) / 1000.0; }

// Evaluates the polynomial at sample indices 0, 1, ..., count - 1.
std::vector<double> sample_wavelengths(std::size_t count, std::span<const double> coefficients) {
    std::vector<double> x(count);
    for (std::size_t i = 0; i < count; ++i) x[i] = static_cast<double>(i);
    return polyval(coefficients, x);
}

// Wavelengths of the raw samples; a polynomial that is not strictly monotonic over them would
// fold the profile onto itself, so it stops the run.
std::vector<double> monotonic_wavelengths(std::size_t count, std::span<const double> coefficients) {
    // Two samples are the fewest from which a direction can be read.
    if (count < 2)
        stop(1, "ERROR: a raw profile of " + std::to_string(count) +
                    " samples cannot be calibrated in wavelength.");
    std::vector<double> lambda = sample_wavelengths(count, coefficients);
    // The direction comes from the first two samples, and every later step must follow it
    // strictly; the negated comparisons also stop on a NaN wavelength or a flat step.
    const bool increasing = lambda[1] > lambda[0];
    for (std::size_t i = 1; i < count; ++i)
        if (increasing ? !(lambda[i] > lambda[i - 1]) : !(lambda[i] < lambda[i - 1]))
            stop(1, "ERROR: the dispersion polynomial is not monotonic over the profile (columns 0 to " +
                        std::to_string(count - 1) + ").");
    return lambda;
}

// Linear interpolation of (x, y) at x_new, 0 outside; x strictly monotonic in either direction.
std::vector<double> interpolate(std::span<const double> x_new, std::vector<double> x, std::vector<double> y) {
    // interp_linear gets an increasing axis: a decreasing one is reversed together with its
    // values. x and y are taken by value, so the caller's vectors are left as they were.
    if (x.size() > 1 && x.back() < x.front()) {
        std::reverse(x.begin(), x.end());
        std::reverse(y.begin(), y.end());
    }
    return interp_linear(x_new, x, y);
}

std::vector<double> grid_of(std::span<const double> lambda, double sampling) {
    const double first = lambda.front();
    const double last = lambda.back();
    // Example: wavelengths 4000 to 4999 over 1000 samples with sampling 2 give step 999 / 1000 / 2
    // = 0.4995. A decreasing law gives a negative step.
    const double step = (last - first) / static_cast<double>(lambda.size()) / sampling;
    // Sampling 0 gives an infinite or NaN step, and equal ends give zero; both stop here.
    if (!(std::isfinite(step) && step != 0.0))
        stop(1,
             "ERROR: wavelength sampling factor " + std::to_string(sampling) + " gives no wavelength step.");
    // With the example, ceil(999 / 0.4995) is 2000 in exact arithmetic, so the grid stops short of
    // the last wavelength; rounding of the quotient can add one point. For a decreasing law the
    // quotient is still positive.
    const auto count = static_cast<std::size_t>(std::ceil((last - first) / step));
    // Like numpy.arange: the increment is the difference of the first two grid values.
    const double delta = (first + step) - first;
    std::vector<double> grid(count);
    for (std::size_t k = 0; k < count; ++k) grid[k] = first + static_cast<double>(k) * delta;
    return grid;
}

// A missing key stops the run rather than defaulting.
double header_value(const FitsHeader& header, const char* key) {
    const std::optional<double> value = header.get_real(key);
    if (!value) stop(1, std::string("ERROR: the profile header has no ") + key + " value.");
    return *value;
}

// Source wavelength of every sample of a profile shifted in angstroms (flag 0) or km/s.
struct ShiftAxis {
    std::vector<double> lambda;
    std::vector<double> source;
};

ShiftAxis shift_axis(std::size_t count, const FitsHeader& header, double shift, int flag) {
    const double start = header_value(header, "CRVAL1");
    const double step = header_value(header, "CDELT1");
    // A zero step is let through for a single sample; with more samples every wavelength would be
    // equal.
    if (step == 0.0 && count > 1) stop(1, "ERROR: the profile header has a zero CDELT1.");
    ShiftAxis axis{std::vector<double>(count), std::vector<double>(count)};
    for (std::size_t i = 0; i < count; ++i) {
        const double lambda = start + step * static_cast<double>(i);
        axis.lambda[i] = lambda;
        axis.source[i] = flag == 0 ? lambda - shift : lambda - shift / kSpeedOfLight * lambda;
    }
    return axis;
}

}  // namespace

PolynomialFit fit_poly(std::span<const double> positions, std::span<const double> wavelengths, int degree) {
    if (positions.empty() || positions.size() != wavelengths.size())
        stop(1, "ERROR: " + std::to_string(positions.size()) + " line positions for " +
                    std::to_string(wavelengths.size()) + " wavelengths: no dispersion fit.");
    // Fewer lines than coefficients leave the polynomial undetermined: any answer would be an
    // arbitrary one (or, for large degrees, all zeros), and a huge degree would exhaust memory.
    if (degree < 0 || static_cast<std::size_t>(degree) >= positions.size())
        stop(1, "ERROR: A dispersion polynomial of degree " + std::to_string(degree) + " needs at least " +
                    std::to_string(static_cast<long long>(degree) + 1) + " lines (" +
                    std::to_string(positions.size()) + " given).");
    // The degree check above guarantees at least degree + 1 points for polyfit.
    PolynomialFit fit;
    fit.coefficients = polyfit(positions, wavelengths, degree);
    double squares = 0.0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const double residual = wavelengths[i] - polyval(fit.coefficients, positions[i]);
        // The stored residuals are rounded, but the RMS below adds the unrounded ones.
        fit.o_c.push_back(round_3(residual));
        squares += residual * residual;
    }
    // The mean of the squares is taken over every point, with no reduction for the fitted
    // coefficients.
    fit.rms = std::sqrt(squares / static_cast<double>(positions.size()));
    return fit;
}

std::vector<double> get_calib_wave(std::span<const double> coefficients, std::span<const double> positions) {
    return polyval(coefficients, positions);
}

std::vector<double> get_calib_spec_size(std::span<const double> raw, std::span<const double> coefficients,
                                        double sampling) {
    // Only the size of raw is used.
    return grid_of(monotonic_wavelengths(raw.size(), coefficients), sampling);
}

CalibratedProfile calib_spec_one(std::span<const double> raw, std::span<const double> coefficients,
                                 double sampling) {
    // grid_of must read lambda before it is moved into interpolate below.
    std::vector<double> lambda = monotonic_wavelengths(raw.size(), coefficients);
    CalibratedProfile result;
    result.wavelengths = grid_of(lambda, sampling);
    result.values = interpolate(result.wavelengths, std::move(lambda), {raw.begin(), raw.end()});
    return result;
}

// Each row of raw is one profile; all share one law and so one grid. The result is transposed:
// column k holds row k's resampled profile.
CalibratedProfiles calib_spec(const Image& raw, std::span<const double> coefficients, double sampling) {
    const std::vector<double> lambda = monotonic_wavelengths(raw.columns(), coefficients);
    CalibratedProfiles result;
    result.wavelengths = grid_of(lambda, sampling);
    result.values = Image(result.wavelengths.size(), raw.rows(), 0.0);
    for (std::size_t k = 0; k < raw.rows(); ++k) {
        const std::vector<double> values =
            interpolate(result.wavelengths, lambda, {raw.row(k), raw.row(k) + raw.columns()});
        for (std::size_t i = 0; i < values.size(); ++i) result.values(i, k) = values[i];
    }
    return result;
}

std::vector<double> calib_spec_one2(std::span<const double> raw, std::span<const double> coefficients,
                                    std::span<const double> wavelengths) {
    // The law is still checked for monotony, though no grid is built.
    return interpolate(wavelengths, monotonic_wavelengths(raw.size(), coefficients),
                       {raw.begin(), raw.end()});
}

std::vector<double> shift_spec_one(std::span<const double> profile, const FitsHeader& header, double shift,
                                   int flag) {
    ShiftAxis axis = shift_axis(profile.size(), header, shift, flag);
    // Interpolating at the source wavelengths over the profile's own axis makes the value at
    // lambda the profile's value at the source; values whose source falls off the axis become 0.
    return interpolate(axis.source, std::move(axis.lambda), {profile.begin(), profile.end()});
}

Image& shift_spec(Image& profiles, const FitsHeader& header, double shift, int flag) {
    // Here a profile runs down a column, so the axis length is the row count, and every column
    // shares the one axis.
    const ShiftAxis axis = shift_axis(profiles.rows(), header, shift, flag);
    // The buffer is reused for every column, and the shifted values are written back in place.
    std::vector<double> column(profiles.rows());
    for (std::size_t k = 0; k < profiles.columns(); ++k) {
        for (std::size_t i = 0; i < column.size(); ++i) column[i] = profiles(i, k);
        const std::vector<double> shifted = interpolate(axis.source, axis.lambda, column);
        for (std::size_t i = 0; i < column.size(); ++i) profiles(i, k) = shifted[i];
    }
    return profiles;
}

std::vector<double> extract_flat_profile(const std::string& path, const std::string& flat_name, double posy0,
                                         double bin_width, std::span<const double> coefficients,
                                         double sampling, const std::string& extension) {
    const Image flat = load_fits_image(path + flat_name, extension).first;
    // Example: posy0 120.7 and bin_width 2.6 give half 5 and row 120, so rows 115 to 124 are
    // summed. A bin_width below 0.5 gives half 0 and an empty band, which stops the run since
    // empty bands are not allowed here.
    const long half = static_cast<long>(std::trunc(2.0 * bin_width));
    const long row = static_cast<long>(std::trunc(posy0));
    check_band_rows(row - half, row + half, flat.rows(), 1, false);
    const std::vector<double> profile =
        extract_spec_one(flat, static_cast<int>(row - half), static_cast<int>(row + half));
    return calib_spec_one(profile, coefficients, sampling).values;
}

}  // namespace korvane_util
