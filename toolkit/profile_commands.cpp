/*
 * Runs one-shot commands, each of which reads one or two FITS profiles, applies a single operation
 * and writes the result to path + out + extension. Most commands load through load, which rejects
 * NaN or infinite samples before any work is done. pro_gauss, pro_sample and pro_norm also accept
 * a ".fit" file through profile_file_or_fit. pro_fit, pro_fit2 and pro_fit3 all share
 * fit_continuum and differ only in how many wavelengths they take and the polynomial degree.
 * pro_div2 reads both files directly through load_spec_fits. pro_snr returns its measure and
 * writes nothing.
 */
#include "toolkit/profile_commands.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "toolkit/console.h"
#include "toolkit/dispersion.h"
#include "toolkit/file_checks.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"
#include "toolkit/number_text.h"
#include "toolkit/numeric/filters.h"
#include "toolkit/numeric/fitting.h"
#include "toolkit/numeric/interpolation.h"
#include "toolkit/numeric/savgol.h"
#include "toolkit/numeric/statistics.h"
#include "toolkit/profile_operations.h"

namespace korvane_util {

namespace {

// Polynomial order passed to savgol_filter; pro_blur rejects windows at or below it, so the
// smallest window it accepts is 4, which is then raised to 5.
constexpr int kBlurOrder = 3;

// Mode values handed to shift_spec_one as its last argument, selecting a shift in angstroms or in
// velocity.
constexpr int kShiftAngstroms = 0, kShiftVelocity = 1;
// In math_spec's combine, any flag other than 0, 1 or 2 selects the guarded ratio.
constexpr int kDivide = 3;  // math_spec flag
// pro_clean's zone must leave three samples on either side for the anchors.
constexpr std::size_t kCleanMargin = 3;
// Continuum points: means of 5 samples; a nearest sample within 3 of an end moves 2 inwards.
constexpr std::size_t kFitHalfWindow = 2;
// A nearest index below 3 moves up by 2, and one above n - 4 moves down by 2, so the five-sample
// window always lies inside the profile.
constexpr std::size_t kFitEdge = 3;
// With 7 samples, n - 1 - kFitEdge is 3, so every index lands between 2 and 4 and its window
// between 0 and 6; fewer samples would push a window past an end.
constexpr std::size_t kFitMinimumSamples = 7;

// Values and header unpacked from the pair that load_spec_fits returns, so commands can edit
// either one on its own.
struct LoadedProfile {
    std::vector<double> values;
    FitsHeader header;
};

// An input profile; one holding a NaN or infinite value stops the command.
LoadedProfile load(const std::string& file) {
    // load_spec_fits gives a (values, header) pair; the finite check runs before the caller does
    // anything with it.
    auto [values, header] = load_spec_fits(file);
    check_finite(values, file);
    return {std::move(values), std::move(header)};
}

// The continuum polynomial of `degree` through the means around `wavelengths`, over the profile.
void fit_continuum(const std::string& path, const std::string& in, std::initializer_list<double> wavelengths,
                   int degree, const std::string& out, const std::string& extension) {
    // Unlike pro_gauss, this reads only path + in + extension, with no ".fit" fallback.
    const LoadedProfile p = load(path + in + extension);
    const std::vector<double> axis = get_wavelength(p.header);
    const std::size_t n = p.values.size();
    // Checked before any window is taken, because the index shifts below assume n >= 7.
    if (n < kFitMinimumSamples)
        stop(1, "ERROR: Profile " + in + " has " + std::to_string(n) + " samples; a continuum fit needs " +
                    std::to_string(kFitMinimumSamples) + " or more.");
    std::vector<double> means;
    for (const double w : wavelengths) {
        // The range test uses the axis's first and last values, so it assumes an ascending axis.
        if (w < axis.front() || w > axis.back()) stop(1, "ERROR: Wavelength out of spectral range.");
        // Example with n = 10: nearest index 1 becomes 3 (window 1..5), index 7 becomes 5 (window
        // 3..7), and index 6 stays (window 4..8).
        std::size_t i = nearest_index(axis, w);
        if (i < kFitEdge)
            i += kFitHalfWindow;
        else if (i > n - 1 - kFitEdge)
            i -= kFitHalfWindow;
        means.push_back(
            mean(std::span<const double>(p.values).subspan(i - kFitHalfWindow, 2 * kFitHalfWindow + 1)));
    }
    // The fit's x values are the requested wavelengths, not the wavelengths of the samples whose
    // means were taken.
    const std::vector<double> x(wavelengths);
    // The polynomial is evaluated at every axis wavelength, so the output keeps n samples and the
    // input header unchanged.
    save_spec_fits(path + out + extension, polyval(polyfit(x, means, degree), axis), p.header);
}

}  // namespace

std::string profile_file_or_fit(const std::string& path, const std::string& name,
                                const std::string& extension) {
    const std::string file = path + name + extension;
    // Tries path + name + extension first; if that file is absent, it returns the ".fit" name
    // without checking whether that one exists.
    return file_exist_flag(file) ? file : path + name + ".fit";
}

void pro_shift_wave(const std::string& path, const std::string& in, double shift, const std::string& out,
                    const std::string& extension) {
    const LoadedProfile p = load(path + in + extension);
    // The header is saved as read, so the output keeps the input's wavelength axis.
    save_spec_fits(path + out + extension, shift_spec_one(p.values, p.header, shift, kShiftAngstroms),
                   p.header);
}

void pro_shift_vel(const std::string& path, const std::string& in, double shift, const std::string& out,
                   const std::string& extension) {
    const LoadedProfile p = load(path + in + extension);
    save_spec_fits(path + out + extension, shift_spec_one(p.values, p.header, shift, kShiftVelocity),
                   p.header);
}

void pro_gauss(const std::string& path, const std::string& in, double sigma, const std::string& out,
               const std::string& extension) {
    // The output is still written with `extension` even when the input came from the ".fit" file.
    LoadedProfile p = load(profile_file_or_fit(path, in, extension));
    // A sigma of zero, negative or NaN leaves the values unfiltered, so the file is just copied.
    if (sigma > 0.0) p.values = gaussian_filter1d(p.values, sigma);
    save_spec_fits(path + out + extension, p.values, p.header);
}

void pro_sample(const std::string& path, const std::string& in, double step, const std::string& out,
                const std::string& extension) {
    LoadedProfile p = load(profile_file_or_fit(path, in, extension));
    // minmax_element is used below, so the grid covers the axis's full span whichever way the axis
    // runs.
    const std::vector<double> axis = resampling_wavelength_axis(p.header, p.values.size());
    const auto [low, high] = std::minmax_element(axis.begin(), axis.end());
    // !(step > 0) also rejects a NaN step, which a plain step <= 0 test would let through.
    if (!(step > 0.0)) stop(1, "ERROR: Resampling step " + float_text(step) + " is not positive.");
    // Example: low 4000, high 4010, step 3 gives ceil(3.33) = 4 points at 4000, 4003, 4006 and
    // 4009; the high end itself is left out unless the span is a multiple of step.
    const std::size_t count = static_cast<std::size_t>(std::max(0.0, std::ceil((*high - *low) / step)));
    std::vector<double> grid(count);
    for (std::size_t k = 0; k < count; ++k) grid[k] = *low + step * static_cast<double>(k);
    print_line(float_text(*low));
    print_line(float_text(*high));
    // When the header has no CDELT1, 1.0 is printed.
    print_line(float_text(p.header.get_real("CDELT1").value_or(1.0)));
    print_line(float_text(step));
    print_line(std::to_string(axis.size()));
    print_line(std::to_string(p.values.size()));
    print_line(std::to_string(count));
    // A zero span gives count 0; the seven diagnostic lines have already been printed before the
    // command stops.
    if (count == 0) stop(1, "ERROR: Profile " + in + " has no wavelength range to resample.");
    // The axis keywords are rewritten so that the written header describes the new regular grid:
    // first point at pixel 1, spacing step, count samples.
    FitsHeader header = p.header;
    header.set("CRVAL1", grid.front());
    header.set("CDELT1", step);
    header.set("CRPIX1", 1.0);
    header.set("NAXIS1", static_cast<std::int64_t>(count));
    // The input samples are linearly interpolated from their own axis onto the grid.
    save_spec_fits(path + out + extension, interp_linear(grid, axis, p.values), header);
}

void pro_div2(const std::string& path, const std::string& in1, double count1, const std::string& in2,
              double count2, const std::string& out, const std::string& extension) {
    // The engine's ratio option divides the run's own profiles, taken as they are.
    auto [ratio, header] = load_spec_fits(path + in1 + extension);
    // Only the divisor's values are kept; the output carries in1's header.
    const std::vector<double> divisor = load_spec_fits(path + in2 + extension).first;
    // The division pairs samples by index, so the two lengths must agree; their wavelength axes
    // are not compared.
    if (ratio.size() != divisor.size())
        stop(1, "ERROR: Profiles " + in1 + " and " + in2 + " differ in size (" +
                    std::to_string(ratio.size()) + " and " + std::to_string(divisor.size()) + " samples).");
    // Example: in1 10, count1 2, in2 5, count2 4 gives (10 / 2) / (5 / 4) = 4. A divisor whose
    // magnitude is at or below kSmallestDivisor gives 1.0.
    for (std::size_t i = 0; i < ratio.size(); ++i)
        ratio[i] =
            std::abs(divisor[i]) > kSmallestDivisor ? (ratio[i] / count1) / (divisor[i] / count2) : 1.0;
    save_spec_fits(path + out + extension, ratio, header);
}

void pro_blur(const std::string& path, const std::string& in, int window, const std::string& out,
              const std::string& extension) {
    LoadedProfile p = load(path + in + extension);
    // The size limit comes from NAXIS1, or from the number of samples when the header lacks it.
    const long size = p.header.get_int("NAXIS1").value_or(static_cast<long>(p.values.size()));
    // Tested before the lower limit, so with NAXIS1 = 4 a window of 4 stops as too large.
    if (window > size - 1)
        stop(1,
             "ERROR: Coefficient parameter too large (maximal value is: " + std::to_string(size - 1) + ").");
    if (window <= kBlurOrder) stop(1, "ERROR: Coefficient parameter too small (minimal value is: 4).");
    // Example: window 4 becomes 5 and window 7 stays 7; an even window equal to size - 1 grows to
    // size.
    const std::size_t length = static_cast<std::size_t>(window % 2 == 0 ? window + 1 : window);
    save_spec_fits(path + out + extension, savgol_filter(p.values, length, kBlurOrder), p.header);
}

void pro_offset(const std::string& path, const std::string& in, double offset, const std::string& out,
                const std::string& extension) {
    LoadedProfile p = load(path + in + extension);
    // The same offset is added to every sample; the header is left unchanged.
    for (double& v : p.values) v += offset;
    save_spec_fits(path + out + extension, p.values, p.header);
}

void pro_div(const std::string& path, const std::string& in1, const std::string& in2, const std::string& out,
             const std::string& extension) {
    LoadedProfile a = load(path + in1 + extension);
    const LoadedProfile b = load(path + in2 + extension);
    // math_spec overwrites a.values and updates a.header's NAXIS1 and CRVAL1 to match the trimmed
    // run, which is why a.header is the one saved.
    const SpectrumProfile ratio = math_spec(a.values, a.header, b.values, b.header, kDivide);
    save_spec_fits(path + out + extension, ratio.values, a.header);
}

void pro_clean(const std::string& path, const std::string& in, double w1, double w2, const std::string& out,
               const std::string& extension) {
    LoadedProfile p = load(path + in + extension);
    const std::vector<double> axis = get_wavelength(p.header);
    // After the swap, w1 is the lower bound, whatever order the user typed them in.
    if (w1 > w2) std::swap(w1, w2);
    // More than six samples are needed, with w1 at or above axis[3] and w2 at or below axis[n -
    // 4]; for n = 10 the allowed span is axis[3] to axis[6].
    if (axis.size() <= 2 * kCleanMargin || w1 < axis[kCleanMargin] ||
        w2 > axis[axis.size() - 1 - kCleanMargin])
        stop(1, "ERROR: In pro_clean, wavelength out of range.");
    // clean_zone itself leaves the profile unchanged when the two nearest indices are fewer than 4
    // apart.
    clean_zone(p.values, axis, nearest_index(axis, w1), nearest_index(axis, w2));
    save_spec_fits(path + out + extension, p.values, p.header);
}

void pro_norm(const std::string& path, const std::string& in, double w1, double w2, const std::string& out,
              const std::string& extension) {
    const LoadedProfile p = load(profile_file_or_fit(path, in, extension));
    // spec_norm stops the command when the zone is empty or its mean is zero or not finite.
    save_spec_fits(path + out + extension, spec_norm(p.values, get_wavelength(p.header), w1, w2), p.header);
}

void pro_fit(const std::string& path, const std::string& in, double w1, double w2, double w3, double w4,
             const std::string& out, const std::string& extension) {
    // Four points with degree 2 give a least-squares parabola rather than an exact fit.
    fit_continuum(path, in, {w1, w2, w3, w4}, 2, out, extension);
}

void pro_fit2(const std::string& path, const std::string& in, double w1, double w2, double w3, double w4,
              double w5, const std::string& out, const std::string& extension) {
    // Five points with degree 3 give a least-squares cubic.
    fit_continuum(path, in, {w1, w2, w3, w4, w5}, 3, out, extension);
}

void pro_fit3(const std::string& path, const std::string& in, double w1, double w2, double w3, double w4,
              double w5, double w6, const std::string& out, const std::string& extension) {
    // Six points still use degree 3, so the cubic is again a least-squares fit.
    fit_continuum(path, in, {w1, w2, w3, w4, w5, w6}, 3, out, extension);
}

SignalToNoise pro_snr(const std::string& path, const std::string& in, double w1, double w2,
                      const std::string& extension) {
    const LoadedProfile p = load(path + in + extension);
    // compute_SNR returns a value-initialised result when the zone is out of range or too short,
    // and this passes it on unchanged.
    return compute_SNR(p.values, get_wavelength(p.header), w1, w2);
}

}  // namespace korvane_util
