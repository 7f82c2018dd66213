#include "engine/telluric_self_check.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/formats.h"
#include "engine/profile_corrections.h"
#include "toolkit/console.h"
#include "toolkit/dispersion.h"
#include "toolkit/numeric/statistics.h"
#include "toolkit/spectrum_checks.h"
#include "toolkit/telluric_lines.h"

namespace korvane {

namespace {
// The band searched for a continuum level: the lines and 5 A beyond each end.
constexpr double kBandMargin = 5.0;
// A measured line counts when its depth is this many times the samples' noise.
constexpr double kSignificantDepth = 5.0;

// Samples this far apart share no noise: the resampling onto the grid (two or three samples per
// detector column) interpolates between neighbouring columns, and neighbours' differences would
// show only part of the noise.
constexpr std::size_t kIndependentGap = 4;

// The noise of one sample over [first, last], from the differences of samples kIndependentGap
// apart (which a smooth continuum leaves alone): their median absolute value over 0.6745, over
// sqrt 2.
double sample_noise(const std::vector<double>& values, const std::vector<double>& w, double first,
                    double last) {
    std::vector<double> differences;
    for (std::size_t i = kIndependentGap; i < values.size(); ++i)
        if (w[i - kIndependentGap] >= first && w[i] <= last)
            differences.push_back(std::abs(values[i] - values[i - kIndependentGap]));
    if (differences.empty()) return 0.0;
    return korvane_util::median(differences) / 0.6745 / std::sqrt(2.0);
}
}  // namespace

std::optional<TelluricShift> measure_telluric_shift(const Spectrum& profile, std::optional<double> velocity) {
    const std::vector<double>& w = profile.wavelengths;
    const double first_line = korvane_util::kWaterVapourLines.front();
    const double last_line = korvane_util::kWaterVapourLines.back();
    if (w.size() < 2 || w.back() < first_line || w.front() > last_line) return std::nullopt;

    // The measurement fits depths below a continuum of 1: the profile is scaled by its median over
    // the band, and each line's window takes out the local slope.
    std::vector<double> band;
    for (std::size_t i = 0; i < w.size(); ++i)
        if (w[i] >= first_line - kBandMargin && w[i] <= last_line + kBandMargin)
            band.push_back(profile.values[i]);
    const double level = band.empty() ? 0.0 : korvane_util::median(band);
    if (!(level > 0.0)) return TelluricShift{};
    std::vector<double> normalised(profile.values.size());
    for (std::size_t i = 0; i < normalised.size(); ++i) normalised[i] = profile.values[i] / level;

    // A line counts when its fitted depth stands well above the noise: on a night without water
    // vapour the fits find dips of noise, which must not pass for a wavelength error.
    const double noise = sample_noise(normalised, w, first_line - kBandMargin, last_line + kBandMargin);
    const double scale = 1.0 - velocity.value_or(0.0) / korvane_util::kSpeedOfLight;
    // The windows are centred on the expected lines; a second pass centres them on the lines as
    // the first found them, since a line off its window's centre pulls the window's baseline.
    std::optional<TelluricShift> found;
    for (int pass = 0; pass < 2; ++pass) {
        const double moved = found ? found->shift : 0.0;
        std::vector<double> expected;
        for (double line : korvane_util::kWaterVapourLines) expected.push_back(line * scale + moved);
        const korvane_util::spectrum_checks::LineCheck check =
            korvane_util::spectrum_checks::measure_liste_raies(w, normalised, w[1] - w[0], expected);
        double deviation = 0.0;
        std::size_t lines = 0;
        for (const korvane_util::spectrum_checks::LineMeasure& line : check.lines) {
            if (!(line.depth > kSignificantDepth * noise)) continue;
            deviation += line.deviation;
            ++lines;
        }
        if (lines == 0) return found.value_or(TelluricShift{});
        found = TelluricShift{moved - deviation / static_cast<double>(lines), lines};
    }
    return found;
}

void report_telluric_shift(const TelluricShift& check, double dispersion) {
    if (check.lines == 0) {
        korvane_util::print_line("Telluric wavelength check: no telluric line measured");
        return;
    }
    korvane_util::print_line("Telluric wavelength check: shift " + fixed(check.shift, 3) + " A over " +
                             std::to_string(check.lines) + " lines");
    if (std::abs(check.shift) > dispersion / 4.0)
        korvane_util::print_line(
            "WARNING: the telluric lines are shifted by more than a quarter of the dispersion (" +
            fixed(dispersion / 4.0, 3) + " A): check the wavelength calibration.");
}

}  // namespace korvane
