/*
 * Computes an instrumental response from a raw profile and a tabulated reference. It can also
 * first find the pixel-to-wavelength polynomial. compute_auto_calib loads both profiles, scales
 * the raw one by its mean over the compute band under the rough linear law, and divides both by
 * their Savitzky-Golay continua. It then correlates 500-sample windows against the reference and
 * fits the resulting (column, wavelength) pairs with sigma clipping. An optional review may
 * replace that fit. compute_auto_calib and compute_response2 both turn a dispersion polynomial
 * into a scale and call write_response, which builds, cleans, smooths, normalises and writes the
 * ratio. Every FFTW plan is made and destroyed under one shared mutex.
 */
#include "toolkit/response.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <mutex>

#include "toolkit/console.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"
#include "toolkit/number_text.h"
#include "toolkit/numeric/filters.h"
#include "toolkit/numeric/fitting.h"
#include "toolkit/numeric/interpolation.h"
#include "toolkit/numeric/savgol.h"
#include "toolkit/numeric/statistics.h"

namespace korvane_util {

namespace {

// Marks samples without a value; every later step tests for it with std::isfinite.
constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();
// Continuum magnitudes below this give an undefined normalised sample instead of a huge quotient.
constexpr double kSmallestContinuum = 1e-06;
// Share of a window's points that must survive masking before a lag is reported.
constexpr double kValidFraction = 0.3;
constexpr double kExactFit = 1e-12;  // residual spread, relative to the values, taken as 0

// FFTW's planner is not re-entrant; plans are made and destroyed under this lock, executed freely.
std::mutex& fftw_planner_mutex() {
    // A function-local static is initialised once, thread-safely, and is shared by every caller in
    // the process.
    static std::mutex mutex;
    return mutex;
}

// Closed interval, so a sample exactly on low or high counts as inside.
bool inside(double w, double low, double high) { return w >= low && w <= high; }

// The first and one-past-last indices of the increasing wavelengths within [low, high].
std::pair<std::size_t, std::size_t> band_range(std::span<const double> wavelengths, double low, double high) {
    // Binary searches need increasing wavelengths. For {4000, 4001, 4002, 4003} with low 4000.5
    // and high 4002, first is 1 and last is 3, giving two samples. An empty band gives first ==
    // last.
    const auto first = std::lower_bound(wavelengths.begin(), wavelengths.end(), low);
    const auto last = std::upper_bound(first, wavelengths.end(), high);
    return {static_cast<std::size_t>(first - wavelengths.begin()),
            static_cast<std::size_t>(last - wavelengths.begin())};
}

// Formats a band for error messages only.
std::string band_text(double low, double high) {
    return "[" + shortest_text(low) + ", " + shortest_text(high) + "]";
}

// Linear interpolation with the end values continued beyond x's range.
std::vector<double> interp_clamped(std::span<const double> at, std::span<const double> x,
                                   std::span<const double> y) {
    // Positions outside x's first and last values take the end values. With x from 4000 to 5000, a
    // request at 3900 gets y at 4000. x must be non-empty.
    std::vector<double> clamped(at.begin(), at.end());
    for (double& w : clamped) w = std::clamp(w, x.front(), x.back());
    return interp_linear(clamped, x, y);
}

// Linear interpolation, undefined outside x's range.
std::vector<double> interp_defined(std::span<const double> at, std::span<const double> x,
                                   std::span<const double> y) {
    // Out-of-range positions become NaN, so fft_shift_masked later drops them rather than
    // correlating continued end values.
    std::vector<double> out = interp_linear(at, x, y);
    for (std::size_t i = 0; i < at.size(); ++i)
        if (at[i] < x.front() || at[i] > x.back()) out[i] = kUndefined;
    return out;
}

// Column x maps to a + b x. With a = 4000 and b = 2, column 10 is 4020.
std::vector<double> linear_law(double a, double b, std::size_t n) {
    std::vector<double> out(n);
    for (std::size_t x = 0; x < n; ++x) out[x] = a + b * static_cast<double>(x);
    return out;
}

// values and wavelengths are parallel arrays. Only samples whose wavelength lies in [low, high]
// enter the mean.
double band_mean(std::span<const double> values, std::span<const double> wavelengths, double low, double high,
                 const char* band) {
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (inside(wavelengths[i], low, high)) sum += values[i], ++count;
    if (count == 0)
        stop(1, std::string("ERROR: The ") + band + " band " + band_text(low, high) +
                    " holds no sample of the profile.");
    return sum / static_cast<double>(count);
}

// Undefined values replaced by linear interpolation in wavelength between the nearest defined
// ones, the end values continued beyond the first and last.
void fill_undefined(std::vector<double>& values, std::span<const double> wavelengths) {
    // Collects the defined samples as the interpolation table.
    std::vector<double> x, y;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (std::isfinite(values[i])) x.push_back(wavelengths[i]), y.push_back(values[i]);
    // An all-undefined ratio leaves nothing to interpolate from.
    if (x.empty())
        stop(1, "ERROR: No response value can be computed: the profile and the reference do not overlap.");
    // With 1.0 at 4000 and 2.0 at 4010, an undefined sample at 4005 becomes 1.5, and one at 3990
    // becomes 1.0. Defined samples are never changed.
    const std::vector<double> filled = interp_clamped(wavelengths, x, y);
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!std::isfinite(values[i])) values[i] = filled[i];
}

// observed is in column order; reference and reference_wavelengths are parallel arrays of the same
// length.
struct Inputs {
    std::vector<double> observed;
    std::vector<double> reference;
    std::vector<double> reference_wavelengths;
};

// Loads the raw profile and the reference, smoothed as smooth_sigma asks (both functions start so).
Inputs load_inputs(const std::string& path, const std::string& calibration_directory,
                   const std::string& observed, const std::string& reference, const std::string& extension,
                   double smooth_sigma) {
    Inputs in;
    // The raw profile's header is dropped; its wavelengths come only from the dispersion
    // polynomial.
    in.observed = load_spec_fits(path + observed + extension).first;
    auto [reference_values, reference_header] = load_spec_fits(calibration_directory + reference + extension);
    in.reference = std::move(reference_values);
    // The reference's own header gives its wavelength for each sample.
    in.reference_wavelengths = wavelength_axis(reference_header, in.reference.size());
    // The sign selects which input is smoothed, and only one of them ever is. A negative sigma
    // also prints its width.
    if (smooth_sigma < 0.0) {
        print_line(float_text(-smooth_sigma));
        in.reference = gaussian_filter1d(in.reference, -smooth_sigma);
    } else if (smooth_sigma > 0.0) {
        in.observed = gaussian_filter1d(in.observed, smooth_sigma);
    }
    return in;
}

// The response from the scale s and the dispersion lambda(x): the raw profile moved onto the
// reference's wavelengths and scaled, divided by the reference, cleaned of the exclusion zones,
// smoothed, normalised and written on the crop band with its three intermediate profiles.
void write_response(const std::string& path, const std::string& response, const std::string& extension,
                    const Inputs& in, std::span<const double> dispersion, double scale, double norm_low,
                    double norm_high, double crop_low, double crop_high,
                    const std::vector<WavelengthZone>& exclude_zones, double smooth_resp) {
    // Every output lies on the reference's wavelength grid.
    const std::span<const double> wf = in.reference_wavelengths;
    // The dispersion gives the raw profile's wavelength per column and is used as the x axis.
    // Clamping takes its first and last values as the range ends, so it is expected to increase
    // with column.
    std::vector<double> scaled = interp_clamped(wf, dispersion, in.observed);
    for (double& v : scaled) v *= scale;
    // Undefined where either input is not finite or the reference is not positive, so no division
    // by zero or by a negative value occurs.
    std::vector<double> ratio(wf.size(), kUndefined);
    for (std::size_t i = 0; i < wf.size(); ++i)
        if (std::isfinite(scaled[i]) && std::isfinite(in.reference[i]) && in.reference[i] > 0.0)
            ratio[i] = scaled[i] / in.reference[i];
    // Zones are cleaned before gaps are filled. A zone left undefined for lack of neighbours is
    // then closed by fill_undefined.
    clean_exclusion_zones(ratio, wf, exclude_zones);
    fill_undefined(ratio, wf);
    // Snapshot written as "_op3": cleaned and filled, but not yet smoothed or normalised.
    const std::vector<double> cleaned = ratio;
    // Cubic Savitzky-Golay smoothing; response_smoothing_window stops on a window that is not odd
    // and in range.
    if (smooth_resp != 0.0)
        ratio = savgol_filter(ratio, response_smoothing_window(smooth_resp, ratio.size()), 3);
    // The normalising level is taken after smoothing, so the normalisation band of the written
    // response averages to 1.
    const double level = band_mean(ratio, wf, norm_low, norm_high, "normalisation");
    for (double& v : ratio) v /= level;
    // The crop band must hold at least two reference samples.
    const auto [first, last] = band_range(wf, crop_low, crop_high);
    if (last - first < 2)
        stop(1, "ERROR: The crop band " + band_text(crop_low, crop_high) +
                    " holds fewer than two samples of the reference.");
    // Init-captures copy the structured bindings, which a plain capture cannot name before C++20.
    const auto crop = [first = first, last = last](std::span<const double> v) {
        return v.subspan(first, last - first);
    };
    // The response and the three intermediate profiles share the same cropped wavelengths. The
    // "_op" names are not prefixed by response.
    save_response_fits(path, response + extension, crop(wf), crop(ratio));
    save_response_fits(path, "_op1" + extension, crop(wf), crop(scaled));
    save_response_fits(path, "_op2" + extension, crop(wf), crop(in.reference));
    save_response_fits(path, "_op3" + extension, crop(wf), crop(cleaned));
}

}  // namespace

