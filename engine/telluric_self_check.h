// The wavelength self-check of a processing run: the water-vapour lines around H-alpha measured on
// the final profile against their laboratory wavelengths, with the spectrum tab's measurement.
#pragma once

#include <cstddef>
#include <optional>

namespace korvane {

struct Spectrum;

struct TelluricShift {
    double shift = 0.0;  // angstroms, measured minus laboratory wavelength (positive: too red)
    std::size_t lines = 0;
};

// Measures the lines when the profile reaches the water-vapour band; empty otherwise. After a
// radial-velocity correction of `velocity` km/s the lines stand at their laboratory wavelengths
// times (1 - velocity / c); the shift is measured from there. A shift with no line measured has
// 0 lines.
std::optional<TelluricShift> measure_telluric_shift(const Spectrum& profile, std::optional<double> velocity);

// "Telluric wavelength check: shift {shift:.3f} A over {N} lines", and a warning line when the
// shift is larger than a quarter of `dispersion` (angstroms per pixel); with no line measured,
// "Telluric wavelength check: no telluric line measured".
void report_telluric_shift(const TelluricShift& check, double dispersion);

}  // namespace korvane
