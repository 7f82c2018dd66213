// Instrumental response: the ratio of a reference star's raw profile to its tabulated spectrum
// (a reference profile of the calibration directory), cleaned of telluric bands and strong lines,
// smoothed and normalised. compute_auto_calib also finds the dispersion polynomial by
// cross-correlating windows of the raw profile with the reference from a rough linear law.
// Wavelengths in angstroms, sample indices (columns) from 0, polynomials highest degree first.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane_util {

inline constexpr std::size_t kCorrelationWindow = 500;  // correlation window, samples
inline constexpr std::size_t kCorrelationStep = 50;     // window step, samples
inline constexpr std::size_t kContinuumWindow = 101;    // continuum smoothing window, samples
inline constexpr int kContinuumOrder = 3;
inline constexpr double kClipSigma = 3.0;
inline constexpr int kClipPasses = 2;
inline constexpr std::size_t kZoneEdge = 10;  // samples averaged on each side of an exclusion zone

// A closed wavelength interval [low, high].
struct WavelengthZone {
    double low = 0.0;
    double high = 0.0;
};

struct DispersionSolution {
    std::vector<double> coefficients;  // highest degree first
    double rms = 0.0;                  // of the final fit, angstroms
};

// A second look at the dispersion compute_auto_calib found, before its response is computed:
// given the raw profile and the reference as the search used them (smoothed as smooth_sigma
// asks), the reference's wavelengths and the solution of the correlation windows, it returns the
// solution the response is computed with, and returned.
using DispersionReview = std::function<DispersionSolution(
    std::span<const double> observed, std::span<const double> reference,
    std::span<const double> reference_wavelengths, const DispersionSolution& found)>;

// Dispersion polynomial and response from the raw profile path+observed+extension and the
// reference calibration_directory+reference+extension, starting from lambda0(x) = a_init +
// b_init x. Writes the response (path+response+extension) and "_op1", "_op2", "_op3" on the
// reference's wavelengths within the crop band. smooth_sigma: < 0 smooths the reference by
// |sigma| samples (printed), > 0 the raw profile, 0 nothing. smooth_resp: Savitzky-Golay
// window 10 x smooth_resp samples (odd), 0 none. Stops (status 1) with a message when the raw
// profile is shorter than the continuum window, when fewer valid windows than degree + 1 are
// found (as when the rough law misses the reference), or when a band holds no sample. `review`,
// when given, may replace the solution before the response is computed.
DispersionSolution compute_auto_calib(const std::string& path, const std::string& calibration_directory,
                                      const std::string& observed, const std::string& reference,
                                      const std::string& response, double a_init, double b_init,
                                      double compute_low, double compute_high, double norm_low,
                                      double norm_high, double crop_low, double crop_high, int poly_deg,
                                      const std::vector<WavelengthZone>& exclude_zones, double smooth_sigma,
                                      double smooth_resp, const std::string& extension,
                                      const DispersionReview& review = {});

// The same response for a dispersion polynomial already known; the scale is taken over the
// crop band. poly_deg is not used; smooth_sigma as compute_auto_calib reads it (the engine
// passes 0, or a negative sigma to bring the reference to the resolution a refined solution
// measured).
void compute_response2(const std::string& path, const std::string& calibration_directory,
                       const std::string& observed, const std::string& reference, const std::string& response,
                       std::span<const double> coefficient_poly, double norm_low, double norm_high,
                       double crop_low, double crop_high, int poly_deg,
                       const std::vector<WavelengthZone>& exclude_zones, double smooth_sigma,
                       double smooth_resp, const std::string& extension);

// The steps, exposed for the engine's checks and for tests.

// values / their Savitzky-Golay continuum (kContinuumWindow, kContinuumOrder); NaN where the
// continuum is not finite or below 1e-06 in size. Needs at least kContinuumWindow samples.
std::vector<double> normalize_continuum(std::span<const double> values);

// True at the wavelengths outside every zone (a bound belongs to its zone).
std::vector<bool> telluric_mask(std::span<const double> wavelengths,
                                const std::vector<WavelengthZone>& zones);

// Lag k (grid points) maximising |sum R[m + k] W[m]| over the valid points (mask, both defined),
// gaps closed and means removed, circular lags -L/2 .. L - 1 - L/2 by FFT; nullopt when fewer
// than 0.3 x the series length are valid.
std::optional<int> fft_shift_masked(std::span<const double> reference, std::span<const double> observed,
                                    const std::vector<bool>& mask);

// Correlation pairs (window centre column, wavelength found) of compute_auto_calib.
struct WindowMatch {
    double column;
    double wavelength;
};
std::vector<WindowMatch> correlate_windows(std::span<const double> normalised_observed,
                                           std::span<const double> normalised_reference,
                                           std::span<const double> reference_wavelengths, double a_init,
                                           double b_init, double compute_low, double compute_high,
                                           const std::vector<WavelengthZone>& zones);

struct ClippedFit {
    std::vector<double> coefficients;
    double rms = 0.0;
    std::vector<bool> kept;
};
// Polynomial fit with up to kClipPasses rejections of |residual| >= kClipSigma x std (divisor n)
// of the kept residuals; residuals at rounding level (an exact fit) keep every pair. Stops when fewer pairs
// than degree + 1 remain.
ClippedFit polyfit_sigma_clip(std::span<const double> x, std::span<const double> y, int degree);

// s = sum F Oi / sum Oi^2 over the reference wavelengths within [low, high], Oi the observed
// profile at those wavelengths (end values beyond its range).
double scale_to_reference(std::span<const double> observed, std::span<const double> observed_wavelengths,
                          std::span<const double> reference, std::span<const double> reference_wavelengths,
                          double low, double high);

// Savitzky-Golay window of the response smoothing: 10 x smooth_resp, plus 1 when even. Stops
// unless that is a whole number from 5 to `samples`.
std::size_t response_smoothing_window(double smooth_resp, std::size_t samples);

// Each zone's samples replaced by the straight line between the means of the defined values of
// the kZoneEdge samples on each side, zone by zone (later zones see earlier replacements). A side
// without a defined value leaves the zone undefined.
std::vector<double>& clean_exclusion_zones(std::vector<double>& ratio, std::span<const double> wavelengths,
                                           const std::vector<WavelengthZone>& zones);

}  // namespace korvane_util
