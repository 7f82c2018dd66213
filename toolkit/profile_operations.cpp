/*
 * Holds profile operations on value and wavelength arrays that stop the command on bad input.
 * math_spec interpolates the second profile onto the first one's wavelengths, marks samples
 * outside its range with kGapMarker and keeps the first unbroken run. spec_crop, spec_binning and
 * math_spec rewrite NAXIS1 and CRVAL1 through set_axis, so callers must save the header they
 * passed in. clean_spec and clean_neon edit the values in place through clean_zone, and the Planck
 * helpers scale a profile by a normalised black body.
 */
#include "toolkit/profile_operations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "toolkit/console.h"
#include "toolkit/fits_wavelength.h"
#include "toolkit/numeric/fitting.h"
#include "toolkit/numeric/interpolation.h"
#include "toolkit/numeric/statistics.h"

namespace korvane_util {

namespace {

// Black-body constants for wavelengths in micrometres.
constexpr double kPlanckC1 = 37398.76;
// Wavelengths are converted to micrometres before these are applied; because the factors are then
// divided by their largest value, only their ratios matter.
constexpr double kPlanckC2 = 14387.69;
// Divisors at or below this magnitude give 1.0 in a profile division.

constexpr const char* kNoCommonRange = "ERROR: The two profiles have no wavelength range in common.";
// Both messages go to stop: one for a temperature that is not positive (or NaN), the other for a
// binning factor below 1.
constexpr const char* kBadTemperature = "ERROR: Planck temperature must be above 0 K.";
constexpr const char* kBadBinFactor = "ERROR: Binning factor must be at least 1.";

// snprintf truncates the message to fit 160 bytes; %g prints the bounds in short form.
std::string zone_text(const char* what, double w1, double w2) {
    char text[160];
    std::snprintf(text, sizeof text, "ERROR: %s %g - %g A holds no sample.", what, w1, w2);
    return text;
}

// Flags 0 to 2 add, subtract and multiply; every other value, 3 included, divides through
// guarded_ratio.
double combine(double a, double b, int flag) {
    switch (flag) {
        case 0:
            return a + b;
        case 1:
            return a - b;
        case 2:
            return a * b;
        default:
            return guarded_ratio(a, b);
    }
}

std::vector<double> planck_factors(std::span<const double> wavelengths, double temperature) {
    if (!(temperature > 0.0)) stop(1, kBadTemperature);
    std::vector<double> factors(wavelengths.size());
    for (std::size_t i = 0; i < wavelengths.size(); ++i) {
        // Angstroms to micrometres: 5000 A becomes 0.5 um.
        const double microns = wavelengths[i] / 10000.0;
        factors[i] = kPlanckC1 / std::pow(microns, 5) / (std::exp(kPlanckC2 / (microns * temperature)) - 1.0);
    }
    if (factors.empty()) return factors;
    // Each factor is divided by the largest, so the peak factor is 1 and the values keep their
    // overall scale.
    const double largest = *std::max_element(factors.begin(), factors.end());
    for (double& f : factors) f /= largest;
    return factors;
}

// Plain linear wavelengths of a profile, which must have as many samples as its header says.
std::vector<double> profile_wavelengths(const FitsHeader& header, std::size_t samples) {
    std::vector<double> wavelengths = get_wavelength(header);
    // get_wavelength builds the axis from the header, so a NAXIS1 that disagrees with the data
    // length stops the command.
    if (wavelengths.size() != samples) {
        char text[160];
        std::snprintf(text, sizeof text, "ERROR: A profile of %zu samples has a header with NAXIS1 = %zu.",
                      samples, wavelengths.size());
        stop(1, text);
    }
    return wavelengths;
}

// Only NAXIS1 and CRVAL1 are set; CDELT1 is left alone, which is why spec_binning sets it
// separately.
void set_axis(FitsHeader& header, std::size_t samples, double first_wavelength) {
    header.set("NAXIS1", static_cast<std::int64_t>(samples));
    header.set("CRVAL1", first_wavelength);
}

}  // namespace

// A linear scan with a strict comparison keeps the first of two equally near samples: for 4000,
// 4001, 4002 and w = 4000.5 it returns 0. An empty span gives 0.
std::size_t nearest_index(std::span<const double> wavelengths, double w) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < wavelengths.size(); ++i)
        if (std::abs(wavelengths[i] - w) < std::abs(wavelengths[best] - w)) best = i;
    return best;
}

