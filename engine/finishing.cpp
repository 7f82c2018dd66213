/*
 * Produces the output of one calibrated target. finish_target stacks the calibrated rows and, when
 * asked, builds variance and per-image sequence profiles. apply_corrections then works on them and
 * returns a velocity, and the telluric shift is measured on the stack. Finally the headers are
 * completed and the profile, 2D image, error, plot, YAML copy and log files are written, with each
 * step printed. The printed lines and the log file share one Log. BatchState carries the first two
 * ratio targets across calls, and racine_list gets either the profile path or the response path.
 */
#include "engine/finishing.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/check_files.h"
#include "engine/formats.h"
#include "engine/output_files.h"
#include "engine/output_header.h"
#include "engine/output_names.h"
#include "engine/parameters.h"
#include "engine/plots.h"
#include "engine/profile_corrections.h"
#include "engine/run_context.h"
#include "engine/telluric_self_check.h"
#include "engine/uncertainty_spectrum.h"
#include "toolkit/console.h"
#include "toolkit/fits_files.h"
#include "toolkit/numeric/savgol.h"
#include "toolkit/profile_commands.h"
#include "toolkit/profile_operations.h"

namespace korvane {

using korvane_util::FitsHeader;
using korvane_util::print_line;
using korvane_util::stop;

namespace {

// Separator of 52 dashes that frames each printed block.
const std::string kDashes(52, '-');

// Lines printed on the console and kept for the log file.
struct Log {
    std::vector<std::string> lines;
    void add(const std::string& line) { lines.push_back(line); }
    // Joins the lines, each ended by a newline, into the text of the _log.txt file.
    std::string text() const {
        std::string out;
        for (const std::string& line : lines) out += line + "\n";
        return out;
    }
};

// Sums the rows column by column, a sum and not a mean: rows {1,2} and {3,4} give {4,6}, and with
// no rows every column is 0.
std::vector<double> stacked_profile(const CalibratedTarget& calibrated) {
    std::vector<double> sum(calibrated.profiles.columns(), 0.0);
    for (std::size_t i = 0; i < calibrated.profiles.rows(); ++i)
        for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += calibrated.profiles.row(i)[k];
    return sum;
}

// The individual profiles of a sequence, each with its own header.
std::vector<Spectrum> sequence_profiles(const PreparedTarget& target, const CalibratedTarget& calibrated,
                                        std::int64_t resolving_power) {
    // Row i takes the header of image i of the stack, so rows and images correspond by index.
    std::vector<Spectrum> sequence;
    for (std::size_t i = 0; i < calibrated.profiles.rows(); ++i)
        sequence.push_back(Spectrum{korvane_util::row_of(calibrated.profiles, i), calibrated.grid,
                                    sequence_header(calibrated.grid, target.entry.catalogue_name,
                                                    target.stack.header(i), resolving_power)});
    return sequence;
}

// Uses the date of image 0 only; the output names and the stacked profile's JD-OBS are made from
// it.
std::string first_date(const PreparedTarget& target) {
    const std::optional<std::string> date = target.stack.header(0).get_text("DATE-OBS");
    if (!date)
        stop(1, {"ERROR: DATE-OBS key not find in the FITS header of the first image of " +
                     target.entry.catalogue_name + ".",
                 "(the output file names and JD-OBS are made from it)"});
    return *date;
}

// Writes the individual files, completed with their final keys, under their sequence name and,
// with seq_mode 2, under their dated second name too; each with its uncertainty file beside it
// when it has a variance.
void write_sequence_files(const TargetContext& t, ProfileSet& profiles, std::optional<double> velocity) {
    const RunContext& context = t.context;
    const RunParameters& parameters = t.parameters;
    const PreparedTarget& target = t.target;
    const std::string name = sequence_name(target.entry.catalogue_name);
    // Writes one sequence file and, when index i has a variance, its _err file beside it with the
    // same header.
    const auto write = [&](const std::string& base, std::size_t i) {
        const Spectrum& s = profiles.sequence[i];
        save_profile_file(context.working_path + base + context.extension, s.values, s.header);
        if (i < profiles.sequence_variance.size())
            write_error_spectrum(context.working_path + base + "_err" + context.extension,
                                 profiles.sequence_variance[i], s.header, t, std::nullopt);
    };
    // Files are numbered from 1: the first profile goes to sequence_name(catalogue_name) followed
    // by "1".
    for (std::size_t i = 0; i < profiles.sequence.size(); ++i) {
        Spectrum& s = profiles.sequence[i];
        const std::optional<std::string> date = s.header.get_text("DATE-OBS");
        // A missing date is an error only in seq_mode 2, which needs it for the second name;
        // otherwise the header is completed without a Julian date.
        if (!date && parameters.seq_mode == 2)
            stop(1, {"ERROR: DATE-OBS key not find in the FITS header of image " + std::to_string(i + 1) +
                         " of " + target.entry.catalogue_name + ".",
                     "(seq_mode 2 names each profile of the sequence from it)"});
        complete_sequence_header(s.header, parameters, velocity,
                                 date ? std::optional<std::string>(julian_date_text(*date)) : std::nullopt);
        write(name + std::to_string(i + 1), i);
        // date is set here, because seq_mode 2 without a date has already stopped the run above.
        if (parameters.seq_mode == 2) write(sequence_second_name(target.entry.catalogue_name, *date), i);
    }
}

// Which lines appear depends on the mode. Y is always logged; tilt except in lamp_to_poly; slant
// except in calib_poly; residuals and RMS only for modes that fit a polynomial; FWHM, dispersion
// and resolving power except in calib_poly and absorption_shift.
void log_measures(Log& log, const RunContext& context, const RunParameters& parameters,
                  const PreparedTarget& target, const ReducedTarget& reduced,
                  const CalibratedTarget& calibrated) {
    using enum CalibrationMode;
    const CalibrationMode mode = context.calibration_mode;
    const ModeTraits& does = traits(mode);
    log.add((target.posy_computed ? "Computed mean Y = " : "Predefined Y = ") + std::to_string(target.posy0));
    if (mode != lamp_to_poly)
        log.add((target.tilt_computed ? "Computed tilt angle = " : "Predefined tilt angle = ") +
                fixed(target.tilt_angle, 3));
    if (mode != calib_poly)
        log.add((reduced.slant_computed ? "Computed slant angle = " : "Predefined slant angle = ") +
                fixed(reduced.slant_angle, 3));
    log.add("Calibration coefficients:");
    log.add(bracketed(calibrated.polynomial));
    if (does.fits_polynomial) {
        log.add(residuals_line(calibrated.residuals));
        log.add("Root Mean Square Error = " + fixed(calibrated.rms, 4) + " A");
    }
    if (mode != calib_poly && mode != absorption_shift) {
        // power_res from the parameters wins over the measured power; 0 is printed when neither is
        // set.
        const double power = parameters.power_res.value_or(calibrated.resolving_power.value_or(0.0));
        log.add("FWHM = " + fixed(calibrated.fwhm, 2) + " pixels");
        log.add("Dispersion = " + fixed(calibrated.dispersion, 4) + " A/pixel");
        log.add("Resolution power = " + fixed(power, 0) + " @ " + fixed(calibrated.wave_mean, 0) + " A");
    }
    if (does.measures_shift && calibrated.mean_shift)
        log.add("Mean spectral shift = " + fixed(*calibrated.mean_shift, 3) + " A");
    if (parameters.spectral_shift_wave)
        log.add("Imposed spectral shift: " + fixed(*parameters.spectral_shift_wave, 2) + " A");
}

// Goes to the console only and is never added to the log. Nothing is printed without the snr
// parameter or when the result is not valid, and the ratio is rounded to the nearest integer.
void print_signal_to_noise(const RunParameters& parameters, const Spectrum& stacked) {
    if (!parameters.snr) return;
    const korvane_util::SignalToNoise snr = korvane_util::compute_SNR(
        stacked.values, stacked.wavelengths, parameters.snr->first, parameters.snr->second);
    if (!snr.valid) return;
    print_line(kDashes);
    print_line("Signal to Noise Ratio = " + fixed(std::nearbyint(snr.ratio), 0));
    print_line(kDashes);
}

// The response: the stacked profile divided by the reference, smoothed; returns its path.
std::string build_response(const RunContext& context, const RunParameters& parameters,
                           const Spectrum& stacked, const std::string& title) {
    // The reference is read from the working directory under ref_profile_name plus the run's
    // extension.
    const auto [reference, reference_header] =
        korvane_util::load_spec_fits(context.working_path + *parameters.ref_profile_name + context.extension);
    const Spectrum divided = divided_by(stacked, reference, reference_header);
    std::vector<double> response;
    try {
        // Savitzky-Golay smoothing of order 3 with a window of response_blur points. An
        // invalid_argument, raised when the window does not fit the point count, stops the run.
        response = korvane_util::savgol_filter(divided.values,
                                               static_cast<std::size_t>(parameters.response_blur), 3);
    } catch (const std::invalid_argument&) {
        stop(1, {"ERROR: response_blur (" + std::to_string(parameters.response_blur) +
                     ") does not fit the response profile of " + std::to_string(divided.values.size()) +
                     " points.",
                 "(it must be above 3 and at most the number of points)"});
    }
    // The path is the same for every target, so each target with a reference profile rewrites the
    // previous _rep file.
    const std::string path = context.working_path + "_rep" + context.extension;
    save_profile_file(path, response, divided.header);
    print_line("Computed response file: " + path);
    plot_profile_png(context.working_path + "_rep.png", divided.wavelengths, response, title, "Wavelength",
                     "Intensity");
    return path;
}

// Every ratio target is counted, but only the first two are kept; the ratio is built from exactly
// those two.
void remember_for_ratio(BatchState& state, const std::string& base_name, std::int64_t count) {
    ++state.ratio_counter;
    if (state.ratio_counter == 1) {
        state.first_base_name = base_name;
        state.first_count = count;
    } else if (state.ratio_counter == 2) {
        state.second_base_name = base_name;
        state.second_count = count;
    }
}

// The first target's profile over the second's, each per image: PATH + first name + "_ratio".
void write_ratio(const RunContext& context, const BatchState& state) {
    const std::string& path = context.working_path;
    const std::string& extension = context.extension;
    const std::string file = path + state.first_base_name + "_ratio" + extension;
    // write_atomically supplies a temporary path, but pro_div2 takes the directory, a bare name
    // and the extension separately. The name is therefore cut out between the working-path prefix
    // and the extension suffix that the temporary path is taken to carry.
    write_atomically(file, [&](const std::string& temporary) {
        const std::string out =
            temporary.substr(path.size(), temporary.size() - path.size() - extension.size());
        korvane_util::pro_div2(path, state.first_base_name, static_cast<double>(state.first_count),
                               state.second_base_name, static_cast<double>(state.second_count), out,
                               extension);
    });
    print_line(kDashes);
    print_line("Ratio file:");
    print_line(file);
    print_line(kDashes);
}

}  // namespace

void finish_target(RunContext& context, const RunParameters& parameters, BatchState& state,
                   const PreparedTarget& target, const ReducedTarget& reduced,
                   const CalibratedTarget& calibrated) {
    // check_mode 1 adds the numbered step announcements and the _profile4 check file.
    const bool check = parameters.check_mode == 1;
    const std::string& path = context.working_path;
    const std::string& extension = context.extension;
    const std::string& catalogue_name = target.entry.catalogue_name;

    print_line("Compute stacking...");
    ProfileSet profiles;
    profiles.stacked =
        Spectrum{stacked_profile(calibrated), calibrated.grid, grid_profile_header(calibrated.grid)};
    if (parameters.error_spectrum == 1)
        profiles.variance = Spectrum{stacked_variance(reduced, calibrated), calibrated.grid,
                                     grid_profile_header(calibrated.grid)};
    if (check) {
        announce_check("_step16");
        write_check_profile(context, "_profile4", profiles.stacked.values, calibrated.grid);
    }
    // Computed once, and used both in the sequence headers and in the stacked profile's final
    // keys.
    const std::int64_t resolving_power = written_resolving_power(parameters, calibrated);
    // Sequence profiles exist only in seq_mode 1 or 2. Their variances exist only when
    // profiles.variance was set, which happens only with error_spectrum 1.
    if (parameters.seq_mode == 1 || parameters.seq_mode == 2) {
        profiles.sequence = sequence_profiles(target, calibrated, resolving_power);
        if (profiles.variance)
            for (std::vector<double>& v : individual_variances(reduced, calibrated))
                profiles.sequence_variance.push_back(
                    Spectrum{std::move(v), calibrated.grid, grid_profile_header(calibrated.grid)});
    }
    if (check) announce_check("_step17");

    // profiles goes to apply_corrections, and the telluric shift is then measured on the stack
    // that comes back from it.
    const std::optional<double> velocity =
        apply_corrections(context, parameters, state, target, reduced, calibrated, profiles);
    Spectrum& stacked = profiles.stacked;
    const std::optional<TelluricShift> telluric = measure_telluric_shift(stacked, velocity);
    if (telluric) report_telluric_shift(*telluric, calibrated.dispersion);

    // Read before the sequence and output files are written, so a missing DATE-OBS stops the
    // target before any of them exists.
    const std::string date = first_date(target);
    add_final_keys(stacked.header, parameters, target, resolving_power, velocity, julian_date_text(date));
    const std::string base_name = output_base_name(catalogue_name, date);
    write_sequence_files(TargetContext{context, parameters, state, target}, profiles, velocity);
    if (parameters.ratio == 1) remember_for_ratio(state, base_name, target.entry.image_count);

    Log log;
    log.add(kDashes);
    log.add(base_name);
    log.add(kDashes);
    log_measures(log, context, parameters, target, reduced, calibrated);
    print_signal_to_noise(parameters, stacked);
    log.add(kDashes);
    // Each card of the final stacked header is printed and logged, in header order.
    for (const korvane_util::FitsCard& card : stacked.header.cards()) {
        const std::string image = korvane_util::card_image(card);
        print_line(image);
        log.add(image);
    }

    const std::string profile_file = path + base_name + extension;
    const std::string two_d_file = path + base_name + "_2D" + extension;
    // The 2D image is the summed object frame, saved with the header of the stack's first image.
    save_image_file(path + base_name + "_2D", reduced.object_sum, target.stack.header(0), extension);
    save_profile_file(profile_file, stacked.values, stacked.header);
    std::vector<std::string> outputs{profile_file};
    if (profiles.variance) {
        const std::string error_file = path + base_name + "_err" + extension;
        write_error_spectrum(error_file, *profiles.variance, stacked.header,
                             TargetContext{context, parameters, state, target}, telluric);
        outputs.push_back(error_file);
    }
    // With a reference profile the listed plot is _rep.png, drawn by build_response; otherwise the
    // profile plot is drawn further down under base_name.png.
    std::string png_file = path + base_name + ".png";
    if (parameters.ref_profile_name) png_file = path + "_rep.png";
    outputs.push_back(png_file);
    outputs.push_back(two_d_file);
    if (parameters.expand) {
        // expand_profile gets *expand as the row count, with 255 for the grey PNG and 32767 for
        // the FITS image.
        const auto rows = static_cast<std::size_t>(*parameters.expand);
        save_grey_png(path + base_name + "_2D2.png",
                      korvane_util::expand_profile(stacked.values, rows, 255.0));
        const std::string fits_file = path + base_name + "_2D2" + extension;
        write_atomically(fits_file, [&](const std::string& temporary) {
            korvane_util::save_fits_image_double(
                temporary, korvane_util::expand_profile(stacked.values, rows, 32767.0), FitsHeader{});
        });
        outputs.push_back(fits_file);
        outputs.push_back(path + base_name + "_2D2.png");
    }
    // The run's result for this target is the response path when a reference profile is set, and
    // the stacked profile path otherwise.
    if (parameters.ref_profile_name)
        context.racine_list.push_back(build_response(context, parameters, stacked, catalogue_name));
    else
        context.racine_list.push_back(profile_file);
    if (!parameters.ref_profile_name)
        plot_profile_png(png_file, stacked.wavelengths, stacked.values, catalogue_name, "Wavelength",
                         "Intensity");
    const std::string yaml_file = path + base_name + ".yaml";
    // Saves the configuration text as read from disk, before its keys were lower-cased.
    save_text_file(yaml_file, context.configuration_text);
    const std::string log_file = path + base_name + "_log.txt";
    outputs.push_back(yaml_file);
    outputs.push_back(log_file);

    // The output list is printed and logged before the log is saved, so the log file names itself.
    std::vector<std::string> block{kDashes, "Output files name:"};
    block.insert(block.end(), outputs.begin(), outputs.end());
    block.push_back(kDashes);
    for (const std::string& line : block) {
        print_line(line);
        log.add(line);
    }
    save_text_file(log_file, log.text());
    // Runs only when the counter is exactly 2, so the ratio file is written once, right after the
    // second ratio target; later targets do not rewrite it.
    if (parameters.ratio == 1 && state.ratio_counter == 2) write_ratio(context, state);
}

}  // namespace korvane
