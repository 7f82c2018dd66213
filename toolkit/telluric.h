// Water-vapour (telluric) lines near H-alpha: their measurement on a normalised profile, a
// synthetic absorption built from a molecular transmission model, and their removal from
// profile files. Wavelengths in angstroms; sample indices from 0.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "toolkit/profile_operations.h"
#include "toolkit/telluric_lines.h"

namespace korvane_util {

// Reference telluric lines and the windows where the model's scale is fitted.
inline constexpr double kTelluricLines[] = {kWaterVapourLines[2], kWaterVapourLines[3], kWaterVapourLines[5],
                                            kWaterVapourLines[6]};
inline constexpr double kTelluricWindows[][2] = {
    {6543.0, 6545.0}, {6547.0, 6550.0}, {6571.2, 6573.0}, {6574.0, 6576.0}};

// The molecular transmission model `name`: program_directory + "atmo_molecular/" + name + ".fits"
// (always that extension, whatever the run's). program_directory ends with the separator.
std::string molecular_model_file(const std::string& program_directory, const std::string& name);

// Molecular models are transmission profiles on a plain linear axis with a positive step. A model
// that stops short of the wavelengths asked for absorbs nothing beyond its ends (transmission 1,
// the interpolation's 0 outside); one sharing fewer than two samples with them stops, naming it.

// The model file's transmission with its depth scaled (T = 1 - (1 - T) x coefficient), smoothed
// by the Gaussian of `fwhm` angstroms (sigma = fwhm / step / 2.355 samples) and cut to the
// samples from the first at or above lambda1 to the one before the first at or above lambda2.
SpectrumProfile synth_telluric(const std::string& model_file, double coefficient, double fwhm, double lambda1,
                               double lambda2);

// synth_telluric over the wavelengths widened by 1 A on each side, minus 1, interpolated
// linearly at the wavelengths (0 outside): the absorption, negative where light is lost.
std::vector<double> synth(const std::string& model_file, std::span<const double> wavelengths,
                          double coefficient, double fwhm);

// File commands; path ends with the separator, names carry no extension.

// Divides path + input + extension by the transmission path + transmission + extension (or
// ".fit" when that file does not exist), depth-scaled by `coefficient` and smoothed by a
// Gaussian of sigma samples when sigma > 0, on the input's wavelengths (math_spec, flag 3).
// Writes the quotient with the input's header to path + output + extension and the
// transmission used, with its own header, to path + "__atmo" + extension. Stops (check_finite)
// when either file holds a NaN or infinite value.
void pro_telluric(const std::string& path, const std::string& transmission, double coefficient, double sigma,
                  const std::string& input, const std::string& output, const std::string& extension);

// Measures the reference lines of path + input + extension (check_atm) and prints their mean
// offset, width and the resolving power; fits the model's depth scale in the four windows at
// that width and prints it; writes the model transmission at that scale with the input's header
// to path + "@atmo" + extension and the input divided by it to path + output + extension (1.0
// where the transmission is within kSmallestDivisor of zero, as the profile arithmetic does).
// Stops, naming the file, when a window holds fewer than two samples of the profile, or lies
// beyond the model or where the model shows no absorption (no scale can be fitted there), and
// when the input or the model holds a NaN or infinite value (check_finite).
void pro_telluric2(const std::string& path, const std::string& model_file, const std::string& input,
                   const std::string& output, const std::string& extension);

}  // namespace korvane_util