SpectrumProfile math_spec(std::span<double> a, FitsHeader& header_a, std::span<const double> b,
                          const FitsHeader& header_b, int flag) {
    // Both lengths are checked against their headers before emptiness is tested.
    const std::vector<double> wave_a = profile_wavelengths(header_a, a.size());
    const std::vector<double> wave_b = profile_wavelengths(header_b, b.size());
    if (a.empty() || b.empty()) stop(1, kNoCommonRange);
    const std::vector<double> b_on_a = interp_linear(wave_a, wave_b, b);
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Range is judged by wave_b's first and last values, so wave_b is assumed ascending.
        const bool outside = wave_a[i] < wave_b.front() || wave_a[i] > wave_b.back();
        a[i] = outside ? kGapMarker : combine(a[i], b_on_a[i], flag);
    }
    // The run of valid samples stops before the last sample, as the profile files have always had.
    const std::size_t last = a.size() - 1;
    // Example: with 10 samples and b covering samples 2..9, first is 2 and count is 7, so samples
    // 2..8 are kept and the last index, 9, is always dropped.
    std::size_t first = 0;
    while (first < last && a[first] == kGapMarker) ++first;
    std::size_t count = 0;
    while (first + count < last && a[first + count] != kGapMarker) ++count;
    if (count == 0) stop(1, kNoCommonRange);

    // The step comes straight from header_a's CDELT1, so that keyword must be present.
    const double step = *header_a.get_real("CDELT1");
    SpectrumProfile result;
    result.values.assign(a.begin() + first, a.begin() + first + count);
    // The kept wavelengths are rebuilt from the first kept wavelength and the step, not copied
    // from wave_a.
    for (std::size_t j = 0; j < count; ++j) result.wavelengths.push_back(wave_a[first] + step * j);
    // Changes the caller's header so that NAXIS1 and CRVAL1 describe the trimmed run.
    set_axis(header_a, count, wave_a[first]);
    return result;
}

std::vector<double> spec_norm(std::span<const double> values, std::span<const double> wavelengths, double w1,
                              double w2) {
    const std::size_t i1 = nearest_index(wavelengths, w1);
    const std::size_t i2 = nearest_index(wavelengths, w2);
    // Also stops when the two bounds are swapped or resolve to the same sample.
    if (i2 <= i1) stop(1, zone_text("Normalisation zone", w1, w2));
    // Example: nearest indices 10 and 20 average the ten samples 10..19.
    const double level = mean(values.subspan(i1, i2 - i1));
    if (level == 0.0 || !std::isfinite(level)) {
        char text[160];
        std::snprintf(text, sizeof text, "ERROR: Normalisation zone %g - %g A has a mean of %g.", w1, w2,
                      level);
        stop(1, text);
    }
    std::vector<double> normalised(values.begin(), values.end());
    for (double& v : normalised) v /= level;
    return normalised;
}

std::vector<double> mult_planck(std::span<const double> values, std::span<const double> wavelengths,
                                double temperature) {
    // The output length follows wavelengths, so values must have at least that many samples.
    std::vector<double> out = planck_factors(wavelengths, temperature);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = values[i] * out[i];
    return out;
}

std::vector<double> div_planck(std::span<const double> values, std::span<const double> wavelengths,
                               double temperature) {
    std::vector<double> out = planck_factors(wavelengths, temperature);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = values[i] / out[i];
    return out;
}

SpectrumProfile spec_crop(std::span<const double> values, std::span<const double> wavelengths, double w1,
                          double w2, FitsHeader& header) {
    if (wavelengths.empty()) stop(1, zone_text("Crop zone", w1, w2));
    const auto outside = [&](double w) { return w < wavelengths.front() || w > wavelengths.back(); };
    // An out-of-range bound is clamped before the swap: w1 = 4200 on a 4000..4100 axis becomes
    // 4000, not 4100.
    if (outside(w1)) w1 = wavelengths.front();
    if (outside(w2)) w2 = wavelengths.back();
    if (w2 < w1) std::swap(w1, w2);
    const std::size_t i1 = nearest_index(wavelengths, w1);
    const std::size_t i2 = nearest_index(wavelengths, w2);
    // i2 is exclusive: on a 1 A grid from 4000, bounds 4000 and 4050 keep the 50 samples
    // 4000..4049.
    if (i2 <= i1) stop(1, zone_text("Crop zone", w1, w2));
    SpectrumProfile result{{values.begin() + i1, values.begin() + i2},
                           {wavelengths.begin() + i1, wavelengths.begin() + i2}};
    set_axis(header, i2 - i1, wavelengths[i1]);
    return result;
}

SpectrumProfile spec_binning(std::span<const double> values, std::span<const double> wavelengths, int factor,
                             FitsHeader& header) {
    if (factor < 1) stop(1, kBadBinFactor);
    const auto f = static_cast<std::size_t>(factor);
    SpectrumProfile result;
    // Example: 10 samples with factor 3 give bins at starts 0 and 3 only, since 6 + 6 is not below
    // 10, so samples 6..9 are not used.
    for (std::size_t start = 0; start + 2 * f < values.size(); start += f) {
        double value = 0.0, wavelength = 0.0;
        for (std::size_t j = start; j < start + f; ++j) {
            value += values[j];
            wavelength += wavelengths[j];
        }
        result.values.push_back(value / f);
        result.wavelengths.push_back(wavelength / f);
    }
    // At least two bins are needed because CDELT1 is derived from the first two below.
    if (result.values.size() < 2) {
        char text[160];
        std::snprintf(text, sizeof text, "ERROR: A profile of %zu samples is too short for a binning by %d.",
                      values.size(), factor);
        stop(1, text);
    }
    set_axis(header, result.values.size(), result.wavelengths[0]);
    // The new spacing is the difference between the first two bin centres.
    header.set("CDELT1", result.wavelengths[1] - result.wavelengths[0]);
    return result;
}