// A value of 200 over a continuum of 100 gives 2.0. A continuum of 5e-7 gives NaN.
std::vector<double> normalize_continuum(std::span<const double> values) {
    const std::vector<double> continuum = savgol_filter(values, kContinuumWindow, kContinuumOrder);
    std::vector<double> out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        out[i] = std::isfinite(continuum[i]) && std::abs(continuum[i]) >= kSmallestContinuum
                     ? values[i] / continuum[i]
                     : kUndefined;
    return out;
}

std::vector<bool> telluric_mask(std::span<const double> wavelengths,
                                const std::vector<WavelengthZone>& zones) {
    // Each sample starts unmasked; any zone containing it clears it, so overlapping zones are
    // harmless.
    std::vector<bool> mask(wavelengths.size(), true);
    for (std::size_t i = 0; i < wavelengths.size(); ++i)
        for (const WavelengthZone& zone : zones)
            if (inside(wavelengths[i], zone.low, zone.high)) mask[i] = false;
    return mask;
}

std::optional<int> fft_shift_masked(std::span<const double> reference, std::span<const double> observed,
                                    const std::vector<bool>& mask) {
    // Gaps are closed by compacting the valid pairs, so lags count valid points rather than
    // original indices. mask and observed must be at least as long as reference.
    std::vector<double> r, w;
    for (std::size_t i = 0; i < reference.size(); ++i)
        if (mask[i] && std::isfinite(reference[i]) && std::isfinite(observed[i]))
            r.push_back(reference[i]), w.push_back(observed[i]);
    // For a 500-point window, 150 valid points are needed; 149 give nullopt.
    if (static_cast<double>(r.size()) < kValidFraction * static_cast<double>(reference.size()))
        return std::nullopt;
    // Removing the means keeps a constant offset from dominating the correlation peak.
    const double mean_r = mean(r), mean_w = mean(w);
    for (double& v : r) v -= mean_r;
    for (double& v : w) v -= mean_w;
    const int n = static_cast<int>(r.size());
    // A real-to-complex transform of n points yields n / 2 + 1 bins; 500 points give 251.
    const int bins = n / 2 + 1;
    std::vector<std::complex<double>> fr(bins), fw(bins);
    std::vector<double> correlation(n);
    fftw_plan forward_r, forward_w, backward;
    {
        std::lock_guard<std::mutex> lock(fftw_planner_mutex());
        // std::complex<double> arrays are layout-compatible with fftw_complex. FFTW_ESTIMATE plans
        // without overwriting the arrays.
        forward_r =
            fftw_plan_dft_r2c_1d(n, r.data(), reinterpret_cast<fftw_complex*>(fr.data()), FFTW_ESTIMATE);
        forward_w =
            fftw_plan_dft_r2c_1d(n, w.data(), reinterpret_cast<fftw_complex*>(fw.data()), FFTW_ESTIMATE);
        backward = fftw_plan_dft_c2r_1d(n, reinterpret_cast<fftw_complex*>(fr.data()), correlation.data(),
                                        FFTW_ESTIMATE);
    }
    fftw_execute(forward_r);
    fftw_execute(forward_w);
    // Multiplying R by conj(W) and transforming back gives n times the circular correlation sum
    // R[m + k] W[m]. The factor n does not move the peak. The backward transform may overwrite fr,
    // which is not read again.
    for (int k = 0; k < bins; ++k) fr[k] *= std::conj(fw[k]);
    fftw_execute(backward);
    {
        std::lock_guard<std::mutex> lock(fftw_planner_mutex());
        fftw_destroy_plan(forward_r);
        fftw_destroy_plan(forward_w);
        fftw_destroy_plan(backward);
    }
    // Lag 0 sits at index n / 2 of the rotated correlation; the first largest magnitude wins.
    int best_lag = -n / 2;
    double best = -1.0;
    for (int j = 0; j < n; ++j) {
        const int lag = j - n / 2;
        const double magnitude = std::abs(correlation[((lag % n) + n) % n]);
        if (magnitude > best) best = magnitude, best_lag = lag;
    }
    // A positive lag means the observed feature at grid point m matches the reference at grid
    // point m + lag.
    return best_lag;
}

