/*
 * Applies the requested corrections, in a fixed order, to a target's stacked profile and to each
 * individual profile, and carries any variances along with them. Step bundles the target context
 * with the reduced and calibrated results and the profile set, and each helper works through it.
 * Step::for_each pushes a correction through every profile. When a profile has a variance, the
 * correction is treated as a map of the values and the variance is propagated through that map.
 * Step::for_each_scaling scales each variance by the square of its profile's per-sample factor
 * instead. apply_corrections calls the helpers one after another, each gated by its parameter, so
 * later steps work on the axis that earlier ones left.
 */
#include "engine/profile_corrections.h"

#include <functional>
#include <string>

#include "engine/check_files.h"
#include "engine/formats.h"
#include "engine/observation_file.h"
#include "engine/output_files.h"
#include "engine/parameters.h"
#include "engine/run_context.h"
#include "engine/target.h"
#include "engine/target_preparation.h"
#include "toolkit/atmosphere.h"
#include "toolkit/console.h"
#include "toolkit/dispersion.h"
#include "toolkit/file_checks.h"
#include "toolkit/fits_files.h"
#include "toolkit/profile_operations.h"
#include "toolkit/radial_velocity.h"
#include "toolkit/stack_filters.h"
#include "toolkit/uncertainty.h"

namespace korvane {

using korvane_util::FitsHeader;
using korvane_util::is_none;
using korvane_util::print_line;
using korvane_util::stop;

namespace {

// An output of the linear corrections depends on at most three consecutive samples (a shift by
// linear interpolation of a resampled grid); binning and cleaning say their own reach.
constexpr std::size_t kCorrectionReach = 4;

// Built in apply_corrections, it holds only references, so the objects it names must outlive it.
struct Step : TargetContext {
    const ReducedTarget& reduced;
    const CalibratedTarget& calibrated;
    // Helpers take Step as const, yet they modify the set through this reference, because const on
    // Step does not reach the objects it refers to.
    ProfileSet& profiles;

