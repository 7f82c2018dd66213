// The uncertainty spectrum of a processing run (error_spectrum 1): the variance of the pixels of
// each preprocessed image from the camera and the masters' frame counts, carried through the sky
// subtraction and the extraction, the resampling onto the wavelength grid, the stacking, every
// later correction of the profile, and written as the one-sigma file <profile name>_err beside
// the profile, with the profile's header and what the file holds.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/target.h"
#include "toolkit/uncertainty.h"

namespace korvane {

struct Spectrum;
struct TelluricShift;

// Before the sky subtraction: the variance of every pixel of every image of the target's stack.
std::vector<korvane_util::FrameVariance> pixel_variances(const TargetContext& t,
                                                         const korvane_util::ImageStack& stack);

// After the median sky subtraction (or none): the variance of the raw profile that the run's
// extraction draws from each sky-subtracted image, stored in `reduced`.
void store_raw_variance(const TargetContext& t, const std::vector<korvane_util::FrameVariance>& pixels,
                        const korvane_util::ImageStack& sky_subtracted, std::span<const double> rows,
                        ReducedTarget& reduced);

// The variance of the stacked profile on the calibrated grid: each image's raw variance resampled
// as its profile was, the images' own parts added, the masters' parts added coherently.
std::vector<double> stacked_variance(const ReducedTarget& reduced, const CalibratedTarget& calibrated);

// The variance of each image's profile on the calibrated grid, the individual profiles of a sequence.
std::vector<std::vector<double>> individual_variances(const ReducedTarget& reduced,
                                                      const CalibratedTarget& calibrated);

// Writes the one-sigma file of `variance` (on the final profile's axis) as `file` with the final
// header `profile_header` and the keys that say what it holds; the telluric figures when lines
// were measured.
void write_error_spectrum(const std::string& file, const Spectrum& variance,
                          const korvane_util::FitsHeader& profile_header, const TargetContext& t,
                          const std::optional<TelluricShift>& telluric);

}  // namespace korvane