std::vector<WindowMatch> correlate_windows(std::span<const double> normalised_observed,
                                           std::span<const double> normalised_reference,
                                           std::span<const double> reference_wavelengths, double a_init,
                                           double b_init, double compute_low, double compute_high,
                                           const std::vector<WavelengthZone>& zones) {
    // Restricts the reference to the compute band, so windows cannot match outside it.
    const auto [first, last] = band_range(reference_wavelengths, compute_low, compute_high);
    const auto band_wavelengths = reference_wavelengths.subspan(first, last - first);
    const auto band_values = normalised_reference.subspan(first, last - first);
    // Rough wavelength of each raw column under the linear law.
    const std::vector<double> law = linear_law(a_init, b_init, normalised_observed.size());
    std::vector<WindowMatch> matches;
    // A window starts every 50 columns while a full 500-sample window fits strictly. A 1000-sample
    // profile gives starts 0 to 450, ten windows.
    for (std::size_t x0 = 0; x0 + kCorrelationWindow < normalised_observed.size(); x0 += kCorrelationStep) {
        const double centre = law[x0 + kCorrelationWindow / 2];
        // Windows whose centre falls outside the compute band are skipped. If the band holds fewer
        // than two reference samples, every window is skipped.
        if (!inside(centre, compute_low, compute_high) || band_wavelengths.size() < 2) continue;
        std::vector<double> grid(kCorrelationWindow);
        // The grid spans the window's law wavelengths evenly; since the law is linear, it matches
        // them up to rounding.
        const double start = law[x0],
                     grid_step = (law[x0 + kCorrelationWindow - 1] - law[x0]) / (kCorrelationWindow - 1);
        for (std::size_t m = 0; m < kCorrelationWindow; ++m)
            grid[m] = start + grid_step * static_cast<double>(m);
        // Setting the last point exactly keeps it inside the observed window's interpolation
        // range, so rounding cannot turn it undefined.
        grid.back() = law[x0 + kCorrelationWindow - 1];
        // Both series are sampled on the same grid. Reference points outside the compute band
        // become undefined and are masked out.
        const std::vector<double> r = interp_defined(grid, band_wavelengths, band_values);
        const std::vector<double> w = interp_defined(grid, std::span(law).subspan(x0, kCorrelationWindow),
                                                     normalised_observed.subspan(x0, kCorrelationWindow));
        const std::optional<int> lag = fft_shift_masked(r, w, telluric_mask(grid, zones));
        if (lag)
            matches.push_back({static_cast<double>(x0 + kCorrelationWindow / 2), centre + *lag * grid_step});
    }
    return matches;
}