    // The profiles with their variances: the stacked one, then each individual one.
    void for_each_pair(const std::function<void(Spectrum&, Spectrum*)>& visit) const {
        // The stacked profile comes first. A sequence profile gets a variance only when
        // sequence_variance has an entry at its index, so an empty sequence_variance gives null to
        // every individual profile.
        visit(profiles.stacked, profiles.variance ? &*profiles.variance : nullptr);
        for (std::size_t i = 0; i < profiles.sequence.size(); ++i)
            visit(profiles.sequence[i],
                  i < profiles.sequence_variance.size() ? &profiles.sequence_variance[i] : nullptr);
    }
    // `correct` is linear (or affine) in the values for the profile's axis and header: a variance
    // goes through it as a map of its profile's values, and then follows its axis.
    void for_each(const std::function<void(Spectrum&)>& correct, std::size_t reach = kCorrectionReach) const {
        for_each_pair([&](Spectrum& profile, Spectrum* variance) {
            if (variance) {
                // The map always restarts from this uncorrected copy, so each probe applies the
                // correction once to the original axis and header. A probe started from an already
                // corrected profile would bin or crop twice.
                const Spectrum before = profile;
                const korvane_util::ProfileMap map = [&](const std::vector<double>& values) {
                    Spectrum probe = before;
                    probe.values = values;
                    correct(probe);
                    return probe.values;
                };
                // The reach tells mapped_variance how many neighbouring samples one output may
                // depend on. Binning passes factor + 1, and cleaning passes the whole profile
                // length.
                variance->values = korvane_util::mapped_variance(map, variance->values, reach);
            }
            correct(profile);
            if (variance) {
                // The variance takes the corrected axis and header, so after a bin or a crop its
                // grid matches its profile sample for sample.
                variance->wavelengths = profile.wavelengths;
                variance->header = profile.header;
            }
        });
    }
    // `correct` scales each sample by a factor drawn from the values themselves (a normalisation):
    // a variance scales by the square of its profile's factor.
    void for_each_scaling(const std::function<void(Spectrum&)>& correct) const {
        for_each_pair([&](Spectrum& profile, Spectrum* variance) {
            const std::vector<double> before = profile.values;
            correct(profile);
            if (!variance) return;
            for (std::size_t i = 0; i < before.size() && i < variance->values.size(); ++i) {
                // Since Var(aX) = a²Var(X), each sample's ratio new/old is squared. For example, a
                // value of 200 normalised to 1 gives a factor of 0.005, which turns a variance of
                // 400 into 0.01. A zero original sample gives a factor of 0, which zeroes its
                // variance. The loop stops at the shorter of the two lengths.
                const double factor = before[i] != 0.0 ? profile.values[i] / before[i] : 0.0;
                variance->values[i] *= factor * factor;
            }
        });
    }
    // The flat, response and transmission steps share this. divided_by drops the samples outside
    // the denominator's range, and for_each then gives the variance the shortened axis.
    void divide_all(const std::vector<double>& denominator, const FitsHeader& header) const {
        for_each([&](Spectrum& s) { s = divided_by(s, denominator, header); });
    }
    // Only the stacked profile is written; the individual profiles get no check file.
    void write_stacked_check(const std::string& name) const {
        write_check_profile(context, name, profiles.stacked.values, profiles.stacked.wavelengths);
    }
};

// The master flat summed around the trace, resampled like the target, smoothed and scaled to 1 at
// its middle sample; written as _profile41.
void divide_by_flat_profile(const Step& step) {
    const RunParameters& p = step.parameters;
    const std::vector<double>& polynomial = step.calibrated.polynomial;
    // The flat profile is extracted around the first trace row with the binning height, then
    // resampled with the calibration polynomial and the sampling factor.
    std::vector<double> flat =
        korvane_util::extract_flat_profile(step.context.working_path, "_flat", step.posy0(), step.bin(),
                                           polynomial, p.sampling_factor, step.context.extension);
    // Only the width of the raw profiles matters here; every value is zero.
    const std::vector<double> columns(step.reduced.raw_profiles.columns(), 0.0);
    const std::vector<double> grid =
        korvane_util::get_calib_spec_size(columns, polynomial, p.sampling_factor);
    flat = korvane_util::profile_gaussian_filtering(flat, 3.0);
    // The middle index is size / 2, so 1000 samples give index 500. An empty flat counts as 0 and
    // stops the run, as does a zero middle, before the loop below would divide by it.
    const double middle = flat.empty() ? 0.0 : flat[flat.size() / 2];
    if (middle == 0.0) stop(1, "ERROR: the flat profile of " + step.file("_flat") + " is 0 at its middle.");
    // Scaling to 1 at the middle keeps the target's level unchanged at that sample after the
    // division.
    for (double& v : flat) v /= middle;
    write_check_profile(step.context, "_profile41", flat, grid);
    // A header built from the resampled grid lets divided_by interpolate the flat onto each
    // profile's own wavelengths.
    step.divide_all(flat, grid_profile_header(grid));
    if (step.check()) announce_check("_STEP17bis");
}

void divide_by_response(const Step& step) {
    print_line("Response correction...");
    // The response file is named by the parameter and is divided with the header read from that
    // file.
    const auto [response, header] =
        korvane_util::load_spec_fits(step.file(step.parameters.instrumental_response));
    step.divide_all(response, header);
    if (step.check()) {
        announce_check("_step18");
        step.write_stacked_check("_profile5");
    }
}

// The flag goes straight to shift_spec_one. Callers pass 0 for a shift given in Å and 1 for one
// given in km/s.
void shift_all(const Step& step, double shift, int flag) {
    step.for_each(
        [&](Spectrum& s) { s.values = korvane_util::shift_spec_one(s.values, s.header, shift, flag); });
}

void divide_by_molecular_transmission(const Step& step) {
    print_line("Atmospheric transmission correction (advanced parameter)...");
    auto [transmission, header] =
        korvane_util::load_spec_fits(step.file(step.target.entry.transmission_name));
    // With atmo_blur set, the blurred curve is the one divided and saved as _profile61.
    if (step.parameters.atmo_blur) {
        print_line("Blur atmospheric transmission...");
        transmission = korvane_util::profile_gaussian_filtering(transmission, *step.parameters.atmo_blur);
    }
    step.divide_all(transmission, header);
    if (step.check()) {
        step.write_stacked_check("_profile6");
        save_profile_file(step.file("_profile61"), transmission, header);
    }
}

// The sign of the temperature chooses the operation: a positive value multiplies, and a negative
// one divides at its absolute value, so -5800 divides by the curve at 5800. Zero takes the divide
// branch.
void apply_planck(const Step& step, double temperature) {
    if (temperature > 0.0) {
        print_line("Multiply by Planck function...");
        step.for_each(
            [&](Spectrum& s) { s.values = korvane_util::mult_planck(s.values, s.wavelengths, temperature); });
    } else {
        print_line("Divide by Planck function...");
        step.for_each(
            [&](Spectrum& s) { s.values = korvane_util::div_planck(s.values, s.wavelengths, -temperature); });
    }
}

void bin_all(const Step& step, int factor) {
    print_line("Binning...");
    step.for_each(
        [&](Spectrum& s) {
            korvane_util::SpectrumProfile binned =
                korvane_util::spec_binning(s.values, s.wavelengths, factor, s.header);
            s.values = std::move(binned.values);
            s.wavelengths = std::move(binned.wavelengths);
        },
        static_cast<std::size_t>(factor) + 1);
}

void divide_by_continuum_atmosphere(const Step& step) {
    const RunParameters& p = step.parameters;
    // The target's own elevation wins. Otherwise the second member of corr_atmo2 is used, and
    // failing both, 90 degrees.
    const double elevation = step.target.elevation.value_or(p.corr_atmo2 ? p.corr_atmo2->second : 90.0);
    double aod = 0.0;
    // corr_atmo takes precedence. The else branch is only reached with corr_atmo2 set, because
    // apply_corrections calls this step only when one of the two is present.
    if (p.corr_atmo) {
        aod = *p.corr_atmo;
        print_line("Atmospheric transmission correction...");
    } else {
        aod = p.corr_atmo2->first;
        print_line("Atmospheric transmission correction (corr_atmo2 parameter)...");
    }
    print_line("AOD = " + fixed(aod, 2));
    print_line("Angular elevation = " + fixed(elevation, 2) + " deg.");
    // Without an altitude parameter, 0 is used.
    const double altitude = p.altitude.value_or(0.0);
    step.for_each([&](Spectrum& s) {
        s.values =
            korvane_util::atmo_transmission(s.values, s.wavelengths, elevation, aod, altitude).corrected;
    });
    // The curves are recomputed from the stacked profile as it stands after the correction, and
    // only their components are written.
    if (step.check()) {
        const Spectrum& s = step.profiles.stacked;
        const korvane_util::AtmosphericTransmission t =
            korvane_util::atmo_transmission(s.values, s.wavelengths, elevation, aod, altitude);
        write_check_profile(step.context, "_trans_rayleigh", t.rayleigh, s.wavelengths);
        write_check_profile(step.context, "_trans_ozone", t.ozone, s.wavelengths);
        write_check_profile(step.context, "_trans_aerosol", t.aerosol, s.wavelengths);
        write_check_profile(step.context, "_trans_atmo", t.total, s.wavelengths);
    }
}

// The radial velocity of the target at the first image's date (km/s); the profiles are shifted
// by its opposite.
double correct_radial_velocity(const Step& step) {
    const RunParameters& p = step.parameters;
    print_line("Radial velocity correction...");
    // The date and site come from the header of the first image only.
    const ObservingConditions seen = observing_conditions(
        p, step.target.stack.header(0), step.target.entry.catalogue_name, "corr_topo", "Near star:  ");
    const TargetCoordinates& coordinates = seen.coordinates;
    // Coordinates are printed only when they were resolved through SIMBAD.
    if (coordinates.from_simbad) {
        print_line("Alpha: " + shortest(coordinates.alpha) + "  deg.");
        print_line("Delta: " + shortest(coordinates.delta) + "  deg.");
    }
    const korvane_util::VelocityCorrection correction = korvane_util::get_topocentric_velocity(
        coordinates.alpha, coordinates.delta, seen.date, seen.longitude, seen.latitude,
        p.altitude.value_or(0.0), p.radial_velocity);
    // The applied value is divided by 1000, so 12345 becomes 12.345 km/s, and the profiles then
    // shift by -12.345 with the velocity flag.
    const double velocity = correction.applied / 1000.0;
    shift_all(step, -velocity, 1);
    return velocity;
}

// Crops the profiles to the wavelength range from w1 to w2.
void crop_all(const Step& step, double w1, double w2) {
    print_line("Cropping...");
    step.for_each([&](Spectrum& s) {
        korvane_util::SpectrumProfile cropped =
            korvane_util::spec_crop(s.values, s.wavelengths, w1, w2, s.header);
        s.values = std::move(cropped.values);
        s.wavelengths = std::move(cropped.wavelengths);
    });
}

}  // namespace

// Declared in the header: the spectrum is divided by the denominator, which is interpolated onto
// its wavelengths, and samples outside the denominator's range are dropped.
Spectrum divided_by(const Spectrum& spectrum, const std::vector<double>& denominator,
                    const FitsHeader& denominator_header) {
    // Copies are taken because math_spec receives them as working arguments. Whatever math_spec
    // leaves in `header` becomes the result's header.
    std::vector<double> numerator = spectrum.values;
    FitsHeader header = spectrum.header;
    korvane_util::SpectrumProfile result =
        korvane_util::math_spec(numerator, header, denominator, denominator_header, 3);
    return Spectrum{std::move(result.values), std::move(result.wavelengths), std::move(header)};
}

std::optional<double> apply_corrections(const RunContext& context, const RunParameters& parameters,
                                        const BatchState& state, const PreparedTarget& target,
                                        const ReducedTarget& reduced, const CalibratedTarget& calibrated,
                                        ProfileSet& profiles) {
    // The same Step serves every correction below, so each one sees the profiles as the previous
    // one left them.
    const Step step{{context, parameters, state, target}, reduced, calibrated, profiles};
    const RunParameters& p = parameters;
    // The flat profile is divided only when flat mode is 1 and a flat was actually used for this
    // target.
    if (p.flat_mode == 1 && target.flat_used) divide_by_flat_profile(step);
    if (!p.instrumental_response.empty()) divide_by_response(step);
    if (p.spectral_shift_wave) {
        print_line("Imposed spectral shift: " + fixed(*p.spectral_shift_wave, 2) + " A");
        shift_all(step, *p.spectral_shift_wave, 0);
    }
    if (p.spectral_shift_vel) {
        print_line("Imposed spectral shift: " + fixed(*p.spectral_shift_vel, 2) + " km/s");
        shift_all(step, *p.spectral_shift_vel, 1);
    }
    // The _step19 notice comes after the response and imposed shifts, and before the transmission.
    if (step.check()) announce_check("_step19");
    if (!is_none(target.entry.transmission_name)) divide_by_molecular_transmission(step);
    if (p.planck) apply_planck(step, *p.planck);
    // Cleaning needs both its position and its width.
    if (p.clean_wave && p.clean_wide) {
        print_line("Clean lateral lines...");
        // A cleaned zone is drawn from anchors at its two ends, as far apart as the zone is wide.
        step.for_each(
            [&](Spectrum& s) {
                korvane_util::clean_spec(s.values, s.wavelengths, *p.clean_wave, *p.clean_wide);
            },
            profiles.stacked.values.size());
    }
    if (p.clean_neon) {
        print_line("Clean lateral lines...");
        // Like the lateral-line cleaning, this step gives the whole stacked length as the reach,
        // and that length is also used for the individual profiles.
        step.for_each([&](Spectrum& s) { korvane_util::clean_neon(s.values, s.wavelengths, *p.clean_neon); },
                      profiles.stacked.values.size());
    }
    // The factor is truncated to an int before binning.
    if (p.bin_factor) bin_all(step, static_cast<int>(*p.bin_factor));
    if (p.corr_atmo || p.corr_atmo2) divide_by_continuum_atmosphere(step);
    std::optional<double> velocity;
    // The velocity is set only here, so the result stays empty unless this correction ran.
    if (p.radial_velocity_correction) velocity = correct_radial_velocity(step);
    if (p.norm_wave) {
        print_line("Normalize...");
        // Normalisation goes through for_each_scaling rather than the linear map, so each variance
        // is scaled by its own sample's squared factor.
        step.for_each_scaling([&](Spectrum& s) {
            s.values =
                korvane_util::spec_norm(s.values, s.wavelengths, p.norm_wave->first, p.norm_wave->second);
        });
    }
    // The crop comes last, so normalisation and every earlier step see the uncropped axis.
    if (p.crop_wave) crop_all(step, p.crop_wave->first, p.crop_wave->second);
    if (step.check()) announce_check("_step20");
    return velocity;
}

}  // namespace korvane
