/*
 * Turns one observation entry into a PreparedTarget: it checks the input files, preprocesses the
 * raw images into a stack, checks the configured windows against the image size, sums exposure
 * times, settles the batch's automatic bin height and sky zones, optionally computes the
 * elevation, and measures or takes the trace row and tilt. prepare_target runs these steps in a
 * fixed order because later ones read what earlier ones set, above all the bin height and sky
 * zones written into the shared BatchState. target_coordinates and observing_conditions lie
 * outside the anonymous namespace and can be called elsewhere.
 */
#include "engine/target_preparation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/check_files.h"
#include "engine/formats.h"
#include "engine/observation_file.h"
#include "engine/output_files.h"
#include "engine/parameters.h"
#include "engine/run_context.h"
#include "toolkit/atmosphere.h"
#include "toolkit/console.h"
#include "toolkit/file_checks.h"
#include "toolkit/numeric/filters.h"
#include "toolkit/observation_time.h"
#include "toolkit/preprocessing.h"
#include "toolkit/simbad.h"
#include "toolkit/trace_geometry.h"

namespace korvane {

using korvane_util::FitsHeader;
using korvane_util::is_none;
using korvane_util::print_line;
using korvane_util::stop;

namespace {

// Image numbers start at 1: base "obj" with n = 3 gives working_path + "obj3" + extension.
std::string image_name(const RunContext& context, const std::string& base, std::int64_t n) {
    return context.working_path + base + std::to_string(n) + context.extension;
}

void check_input_files(const RunContext& context, const ObservationEntry& entry) {
    // The transmission file is checked only when one is named.
    if (!is_none(entry.transmission_name))
        korvane_util::file_exist(context.working_path + entry.transmission_name + context.extension);
    // With an image count of 0 or below the loop checks nothing.
    for (std::int64_t n = 1; n <= entry.image_count; ++n)
        korvane_util::file_exist(image_name(context, entry.image_base, n));
}

korvane_util::PreprocessingResult run_preprocessing(const RunContext& context,
                                                    const RunParameters& parameters,
                                                    const ObservationEntry& entry) {
    // Copies the entry's names and counts unchanged, so their conventions (0 for a master,
    // negative for none where the entry allows it) reach the preprocessing as given.
    korvane_util::PreprocessingRequest request;
    request.path = context.working_path;
    request.raw_name = entry.image_base;
    request.raw_number = entry.image_count;
    request.dark_name = entry.dark_name;
    request.dark_number = entry.dark_count;
    request.offset_name = entry.offset_name;
    request.offset_number = entry.offset_count;
    request.flat_name = entry.flat_name;
    request.flat_number = entry.flat_count;
    request.flat_mode = static_cast<int>(parameters.flat_mode);
    request.hot_threshold = static_cast<double>(parameters.hot_pixels);
    request.hot_threshold2 = static_cast<double>(parameters.hot_pixels2);
    request.shift_flat = entry.flat_shift;
    request.flag_master_path = context.has_master_path;
    request.master_path = context.master_path;
    request.fits_ext = context.extension;
    return korvane_util::preprocessing(request);
}

// EXPOSURE when present, else EXPTIME, with the text of its natural form.
struct Exposure {
    double seconds = 0.0;
    std::string text;
};

// EXPOSURE takes precedence: if it exists but holds neither an integer nor a real, EXPTIME is not
// tried and the run stops.
Exposure exposure_of(const FitsHeader& header, const std::string& file) {
    const korvane_util::FitsCard* card = header.find("EXPOSURE");
    if (!card) card = header.find("EXPTIME");
    if (card) {
        // An integer card is turned into seconds but keeps its own natural text form.
        if (auto v = std::get_if<std::int64_t>(&card->value)) return {static_cast<double>(*v), natural(*v)};
        if (auto v = std::get_if<double>(&card->value)) return {*v, natural(*v)};
    }
    stop(1, "ERROR: No numeric EXPOSURE or EXPTIME key in the header of " + file + ".");
}

// total_exposure adds onto its zero default, so this runs once per target.
void sum_exposures(const RunContext& context, PreparedTarget& target) {
    const ObservationEntry& entry = target.entry;
    std::string first_text;
    for (std::size_t k = 0; k < target.stack.count(); ++k) {
        const Exposure exposure = exposure_of(
            target.stack.header(k), image_name(context, entry.image_base, static_cast<std::int64_t>(k) + 1));
        if (k == 0) first_text = exposure.text;
        target.total_exposure += exposure.seconds;
    }
    // The text pairs image_count with the first image's exposure, e.g. "3 x 300.0 s", even when
    // later images differ.
    target.exposure_text = std::to_string(entry.image_count) + " x " + first_text + " s";
}

// Every DATE-OBS of the series must be a date before anything is dated from it.
void check_dates(const RunContext& context, const PreparedTarget& target) {
    for (std::size_t k = 0; k < target.stack.count(); ++k) {
        // A missing DATE-OBS passes here; observing_conditions stops on it later when a date is
        // needed.
        const std::optional<std::string> date = target.stack.header(k).get_text("DATE-OBS");
        if (date && !korvane_util::parse_fits_date(*date))
            stop(1,
                 {"ERROR: Invalid FITS date: " + *date,
                  "(DATE-OBS key of " +
                      image_name(context, target.entry.image_base, static_cast<std::int64_t>(k) + 1) + ")"});
    }
}

// "(FILE has C columns x R rows)", the size note of the window messages.
std::string size_note(const RunContext& context, const PreparedTarget& target) {
    return "(" + image_name(context, target.entry.image_base, 1) + " has " +
           std::to_string(target.stack.columns()) + " columns x " + std::to_string(target.stack.rows()) +
           " rows)";
}

// The filters' windows must fit the images (a larger one would ask for more memory than the images
// hold, and mean nothing), and the smile circle must be able to pass through the image rows.
void check_filter_and_smile_sizes(const RunContext& context, const RunParameters& parameters,
                                  const PreparedTarget& target) {
    const std::size_t rows = target.stack.rows(), columns = target.stack.columns();
    // kernel_size may be negative; its magnitude must not exceed the largest median size for these
    // rows and columns.
    const int largest_median = korvane_util::largest_median_size(rows, columns);
    if (parameters.kernel_size > largest_median || parameters.kernel_size < -largest_median)
        stop(1, {"ERROR: kernel_size parameter " + std::to_string(parameters.kernel_size) +
                     " asks for a median window larger than the images allow (at most " +
                     std::to_string(largest_median) + " in magnitude).",
                 size_note(context, target)});
    // Example: 400 rows by 1600 columns allow a Gaussian window of at most 400 pixels.
    const double shorter_side = static_cast<double>(std::min(rows, columns));
    const double window = korvane_util::gaussian_window(parameters.sigma_gauss);
    if (window > shorter_side)
        stop(1, {"ERROR: sigma_gauss parameter " + natural(parameters.sigma_gauss) +
                     " asks for a Gaussian window of " + fixed(window, 0) + " pixels, wider than the images.",
                 size_note(context, target)});
    const double radius = parameters.smile_radius;
    // Zero turns the check off and the sign is ignored: with 600 rows, 250 stops while -300
    // passes. The negated comparison also stops on NaN.
    if (radius != 0.0 && !(std::abs(radius) >= static_cast<double>(rows) / 2.0))
        stop(1, {"ERROR: smile_radius parameter " + natural(radius) +
                     " is below half the image height: the circle of the lines cannot pass through the image "
                     "rows.",
                 size_note(context, target)});
}

// The rows and columns that the configuration fixes must lie in the images before any
// measurement or extraction uses them.
void check_windows(const RunContext& context, const RunParameters& parameters, const PreparedTarget& target) {
    const double rows = static_cast<double>(target.stack.rows());
    const double columns = static_cast<double>(target.stack.columns());
    // A pair passes only when 0 <= first < second <= end: with 1000 columns, [100, 900] passes
    // while [100, 1200] and [900, 100] stop.
    const auto outside = [](ValuePair pair, double end) {
        return !(pair.first >= 0.0 && pair.first < pair.second && pair.second <= end);
    };
    const auto pair_text = [](ValuePair pair) {
        return "[" + natural(pair.first) + ", " + natural(pair.second) + "]";
    };
    if (parameters.xlimit && outside(*parameters.xlimit, columns))
        stop(1,
             {"ERROR: xlimit parameter " + pair_text(*parameters.xlimit) + " does not lie inside the images.",
              size_note(context, target)});
    if (parameters.posy_exclude && outside(*parameters.posy_exclude, rows))
        stop(1, {"ERROR: posy_exclude parameter " + pair_text(*parameters.posy_exclude) +
                     " does not lie inside the images.",
                 size_note(context, target)});
    // An automatic bin_size that is zero or negative always passes this comparison.
    if (static_cast<double>(parameters.bin_size) > rows)
        stop(1, {"ERROR: bin_size parameter " + std::to_string(parameters.bin_size) +
                     " is taller than the images.",
                 size_note(context, target)});
    check_filter_and_smile_sizes(context, parameters, target);
    // Only a posy fixed in the configuration is checked; a computed one is found later by
    // measure_tilt_and_row.
    if (!parameters.trace_row_computed && static_cast<double>(parameters.trace_row) >= rows)
        stop(1, {"ERROR: posy parameter " + std::to_string(parameters.trace_row) +
                     " lies below the last row of the images.",
                 size_note(context, target)});
}

// The slant step refines every line_pos column in a window of search_wide columns around it,
// in the lamp modes and the lateral ones, when the source is not extended.
void check_line_windows(const RunContext& context, const RunParameters& parameters,
                        const PreparedTarget& target) {
    const ModeTraits& does = traits(context.calibration_mode);
    // Nothing to check without line_pos, for an extended source, or in modes that use neither a
    // lamp nor lateral profiles.
    if (!parameters.has_line_pos || parameters.wide_source != 0 || !(does.uses_lamp || does.lateral)) return;
    const double half = static_cast<double>(parameters.search_wide) / 2.0;
    for (const double column : parameters.line_pos) {
        // Example: column 300 with search_wide 21 gives half 10.5, so columns trunc(289.5) = 289
        // to trunc(310.5) = 310.
        const double first = std::trunc(column - half), last = std::trunc(column + half);
        if (!(first >= 0.0 && first < last && last <= static_cast<double>(target.stack.columns())))
            stop(1, {"ERROR: line_pos value " + natural(column) + " with search_wide " +
                         std::to_string(parameters.search_wide) + " searches columns " + fixed(first, 0) +
                         " to " + fixed(last, 0) + ", outside the images.",
                     size_note(context, target)});
    }
}

// A negative posy searches the trace in the band of the bin height around |posy|, which must
// lie in the images (rows cut to whole numbers as the search takes them).
void check_trace_search(const RunContext& context, const RunParameters& parameters, const BatchState& state,
                        const PreparedTarget& target) {
    // Skipped when an exclusion zone is set, since measure_tilt_and_row then searches those rows
    // instead, and in lamp_to_poly mode, where no trace is measured.
    if (!parameters.trace_search_centre || parameters.posy_exclude ||
        context.calibration_mode == CalibrationMode::lamp_to_poly)
        return;
    // Reads state.bin_height, so settle_automatic_zones must already have run for this target.
    const auto [first, last] = trace_search_band(*parameters.trace_search_centre, state.bin_height);
    if (first < 0.0 || last > static_cast<double>(target.stack.rows()))
        stop(1, {"ERROR: posy parameter -" + std::to_string(*parameters.trace_search_centre) +
                     " searches the trace in rows " + fixed(first, 0) + " to " + fixed(last, 0) +
                     ", outside the images.",
                 size_note(context, target)});
}

void settle_automatic_zones(const RunParameters& parameters, BatchState& state,
                            const PreparedTarget& target) {
    // -1 means not settled yet: the first target of the batch measures it, and every later target
    // keeps that value.
    if (state.bin_height == -1) {
        print_line("Automatic computed bin_size parameter...");
        const korvane_util::BinAuto bin = korvane_util::img_bin_auto(target.stack, 0, 10, 130);
        state.bin_height = bin.bin_size;
        print_line("bin_size: " + std::to_string(state.bin_height));
    }
    // A one-element sky list marks automatic zones; they are settled only for a non-extended
    // source, once per batch, from the same automatic measurement as the bin height.
    if (parameters.wide_source == 0 && state.sky_zones.size() == 1) {
        print_line("Automatic computed sky parameter...");
        const korvane_util::BinAuto bin = korvane_util::img_bin_auto(target.stack, 0, 10, 130);
        state.sky_zones.assign(bin.sky.begin(), bin.sky.end());
        print_line("sky: " + bin.sky_text);
    }
}

// Called only when corr_atmo or corr_atmo2 is set; without corr_atmo the second value of
// corr_atmo2 is taken as the elevation and nothing is read from the header.
double target_elevation(const RunParameters& parameters, const PreparedTarget& target) {
    if (!parameters.corr_atmo) return parameters.corr_atmo2->second;
    print_line("Target AltAz coordinates...");
    const ObservingConditions seen =
        observing_conditions(parameters, target.stack.header(0), target.entry.catalogue_name, "corr_atmo");
    const TargetCoordinates& coordinates = seen.coordinates;
    if (coordinates.from_simbad) {
        print_line("Alpha: " + fixed(coordinates.alpha, 1) + " deg.");
        print_line("Delta: " + fixed(coordinates.delta, 1) + " deg.");
    }
    // The observatory altitude counts as 0 when it is not configured.
    const korvane_util::HorizontalPosition position =
        korvane_util::compute_altaz(seen.date, coordinates.alpha, coordinates.delta, seen.longitude,
                                    seen.latitude, parameters.altitude.value_or(0.0));
    print_line("Elevation = " + fixed(position.elevation, 1) + " deg.");
    print_line("Azimut = " + fixed(position.azimuth, 1) + " deg.");
    return position.elevation;
}

// Sets posy0 and tilt_angle, and the computed flags only for values that were measured.
void measure_tilt_and_row(const RunContext& context, const RunParameters& parameters, const BatchState& state,
                          PreparedTarget& target) {
    const bool row_fixed = !parameters.trace_row_computed;
    // With both the row and the tilt fixed by the configuration nothing is measured and both
    // computed flags stay false.
    if (!parameters.tilt_computed && row_fixed) {
        target.tilt_angle = parameters.tilt_angle;
        target.posy0 = static_cast<int>(parameters.trace_row);
        return;
    }
    korvane_util::TiltMeasure measure;
    // In lamp_to_poly mode no measurement runs and measure keeps its defaults, which the code
    // below never reads in that mode.
    if (context.calibration_mode != CalibrationMode::lamp_to_poly) {
        if (!parameters.xlimit)
            stop(1, {"CONFIGURATION ERROR: the trace cannot be measured without xlimit.",
                     "(give xlimit, or both posy and tilt)"});
        const int x1 = static_cast<int>(parameters.xlimit->first);
        const int x2 = static_cast<int>(parameters.xlimit->second);
        // Both measuring routes that search a band of rows are given half the bin height plus one,
        // twice.
        const double half = static_cast<double>(state.bin_height) / 2.0;
        // An exclusion zone takes precedence over the band of a negative posy, and the sky-zone
        // route is used only when neither is given.
        if (!parameters.posy_exclude && parameters.trace_search_centre) {
            const RowBand band = trace_search_band(*parameters.trace_search_centre, state.bin_height);
            measure =
                korvane_util::compute_tilt_angle2(target.stack, x1, x2, half + 1.0, half + 1.0,
                                                  static_cast<int>(band.first), static_cast<int>(band.last));
        } else if (!parameters.posy_exclude) {
            if (state.sky_zones.size() != 4)
                stop(1, {"CONFIGURATION ERROR: the trace cannot be measured without the sky parameter.",
                         "(with wide_source 1 give sky, or both posy and tilt)"});
            // Passes the two inner sky offsets, y2 and y3.
            measure = korvane_util::compute_tilt_angle(target.stack, x1, x2, state.sky_zones[1],
                                                       state.sky_zones[2]);
        } else {
            print_line("Use an exclusion zone for compute the trace Y position.");
            measure = korvane_util::compute_tilt_angle2(target.stack, x1, x2, half + 1.0, half + 1.0,
                                                        static_cast<int>(parameters.posy_exclude->first),
                                                        static_cast<int>(parameters.posy_exclude->second));
        }
    }
    // The measured row is used only when posy is computed outside lamp_to_poly; otherwise the
    // configured trace_row is taken, also when only the tilt was measured.
    if (!row_fixed && context.calibration_mode != CalibrationMode::lamp_to_poly) {
        target.posy0 = measure.posy0;
        target.posy_computed = true;
        print_line("Computed mean Y = " + std::to_string(target.posy0));
    } else {
        target.posy0 = static_cast<int>(parameters.trace_row);
        print_line("Predefined Y = " + std::to_string(target.posy0));
    }
    // lamp_to_poly always ends with a zero tilt, whatever the configuration asks.
    if (context.calibration_mode == CalibrationMode::lamp_to_poly) {
        target.tilt_angle = 0.0;
    } else if (parameters.tilt_computed) {
        target.tilt_angle = measure.angle;
        target.tilt_computed = true;
    } else {
        target.tilt_angle = parameters.tilt_angle;
    }
}

}  // namespace

std::optional<TargetCoordinates> target_coordinates(const RunParameters& parameters, const FitsHeader& header,
                                                    const std::string& catalogue_name,
                                                    const std::string& near_star_label) {
    // Header coordinates take precedence, CRVAL1/CRVAL2 before RA/DEC; SIMBAD is queried only when
    // neither pair is present and simbad_query is set, else no coordinates are returned.
    if (auto alpha = header.get_real("CRVAL1"), delta = header.get_real("CRVAL2"); alpha && delta)
        return TargetCoordinates{*alpha, *delta, false};
    if (auto alpha = header.get_real("RA"), delta = header.get_real("DEC"); alpha && delta)
        return TargetCoordinates{*alpha, *delta, false};
    if (!parameters.simbad_query) return std::nullopt;
    print_line("SIMBAD query for equatorial coordinates...");
    std::string name = catalogue_name;
    // A configured near_star replaces the catalogue name in the query, and its label is printed
    // with it.
    if (parameters.near_star) {
        print_line(near_star_label + *parameters.near_star);
        name = *parameters.near_star;
    }
    const korvane_util::EquatorialPosition position = korvane_util::get_radec_from_simbad(name);
    // from_simbad is true only on this path, which is what makes target_elevation print the
    // coordinates.
    return TargetCoordinates{position.ra, position.dec, true};
}

ObservingConditions observing_conditions(const RunParameters& parameters, const FitsHeader& header,
                                         const std::string& catalogue_name, const std::string& purpose,
                                         const std::string& near_star_label) {
    // Stops, naming the purpose, on a missing DATE-OBS, longitude, latitude or set of coordinates,
    // in that order.
    const std::optional<std::string> date = header.get_text("DATE-OBS");
    if (!date)
        stop(1, "ERROR: Use " + purpose + " parameter, but DATE_OBS key not find in images FITS header.");
    if (!parameters.longitude)
        stop(1, {"ERROR: Use of " + purpose + " parameter, but observatory",
                 "longitude not defined in configuration file."});
    if (!parameters.latitude)
        stop(1, {"ERROR: Use of " + purpose + " parameter, but observatory",
                 "latitude not defined in configuration file."});
    const std::optional<TargetCoordinates> coordinates =
        target_coordinates(parameters, header, catalogue_name, near_star_label);
    if (!coordinates)
        stop(1,
             {"ERROR: access to SIMBAD fail.",
              "(because use of " + purpose +
                  " parameter, but simbad parameter is not defined and CRVAL1 or CRVAL2 not find in images "
                  "FITS header.)"});
    return {*date, *parameters.longitude, *parameters.latitude, *coordinates};
}

PreparedTarget prepare_target(const RunContext& context, const RunParameters& parameters, BatchState& state,
                              const ObservationEntry& entry) {
    // Checks every input file before the banner and the preprocessing, so a missing file stops the
    // run before any work.
    check_input_files(context, entry);
    const std::string stars(52, '*');
    print_line(stars);
    print_line("Target: " + entry.catalogue_name);
    print_line(stars);

    PreparedTarget target;
    target.entry = entry;
    korvane_util::PreprocessingResult result = run_preprocessing(context, parameters, entry);
    target.stack = std::move(result.stack);
    target.dark_coefficient = result.dark_coefficient;
    target.hot_pixel_count = result.hot_pixel_count;
    target.offset_used = result.offset_used;
    target.dark_used = result.dark_used;
    target.flat_used = result.flat_used;
    // t refers to the local target and the shared state, and is used only within this call.
    const TargetContext t{context, parameters, state, target};
    write_announced_check(t, "_step1", target.stack);
    // With check_mode 1, the hot pixel count is printed when hot-pixel removal was asked for.
    if (t.check()) {
        if (parameters.hot_pixels != 0)
            print_line("Number of hot pixels = " + std::to_string(target.hot_pixel_count) + " on " +
                       std::to_string(target.stack.plane_size()) + " pixels");
    }
    // Dates are checked before anything reads them, including the elevation below.
    check_dates(context, target);
    // Window checks come before any measurement or extraction that uses those rows and columns.
    check_windows(context, parameters, target);
    check_line_windows(context, parameters, target);
    sum_exposures(context, target);
    if (target.dark_coefficient != 0.0) print_line("Dark coefficient = " + fixed(target.dark_coefficient, 3));
    print_line("Total exposure time = " + fixed(target.total_exposure, 1) + " seconds");
    // Must come before check_trace_search and measure_tilt_and_row, which read the bin height and
    // sky zones it may settle.
    settle_automatic_zones(parameters, state, target);
    // elevation stays unset when no atmospheric correction is asked for.
    if (parameters.corr_atmo || parameters.corr_atmo2)
        target.elevation = target_elevation(parameters, target);
    check_trace_search(context, parameters, state, target);
    measure_tilt_and_row(context, parameters, state, target);
    if (t.check()) announce_check("_step2");
    return target;
}

}  // namespace korvane