ClippedFit polyfit_sigma_clip(std::span<const double> x, std::span<const double> y, int degree) {
    const std::size_t needed = static_cast<std::size_t>(degree) + 1;
    std::vector<bool> kept(x.size(), true);
    double scale = 1.0;
    // The largest |y| sets the scale of the exact-fit test and is never below 1. For wavelengths
    // near 5000, spreads below 5e-9 count as exact.
    for (double v : y) scale = std::max(scale, std::abs(v));
    auto fit_kept = [&](const std::vector<bool>& set) {
        std::vector<double> xs, ys;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (set[i]) xs.push_back(x[i]), ys.push_back(y[i]);
        if (xs.size() < needed)
            stop(1, "ERROR: " + std::to_string(xs.size()) +
                        " valid correlation windows are too few for a dispersion polynomial of degree " +
                        std::to_string(degree) + ".");
        return polyfit(xs, ys, degree);
    };
    auto residuals = [&](const std::vector<double>& p) {
        std::vector<double> r(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) r[i] = y[i] - polyval(p, x[i]);
        return r;
    };
    // Each pass refits the kept pairs and measures the spread of their residuals. It then re-tests
    // every pair against 3 sigma, so a pair rejected earlier can return. Passes stop early once
    // the kept set stops changing.
    for (int pass = 0; pass < kClipPasses; ++pass) {
        const std::vector<double> r = residuals(fit_kept(kept));
        std::vector<double> kept_r;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (kept[i]) kept_r.push_back(r[i]);
        const double sigma = standard_deviation(kept_r);
        if (sigma <= kExactFit * scale) break;  // an exact fit keeps every pair
        std::vector<bool> next(x.size());
        // Strict comparison, so a residual of exactly 3 sigma is rejected.
        for (std::size_t i = 0; i < x.size(); ++i) next[i] = std::abs(r[i]) < kClipSigma * sigma;
        if (next == kept) break;
        kept = std::move(next);
    }
    // Final refit on the last kept set. If the loop ended on an unchanged set, this repeats the
    // last pass's fit.
    ClippedFit fit{fit_kept(kept), 0.0, kept};
    const std::vector<double> r = residuals(fit.coefficients);
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (kept[i]) sum += r[i] * r[i], ++count;
    // RMS over kept pairs only. fit_kept guarantees at least degree + 1 of them, so count is not
    // zero for a non-negative degree.
    fit.rms = std::sqrt(sum / static_cast<double>(count));
    return fit;
}

