// The corrections of a target's stacked profile, in their fixed order: flat profile, instrumental
// response, imposed shifts, molecular transmission, Planck curve, cleaning, binning, continuum
// atmosphere, radial velocity, normalisation and crop. Every correction is applied the same way
// to each individual profile of a sequence, on its own axis.
#pragma once

#include <optional>
#include <vector>

#include "toolkit/fits_header.h"

namespace korvane {

struct RunContext;
struct RunParameters;
struct BatchState;
struct PreparedTarget;
struct ReducedTarget;
struct CalibratedTarget;

// A profile with its wavelengths and its header (NAXIS1, CRVAL1, CDELT1 kept with the axis).
struct Spectrum {
    std::vector<double> values;
    std::vector<double> wavelengths;
    korvane_util::FitsHeader header;
};

struct ProfileSet {
    Spectrum stacked;
    std::vector<Spectrum> sequence;  // empty unless seq_mode is 1 or 2
    // With error_spectrum 1, the variance of the stacked profile, carried through every
    // correction on the stacked profile's axis, and that of each individual profile on its own.
    std::optional<Spectrum> variance;
    std::vector<Spectrum> sequence_variance;  // empty, or one per individual profile
};

// Applies every asked correction to the set, and to its variance when it has one. Returns the applied radial
// velocity (km/s) when the radial-velocity correction ran.
std::optional<double> apply_corrections(const RunContext& context, const RunParameters& parameters,
                                        const BatchState& state, const PreparedTarget& target,
                                        const ReducedTarget& reduced, const CalibratedTarget& calibrated,
                                        ProfileSet& profiles);

// The spectrum divided by another profile interpolated onto its wavelengths; the samples outside
// the other's range are dropped.
Spectrum divided_by(const Spectrum& spectrum, const std::vector<double>& denominator,
                    const korvane_util::FitsHeader& denominator_header);

}  // namespace korvane
