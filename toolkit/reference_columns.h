// A reference spectrum seen through a dispersion law, and the small measures the lamp-free
// refinements of the dispersion share.
//
// The refinements compare a star's raw profile with its reference spectrum column by column: the
// reference is carried onto the detector's columns by the current law, broadened by the line
// spread function and averaged over each column, as the detector records light. Where the law is
// right the two profiles show their features at the same columns; a shift s (O(x) = R(x - s))
// says that the true wavelength of column x is the current law's wavelength at x - s.
//
// Columns are 0-based sample indices, wavelengths in angstroms, polynomials highest degree first.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane_util {

// One pass of a refinement: what it measured and fitted, and how far it moved the solution.
struct RefinementPass {
    std::size_t used = 0;     // lines or windows in the fit
    std::size_t dropped = 0;  // lines rejected beyond 3 sigma, or windows without a clear peak
    double rms = 0.0;         // angstroms, of the fit
    double movement = 0.0;    // columns: how far the measured positions or the law moved
};

// A dispersion refined from the solution of the reference method, or the reason it was not.
struct RefinedDispersion {
    std::vector<double> coefficients;  // highest degree first; empty when abandoned
    double rms = 0.0;                  // angstroms, of the last fit
    std::vector<RefinementPass> passes;
    double lsf_sigma = 0.0;       // columns, the line spread function found best for the reference
    bool settled = false;         // the last pass moved less than the tolerance
    double expected_error = 0.0;  // columns RMS over the profile, from noise_law_error
    std::string abandoned;        // why the refinement gave up; empty when it gave a solution
};

// A refinement that gave up for `reason`.
RefinedDispersion abandoned_refinement(std::string reason);

// The reference (increasing wavelengths, values) carried onto the columns of a law: broadened by
// a Gaussian line spread function of `lsf_sigma` columns (0: none) and averaged over a column's
// span, as the detector records it. Read at any real column, so that a shifted copy is exact and
// not an interpolation between whole columns; NaN where the light would come from outside the
// reference.
class ColumnReference {
public:
    ColumnReference(std::span<const double> reference_wavelengths, std::span<const double> reference_values,
                    std::span<const double> coefficients, std::size_t columns, double lsf_sigma);

    // The value a column centred at x (a real column) records.
    double at(double x) const;
    // The values of columns 0 .. columns - 1.
    std::vector<double> columns() const;

private:
    std::vector<double> fine_;  // SUBSAMPLES per column, broadened; NaN outside the reference
    std::size_t columns_ = 0;
};

// ColumnReference(...).columns().
std::vector<double> reference_on_columns(std::span<const double> reference_wavelengths,
                                         std::span<const double> reference_values,
                                         std::span<const double> coefficients, std::size_t columns,
                                         double lsf_sigma);

// The column of wavelength w under the law, searched over -0.5 .. columns - 0.5; nullopt when the
// law does not reach w there. The law must be monotonic over the columns.
std::optional<double> column_of_wavelength(std::span<const double> coefficients, double w,
                                           std::size_t columns);

// True when the law increases or decreases strictly over columns 0 .. columns - 1.
bool strictly_monotonic(std::span<const double> coefficients, std::size_t columns);

// RMS over columns 0 .. columns - 1 of the distance, in columns of the new law, between the
// wavelengths the two laws give to a column.
double law_change(std::span<const double> old_coefficients, std::span<const double> new_coefficients,
                  std::size_t columns);

// The noise of each column of a profile that `model` describes (the reference seen through the
// law found, NaN where unknown): the median size of what is left of the profile once the model,
// carried by a smooth continuum (kContinuumWindow, kContinuumOrder), is taken away, over
// kNoiseSpan columns, as the sigma of Gaussian noise. Zero where nothing can be told.
std::vector<double> profile_noise(std::span<const double> profile, std::span<const double> model);

// Copies of the profile with noise of its own level added, each remeasured by `remeasure` (the
// law it gives, nullopt when it gives none).
inline constexpr int kNoiseCopies = 10;
inline constexpr std::size_t kNoiseSpan = 51;  // columns
inline constexpr double kNoiseOutlier = 5.0;
using Remeasure = std::function<std::optional<std::vector<double>>(std::span<const double> profile)>;

// The error a law measured on `profile` carries from the profile's noise: the measurement
// repeated on kNoiseCopies copies with as much noise again (profile_noise, drawn from a fixed
// seed), and the RMS over the copies of their law_change from `law`, in columns, copies that
// moved kNoiseOutlier times the median change or more left out. A measurement
// that responds to noise linearly moves as far from its law as its law lies from the noiseless
// one, whatever the correlations between its lines or windows. Copies without a law count as
// missing; NaN when none gives one.
double noise_law_error(std::span<const double> profile, std::span<const double> model,
                       std::span<const double> law, const Remeasure& remeasure);

// Offset from the middle sample of the vertex of the parabola through three equally spaced values
// (-1, before), (0, middle), (1, after); 0 when they lie on a line.
double parabola_vertex(double before, double middle, double after);

}  // namespace korvane_util