double scale_to_reference(std::span<const double> observed, std::span<const double> observed_wavelengths,
                          std::span<const double> reference, std::span<const double> reference_wavelengths,
                          double low, double high) {
    // The band is taken on the reference's wavelengths, which must hold at least one sample.
    const auto [first, last] = band_range(reference_wavelengths, low, high);
    if (first == last)
        stop(1, "ERROR: The band " + band_text(low, high) + " holds no sample of the reference.");
    const auto band = reference_wavelengths.subspan(first, last - first);
    // Observed values are resampled at the band's reference wavelengths.
    const std::vector<double> oi = interp_clamped(band, observed_wavelengths, observed);
    double cross = 0.0, square = 0.0;
    for (std::size_t i = 0; i < band.size(); ++i)
        cross += reference[first + i] * oi[i], square += oi[i] * oi[i];
    // This least-squares scale minimises sum (F - s Oi)^2. For F = {2, 4} and Oi = {1, 2}, s = 10
    // / 5 = 2.
    return cross / square;
}

std::size_t response_smoothing_window(double smooth_resp, std::size_t samples) {
    // 0.4 gives length 4, rounded up to window 5. 0.6 gives 6, then 7. 0.55 gives 5.5, which is
    // not whole and stops. 0.3 gives window 3, which is too small and stops.
    const double length = 10.0 * smooth_resp;
    const double whole = std::round(length);
    std::size_t window = static_cast<std::size_t>(whole);
    if (window % 2 == 0) ++window;
    if (std::abs(length - whole) > 1e-9 || whole <= 0.0 || window <= 3 || window > samples)
        stop(1, "ERROR: Response smoothing " + shortest_text(smooth_resp) +
                    " does not give a whole Savitzky-Golay window of 5 to " + std::to_string(samples) +
                    " samples.");
    return window;
}

std::vector<double>& clean_exclusion_zones(std::vector<double>& ratio, std::span<const double> wavelengths,
                                           const std::vector<WavelengthZone>& zones) {
    // Mean of the finite samples in [from, to), or NaN when none is finite.
    auto defined_mean = [&](std::size_t from, std::size_t to) {
        double sum = 0.0;
        std::size_t count = 0;
        for (std::size_t i = from; i < to; ++i)
            if (std::isfinite(ratio[i])) sum += ratio[i], ++count;
        return count ? sum / static_cast<double>(count) : kUndefined;
    };
    // Zones are processed in order, each on the array as earlier zones left it.
    for (const WavelengthZone& zone : zones) {
        const auto [i0, end] = band_range(wavelengths, zone.low, zone.high);
        if (i0 == end) continue;
        const std::size_t i1 = end - 1;
        // Up to kZoneEdge samples on each side; fewer at either end of the array.
        const double y0 = defined_mean(i0 >= kZoneEdge ? i0 - kZoneEdge : 0, i0);
        const double y1 = defined_mean(i1 + 1, std::min(ratio.size(), i1 + 1 + kZoneEdge));
        const std::size_t n = i1 - i0 + 1;
        // Straight line from the left mean to the right mean. For n = 3, y0 = 1 and y1 = 2, the
        // values are 1, 1.5 and 2. A one-sample zone takes y0.
        for (std::size_t k = 0; k < n; ++k)
            ratio[i0 + k] =
                n == 1 ? y0 : y0 + (y1 - y0) * static_cast<double>(k) / static_cast<double>(n - 1);
    }
    return ratio;
}