void clean_zone(std::span<double> values, std::span<const double> wavelengths, std::size_t l, std::size_t r) {
    // Example: l = 10 and r = 14 draws the line from sample 11 to sample 13 and replaces sample 12
    // only; with r < 14 nothing changes.
    if (r < l + 4) return;
    const double x0 = wavelengths[l + 1], y0 = values[l + 1];
    const double slope = (values[r - 1] - y0) / (wavelengths[r - 1] - x0);
    // The ends l + 1 and r - 1 keep their values and anchor the line.
    for (std::size_t i = l + 2; i + 2 <= r; ++i) values[i] = y0 + slope * (wavelengths[i] - x0);
}

std::span<double> clean_spec(std::span<double> values, std::span<const double> wavelengths,
                             std::span<const double> centres, std::span<const double> widths) {
    if (values.empty()) return values;
    // Zones are paired by index up to the shorter of the two lists; a zone reaching past either
    // end of the axis is skipped.
    for (std::size_t z = 0; z < centres.size() && z < widths.size(); ++z) {
        const double left = centres[z] - widths[z] / 2.0, right = centres[z] + widths[z] / 2.0;
        if (left < wavelengths.front() || right > wavelengths.back()) continue;
        clean_zone(values, wavelengths, nearest_index(wavelengths, left), nearest_index(wavelengths, right));
    }
    return values;
}

std::span<double> clean_neon(std::span<double> values, std::span<const double> wavelengths, double width) {
    if (values.empty()) return values;
    for (double line : kNeonLines) {
        // Only lines inside the axis are treated, each over width / 2 on either side.
        if (line < wavelengths.front() || line > wavelengths.back()) continue;
        clean_zone(values, wavelengths, nearest_index(wavelengths, line - width / 2.0),
                   nearest_index(wavelengths, line + width / 2.0));
    }
    return values;
}

Image expand_profile(std::span<const double> values, std::size_t height, double top) {
    const std::size_t columns = values.size();
    // Every pixel starts at 0, and it stays 0 when the profile is empty or its maximum is not
    // positive.
    Image image(height, columns, 0.0);
    if (columns == 0) return image;
    const double largest = *std::max_element(values.begin(), values.end());
    if (!(largest > 0.0)) return image;
    // The profile is scaled so that its largest sample reaches top.
    const double scale = top / largest;
    // A border two pixels wide on every side is left at zero.
    const auto inside = [](std::size_t i, std::size_t n) { return i >= 2 && i + 2 < n; };
    for (std::size_t row = 0; row < height; ++row) {
        if (!inside(row, height)) continue;
        for (std::size_t column = 0; column < columns; ++column)
            if (inside(column, columns)) image(row, column) = values[column] * scale;
    }
    return image;
}

SignalToNoise compute_SNR(std::span<const double> values, std::span<const double> wavelengths, double w1,
                          double w2) {
    if (w1 > w2) std::swap(w1, w2);
    // Out-of-range bounds, or an empty axis, give a value-initialised result.
    if (wavelengths.empty() || w1 < wavelengths.front() || w2 > wavelengths.back()) return {};
    // lower_bound needs ascending wavelengths; i2 is exclusive, so the zone is [w1, w2).
    const auto first_at_or_above = [&](double w) {
        return static_cast<std::size_t>(std::lower_bound(wavelengths.begin(), wavelengths.end(), w) -
                                        wavelengths.begin());
    };
    const std::size_t i1 = first_at_or_above(w1), i2 = first_at_or_above(w2);
    // At least two samples are needed for the straight-line fit.
    if (i2 < i1 + 2) return {};
    const std::span<const double> x = wavelengths.subspan(i1, i2 - i1);
    const std::span<const double> y = values.subspan(i1, i2 - i1);
    const std::vector<double> line = polyval(polyfit(x, y, 1), x);
    std::vector<double> residuals(y.size());
    for (std::size_t i = 0; i < y.size(); ++i) residuals[i] = y[i] - line[i];
    const double signal = mean(line);
    // The signal is the mean of the fitted line, and the noise is the spread of the residuals
    // around it.
    const double noise = standard_deviation(residuals);
    // A zero noise gives a ratio of 0 instead of dividing by zero.
    return {noise == 0.0 ? 0.0 : signal / noise, true, signal, noise};
}

}  // namespace korvane_util