DispersionSolution compute_auto_calib(const std::string& path, const std::string& calibration_directory,
                                      const std::string& observed, const std::string& reference,
                                      const std::string& response, double a_init, double b_init,
                                      double compute_low, double compute_high, double norm_low,
                                      double norm_high, double crop_low, double crop_high, int poly_deg,
                                      const std::vector<WavelengthZone>& exclude_zones, double smooth_sigma,
                                      double smooth_resp, const std::string& extension,
                                      const DispersionReview& review) {
    const Inputs in = load_inputs(path, calibration_directory, observed, reference, extension, smooth_sigma);
    // normalize_continuum needs at least kContinuumWindow samples of the raw profile.
    if (in.observed.size() < kContinuumWindow)
        stop(1, "ERROR: Profile " + path + observed + extension + " has " +
                    std::to_string(in.observed.size()) + " samples, fewer than the continuum window of " +
                    std::to_string(kContinuumWindow) + ".");
    const std::vector<double> law = linear_law(a_init, b_init, in.observed.size());
    // The compute band is located on the rough law, because no dispersion is known yet.
    const double level = band_mean(in.observed, law, compute_low, compute_high, "compute");
    // The scaled copy only feeds the search; the response is built from the loaded profile.
    std::vector<double> scaled_observed = in.observed;
    for (double& v : scaled_observed) v /= level;
    const std::vector<WindowMatch> matches =
        correlate_windows(normalize_continuum(scaled_observed), normalize_continuum(in.reference),
                          in.reference_wavelengths, a_init, b_init, compute_low, compute_high, exclude_zones);
    std::vector<double> columns, wavelengths;
    for (const WindowMatch& m : matches) columns.push_back(m.column), wavelengths.push_back(m.wavelength);
    const ClippedFit fit = polyfit_sigma_clip(columns, wavelengths, poly_deg);
    DispersionSolution solution{fit.coefficients, fit.rms};
    // The review sees the inputs as loaded and smoothed. Its result is used for the response and
    // returned.
    if (review) solution = review(in.observed, in.reference, in.reference_wavelengths, solution);
    std::vector<double> pixels(in.observed.size());
    for (std::size_t x = 0; x < pixels.size(); ++x) pixels[x] = static_cast<double>(x);
    const std::vector<double> dispersion = polyval(solution.coefficients, pixels);
    // compute_auto_calib takes the scale over the compute band; compute_response2 takes it over
    // the crop band.
    const double scale = scale_to_reference(in.observed, dispersion, in.reference, in.reference_wavelengths,
                                            compute_low, compute_high);
    write_response(path, response, extension, in, dispersion, scale, norm_low, norm_high, crop_low, crop_high,
                   exclude_zones, smooth_resp);
    return solution;
}

void compute_response2(const std::string& path, const std::string& calibration_directory,
                       const std::string& observed, const std::string& reference, const std::string& response,
                       std::span<const double> coefficient_poly, double norm_low, double norm_high,
                       double crop_low, double crop_high, int /*poly_deg*/,
                       const std::vector<WavelengthZone>& exclude_zones, double smooth_sigma,
                       double smooth_resp, const std::string& extension) {
    const Inputs in = load_inputs(path, calibration_directory, observed, reference, extension, smooth_sigma);
    std::vector<double> pixels(in.observed.size());
    for (std::size_t x = 0; x < pixels.size(); ++x) pixels[x] = static_cast<double>(x);
    const std::vector<double> dispersion = polyval(coefficient_poly, pixels);
    // The scale uses the crop band, the same band write_response keeps.
    const double scale = scale_to_reference(in.observed, dispersion, in.reference, in.reference_wavelengths,
                                            crop_low, crop_high);
    write_response(path, response, extension, in, dispersion, scale, norm_low, norm_high, crop_low, crop_high,
                   exclude_zones, smooth_resp);
}

}  // namespace korvane_util
