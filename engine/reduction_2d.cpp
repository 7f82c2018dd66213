/*
 * Reduces a target's image stack to raw extracted profiles. It sums and filters the lamp images
 * when a lamp is used, finds the trace rows, and builds a calibration sum. It then filters the
 * stack and corrects its tilt, slant and smile, before subtracting the sky and extracting.
 * Sequence carries the context, the stack it straightens in place, and the ReducedTarget being
 * filled. The geometric corrections and the Gaussian smoothing are queued in `pending` and applied
 * in one straighten call: early when a check file or the lateral line search needs the stack as
 * corrected so far, and always at the smile step. The calibration sum is corrected immediately at
 * each step. reduce_target fixes the order, and modes that end at the first target stop before sky
 * subtraction.
 */
#include "engine/reduction_2d.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/check_files.h"
#include "engine/formats.h"
#include "engine/output_files.h"
#include "engine/parameters.h"
#include "engine/run_context.h"
#include "engine/uncertainty_spectrum.h"
#include "toolkit/console.h"
#include "toolkit/extraction.h"
#include "toolkit/fits_files.h"
#include "toolkit/geometry_corrections.h"
#include "toolkit/line_identification.h"
#include "toolkit/numeric/statistics.h"
#include "toolkit/preprocessing.h"
#include "toolkit/sky_subtraction.h"
#include "toolkit/stack_filters.h"
#include "toolkit/straightening.h"
#include "toolkit/trace_geometry.h"

namespace korvane {

using korvane_util::FitsHeader;
using korvane_util::FloatStack;
using korvane_util::Image;
using korvane_util::image_as_doubles;
using korvane_util::ImageStack;
using korvane_util::print_line;
using korvane_util::stop;

namespace {

using enum CalibrationMode;

// The target's context, plus the stack that the steps straighten in place and what they make.
struct Sequence : TargetContext {
    // Refers to target.stack, so every filter and correction here changes the target's own images.
    ImageStack& stack;
    // Filled step by step and moved out by reduce_target.
    ReducedTarget result;
    std::vector<int> row_numbers;  // trace rows as whole numbers, for the band filters
    // Set only when find_posy measured the rows. It makes row_text print rows as whole numbers.
    bool rows_measured = false;
    // The smoothing and corrections of the stack not made yet: they are made together in one
    // sweep when the stack is next read.
    korvane_util::Straightening pending;

    // Sky-zone offset i (0..3) as a whole number.
    int zone(std::size_t i) const { return static_cast<int>(state.sky_zones.at(i)); }
};

// Makes the pending smoothing and corrections of the stack.
void straighten_stack(Sequence& s) {
    korvane_util::straighten(s.stack, s.pending);
    // Clearing `pending` stops the next sweep from applying the same corrections a second time.
    s.pending = {};
}

// Adds all planes pixel by pixel as doubles, with no recentring. A stack with no planes gives a
// zero image of its size.
template <class T>
Image sum_of(const korvane_util::Stack<T>& stack) {
    Image sum(stack.rows(), stack.columns(), 0.0);
    for (std::size_t k = 0; k < stack.count(); ++k) {
        const T* plane = stack.image(k);
        for (std::size_t i = 0; i < sum.size(); ++i) sum.data()[i] += static_cast<double>(plane[i]);
    }
    return sum;
}

std::vector<double> recentring_shifts(std::span<const double> rows) {
    std::vector<double> shifts(rows.size());
    // Each shift moves image k's trace onto the first image's row. For example, rows {100, 102.5,
    // 99} give shifts {0, -2.5, 1}.
    for (std::size_t k = 0; k < rows.size(); ++k) shifts[k] = rows[0] - rows[k];
    return shifts;
}

void filter_lamp(Sequence& s, ImageStack& lamp) {
    const RunParameters& p = s.parameters;
    // Only a narrow source gets the median filter, restricted to the band from posy0 - zone 0 to
    // posy0 + zone 3. The Gaussian filter always runs.
    if (p.wide_source == 0) {
        s.require_zones();
        korvane_util::call_img_median_filtering2(lamp, static_cast<int>(p.kernel_size), s.posy0() - s.zone(0),
                                                 s.posy0() + s.zone(3));
    }
    korvane_util::img_gaussian_filtering(lamp, p.sigma_gauss);
}

// Lamp image k corrected and filtered into `lamp`; the first one gives the check files' images.
void filtered_lamp(Sequence& s, korvane_util::CalibrationFrames& frames, std::size_t k, ImageStack& lamp) {
    // The lamp is read and corrected into plane 0, and its header is kept there.
    FitsHeader header = frames.read(k, lamp);
    lamp.header(0) = std::move(header);
    // Only lamp 0 writes check files, so the lamps filtered in parallel never write them.
    if (k == 0) write_announced_check(s, "_step3", lamp);
    filter_lamp(s, lamp);
    if (k == 0) write_announced_check(s, "_step4", lamp);
}

void add_lamp(Image& sum, const ImageStack& lamp) {
    // Reads plane 0 only. The sum must have the size set by the first lamp.
    const std::int64_t* plane = lamp.image(0);
    for (std::size_t i = 0; i < sum.size(); ++i) sum.data()[i] += static_cast<double>(plane[i]);
}

// The lamp images corrected, filtered and added in index order: the first alone, as it may set
// the frame size and gives the check files, then as many at once as there are threads, so that
// the lamps hold one image per thread beside the target stack and never a stack of their own.
// A failing lamp stops the run as making them in turn would, the first in order.
Image lamp_sum(Sequence& s) {
    const ObservationEntry& entry = s.target.entry;
    korvane_util::CalibrationFrames frames(s.context.working_path, entry.lamp_base, entry.lamp_count, "_dark",
                                           "_offset", "_flat", s.target.dark_used, s.target.offset_used,
                                           s.target.flat_used, s.context.extension);
    // With no lamp frames, an empty image is returned.
    if (frames.count() == 0) return {};
    const bool at_once = korvane_util::readers_may_run_in_parallel();
    // The vector holds one lamp buffer per thread, or a single one when readers may not run in
    // parallel. It is reused by every batch.
    std::vector<ImageStack> lamps(at_once ? static_cast<std::size_t>(std::max(omp_get_max_threads(), 1)) : 1);
    filtered_lamp(s, frames, 0, lamps[0]);
    Image sum(lamps[0].rows(), lamps[0].columns(), 0.0);
    add_lamp(sum, lamps[0]);
    // Frames after the first go in batches of lamps.size(). With 10 frames and 4 buffers, batches
    // start at 1, 5 and 9, with sizes 4, 4 and 1.
    for (std::size_t start = 1; start < frames.count(); start += lamps.size()) {
        const std::size_t batch = std::min(lamps.size(), frames.count() - start);
        std::vector<std::exception_ptr> errors(batch);
#pragma omp parallel for schedule(static) num_threads(static_cast <int>(batch))
        for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(batch); ++i) {
            const korvane_util::HeldStops held;
            const auto j = static_cast<std::size_t>(i);
            try {
                filtered_lamp(s, frames, start + j, lamps[j]);
            } catch (...) {
                errors[j] = std::current_exception();
            }
        }
        // Slots are examined in index order, so the lowest failing index is rethrown, and the sums
        // are added in the same order as a sequential loop would add them.
        for (std::size_t j = 0; j < batch; ++j) {
            if (errors[j]) korvane_util::rethrow_in_turn(errors[j]);
            add_lamp(sum, lamps[j]);
        }
    }
    return sum;
}

// The lamp modes filter their lamp images as they add them (lamp_sum).
void early_filtering(Sequence& s) {
    // For the other modes, only lamp_to_poly is filtered here, around posy0 ± bin. The _step4
    // check is written either way.
    if (s.does().uses_lamp) return;
    if (s.mode() == lamp_to_poly) {
        const RunParameters& p = s.parameters;
        korvane_util::call_img_median_filtering2(s.stack, static_cast<int>(p.kernel_size),
                                                 s.posy0() - s.bin(), s.posy0() + s.bin());
        korvane_util::img_gaussian_filtering(s.stack, p.sigma_gauss);
    }
    write_announced_check(s, "_step4", s.stack);
}

void find_trace_rows(Sequence& s) {
    const RunParameters& p = s.parameters;
    print_line("Geometric correction...");
    std::vector<int> rows;
    // Measured rows come from find_posy2 over the search band when a centre is given, over the
    // posy_exclude band otherwise, and from find_posy with neither. xlimit must be set in every
    // case.
    if (p.trace_row_computed) {
        const double tilt = s.target.tilt_angle;
        if (tilt != 0.0) print_line("");
        print_line("Find trace vertical coordinate...");
        const int x1 = static_cast<int>(p.xlimit->first), x2 = static_cast<int>(p.xlimit->second);
        if (p.trace_search_centre) {
            const RowBand band = trace_search_band(*p.trace_search_centre, s.bin());
            rows = korvane_util::find_posy2(s.stack, x1, x2, static_cast<int>(band.first),
                                            static_cast<int>(band.last), tilt);
        } else if (p.posy_exclude) {
            rows = korvane_util::find_posy2(s.stack, x1, x2, static_cast<int>(p.posy_exclude->first),
                                            static_cast<int>(p.posy_exclude->second), tilt);
        } else {
            rows = korvane_util::find_posy(s.stack, x1, x2, tilt);
        }
        s.rows_measured = true;
    } else {
        print_line("Find trace vertical coordinate...");
        // A fixed trace row is copied to every image of the stack.
        rows.assign(s.stack.count(), static_cast<int>(p.trace_row));
    }
    s.row_numbers = rows;
    // The rows are kept as whole numbers for the band filters and as doubles in the result.
    s.result.rows.assign(rows.begin(), rows.end());
    if (s.check()) {
        announce_check("_step5");
        for (std::size_t k = 0; k < rows.size(); ++k)
            print_line("Img#" + std::to_string(k + 1) + " -> Y = " + std::to_string(rows[k]));
    }
}

std::vector<double> row_values(const Sequence& s) {
    return std::vector<double>(s.result.rows.begin(), s.result.rows.end());
}

void make_calibration_sum(Sequence& s, Image lamp) {
    // In lamp modes the calibration sum is the lamp sum. Otherwise the target stack is summed,
    // with each image shifted by linear interpolation onto the first image's trace row.
    if (!s.does().sums_calibration) return;
    if (s.does().uses_lamp) {
        s.result.calibration_sum = std::move(lamp);
    } else {
        const std::vector<double> shifts = recentring_shifts(row_values(s));
        s.result.calibration_sum = korvane_util::vertical_shift_sum(s.stack, shifts, "linear");
    }
    write_announced_check(s, "_step6", s.result.calibration_sum, s.first_header());
}

// A measured row prints as a whole number, a fixed one as a real.
std::string row_text(const Sequence& s, double value) {
    return s.rows_measured ? natural(static_cast<std::int64_t>(std::lround(value))) : shortest(value);
}

void check_sky_bounds(const Sequence& s) {
    // Only the first image's row is checked: the sky zones must run from at least row 0 up to at
    // most rows - 1. For example, row 50 with zone 0 equal to 60 gives a low limit of -10 and
    // stops the run.
    if (s.parameters.sky_remove != 1 || s.mode() == lamp_to_poly) return;
    s.require_zones();
    const double r = s.result.rows.front();
    const double low = r - s.state.sky_zones[0];
    const double high = r + s.state.sky_zones[3];
    const double height = static_cast<double>(s.stack.rows());
    if (low < 0)
        stop(1, {"CONFIGURATION ERROR: Sky zone out of the image size.",
                 "(ypos = " + row_text(s, r) + "   sky min limit =  " + row_text(s, low) + ")"});
    if (high > height - 1)
        stop(1, {"CONFIGURATION ERROR: Sky zone too large (out of the image size).",
                 "(ypos = " + row_text(s, r) + "   vertical image size = " + natural(std::int64_t(height)) +
                     "   sky max limit =  " + row_text(s, high) + ")"});
}

void median_and_gaussian_filtering(Sequence& s) {
    const RunParameters& p = s.parameters;
    const int kernel = static_cast<int>(p.kernel_size);
    // A narrow source outside lamp_to_poly is median-filtered with its sky zones when the kernel
    // is nonzero; per the message, a negative kernel means the optimal method. A wide source
    // always goes through call_img_median_filtering3. A narrow lamp_to_poly source was already
    // filtered in early_filtering.
    if (p.wide_source == 0 && s.mode() != lamp_to_poly) {
        if (kernel != 0) {
            print_line(kernel > 0 ? "Median filtering..." : "Median filtering (optimal method)...");
            s.require_zones();
            korvane_util::call_img_median_filtering(s.stack, kernel, s.row_numbers, s.state.sky_zones);
        }
    } else if (p.wide_source != 0) {
        print_line("Median filtering...");
        korvane_util::call_img_median_filtering3(s.stack, kernel);
    }
    if (p.sigma_gauss > 0) {
        print_line("Gaussian filtering...");
        // The smoothing is only queued here, and it joins the later geometric corrections in one
        // sweep.
        s.pending.sigma = p.sigma_gauss;
    }
    // The check image must show the filtering, so the queue is applied now when checking.
    if (s.check()) straighten_stack(s);
    write_announced_check(s, "_step7", s.stack);
}

void correct_tilt(Sequence& s) {
    if (s.mode() == lamp_to_poly) return;
    print_line("Tilt correction...");
    const double tilt = s.target.tilt_angle;
    print_line((s.target.tilt_computed ? "Computed tilt angle = " : "Predefined tilt angle = ") +
               fixed(tilt, 3));
    if (tilt != 0.0) {
        // The stack's rotation is queued, while the calibration sum is corrected at once, because
        // the sum is not part of the pending sweep.
        s.pending.tilt = tilt;
        print_line("");  // where the stack's correction ends its messages
        if (s.does().sums_calibration) korvane_util::correct_tilt_one(s.result.calibration_sum, tilt);
    }
    if (s.check()) straighten_stack(s);
    write_announced_check(s, "_step8", s.stack);
}

// The column of the most intense automatic line (the first one on a tie); stops when none.
double strongest_line(const korvane_util::LampLines& lines, const char* failure) {
    if (lines.positions.empty()) stop(1, failure);
    std::size_t best = 0;
    for (std::size_t i = 1; i < lines.prominences.size(); ++i)
        if (lines.prominences[i] > lines.prominences[best]) best = i;
    return lines.positions[best];
}

// The line columns the slant is measured on: line_pos refined on the lamp or the lateral bands, or
// the strongest automatic line; returns the automatic column when one was searched.
std::optional<double> slant_line_columns(Sequence& s) {
    const RunParameters& p = s.parameters;
    std::optional<double> automatic;
    if (p.wide_source == 0) {
        // Given line_pos columns are copied, then refined on the calibration sum in lamp modes or
        // on the lateral bands in lateral modes. Otherwise they stay as given.
        if (p.has_line_pos) {
            s.result.line_positions = p.line_pos;
            if (s.does().uses_lamp) {
                s.require_zones();
                korvane_util::adjust_line_posx(s.result.calibration_sum, s.result.line_positions,
                                               static_cast<double>(p.search_wide), s.posy0() - s.zone(0),
                                               s.posy0() + s.zone(3));
            } else if (s.does().lateral) {
                s.require_zones();
                korvane_util::adjust_line_posx_lateral(s.result.calibration_sum, s.result.line_positions,
                                                       static_cast<double>(p.search_wide),
                                                       s.posy0() - s.zone(0), s.posy0() - s.zone(1),
                                                       s.posy0() + s.zone(2), s.posy0() + s.zone(3));
            }
        } else if (p.auto_calib && p.slant_computed && s.mode() != calib_poly &&
                   !s.does().ends_at_first_target) {
            const double w1 = p.auto_calib->first, w2 = p.auto_calib->second;
            if (s.does().uses_lamp) {
                const std::vector<double> profile = korvane_util::extract_spec_one(
                    s.result.calibration_sum, s.posy0() - s.bin(), s.posy0() + s.bin());
                if (s.check()) write_check_profile(s.context, "_profile00", profile);
                automatic = strongest_line(korvane_util::auto_calib_lines(profile, w1, w2, p.auto_calib_th,
                                                                          static_cast<int>(p.check_mode)),
                                           "ERROR: automatic lines seach fail.");
            } else if (s.does().lateral) {
                announce_check("_step61");
                s.require_zones();
                // The lateral bands are read from the stack, so the queued smoothing and tilt are
                // applied first.
                straighten_stack(s);
                const Image lateral =
                    korvane_util::get_calib_lateral(s.stack, s.posy0() - s.zone(0), s.posy0() - s.zone(1),
                                                    s.posy0() + s.zone(2), s.posy0() + s.zone(3));
                std::vector<double> first(lateral.rows());
                // get_calib_lateral gives columns × images, so column 0 is the first image's
                // lateral profile.
                for (std::size_t x = 0; x < lateral.rows(); ++x) first[x] = lateral(x, 0);
                if (s.check()) write_check_profile(s.context, "_profile00", first);
                automatic = strongest_line(korvane_util::auto_calib_lines(first, w1, w2, p.auto_calib_th,
                                                                          static_cast<int>(p.check_mode)),
                                           "ERROR : Automatic lines search failure.");
            }
        }
    } else if (p.has_line_pos && s.mode() == lamp_shift) {
        s.result.line_positions = p.line_pos;
    }
    if (s.check()) announce_check("_step81");
    return automatic;
}

std::string joined_columns(const std::vector<int>& columns) {
    std::string text;
    // Builds a comma-separated list, for example "120, 480, 905".
    for (std::size_t i = 0; i < columns.size(); ++i) text += (i ? ", " : "") + std::to_string(columns[i]);
    return text;
}

void correct_slant(Sequence& s, std::optional<double> automatic_column) {
    const RunParameters& p = s.parameters;
    double slant = p.slant_angle;
    if (p.wide_source == 0) {
        // By default the slant is measured over posy0 ± 4 bins; posy0 200 with bin 10 gives rows
        // 160 to 240. Other modes than lamp_to_poly use the outer sky limits instead.
        int first = s.posy0() - 4 * s.bin(), last = s.posy0() + 4 * s.bin();
        if (s.mode() != lamp_to_poly) {
            s.require_zones();
            first = s.posy0() - s.zone(0);
            last = s.posy0() + s.zone(3);
        }
        std::vector<int> columns;
        if (p.has_line_pos) {
            // Line positions are truncated to whole columns.
            for (double x : s.result.line_positions) columns.push_back(static_cast<int>(x));
            if (s.check()) print_line("Line used for slant evaluation at x = " + joined_columns(columns));
        } else if (automatic_column && p.slant_computed) {
            columns.push_back(static_cast<int>(*automatic_column));
        }
        print_line("Slant correction...");
        if (p.slant_computed) {
            if (columns.empty())
                stop(1, {"CONFIGURATION ERROR: the slant cannot be measured without calibration lines.",
                         "(give line_pos, auto_calib, or a fixed slant)"});
            if (s.result.calibration_sum.empty())
                stop(1, "CONFIGURATION ERROR: slant parameter is mandatory.");
            std::vector<double> angles;
            for (int column : columns)
                angles.push_back(korvane_util::compute_slant(s.result.calibration_sum, column, first, last));
            // Each line column gives its own angle, and their median becomes the slant.
            slant = korvane_util::median(angles);
            s.result.slant_computed = true;
            print_line("Computed slant angle = " + fixed(slant, 3));
        } else {
            print_line("Predefined slant angle = " + fixed(slant, 3));
        }
    } else {
        print_line("Slant correction...");
        print_line("Predefined slant angle = " + fixed(slant, 3));
    }
    s.result.slant_angle = slant;
    if (slant != 0.0) {
        // The slant is queued with posy0 as its pivot row, while the calibration sum is corrected
        // immediately around the same row.
        s.pending.slant = slant;
        s.pending.slant_row = s.posy0();
        print_line("");  // where the stack's correction ends its messages
        if (s.does().sums_calibration)
            korvane_util::correct_slant_one(s.result.calibration_sum, slant, s.posy0());
    }
}

void correct_smile(Sequence& s) {
    const double radius = s.parameters.smile_radius;
    if (radius != 0.0) {
        print_line("Smile correction...");
        // The radius is applied with its sign reversed, both to the stack and to the calibration
        // sum.
        s.pending.smile_radius = -radius;
        s.pending.smile_row = s.posy0();
        print_line("");  // where the stack's correction ends its messages
        if (s.does().sums_calibration)
            korvane_util::correct_smile_one(s.result.calibration_sum, s.posy0(), -radius);
    }
    // This sweep always runs, so the stack carries every queued correction before the profiles are
    // read from it.
    straighten_stack(s);
    const Image first = image_as_doubles(s.stack, 0);
    // _check_smile and _check_smile_sum are written whatever the check mode.
    write_check_image(s.context, "_check_smile", first, s.first_header());
    if (s.does().sums_calibration)
        write_check_image(s.context, "_check_smile_sum", s.result.calibration_sum, s.first_header());
    if (s.check()) {
        write_check_image(s.context, "_step9", first, s.first_header());
        if (s.does().sums_calibration)
            write_check_image(s.context, "_step91", s.result.calibration_sum, s.first_header());
        print_line("$$$$ -> _step9");
    }
}

// Columns x images, as the lamp-profile functions give them, to images x columns.
Image transposed(const Image& columns_by_images) {
    Image out(columns_by_images.columns(), columns_by_images.rows());
    for (std::size_t x = 0; x < columns_by_images.rows(); ++x)
        for (std::size_t k = 0; k < columns_by_images.columns(); ++k) out(k, x) = columns_by_images(x, k);
    return out;
}

void calibration_profiles(Sequence& s) {
    // Lateral modes read the bands between the sky zones, and line-on-trace modes read peaks along
    // each trace row over the binning height. Other modes leave lateral_profiles untouched.
    if (s.does().lateral) {
        s.require_zones();
        s.result.lateral_profiles =
            transposed(korvane_util::get_calib_lateral(s.stack, s.posy0() - s.zone(0), s.posy0() - s.zone(1),
                                                       s.posy0() + s.zone(2), s.posy0() + s.zone(3)));
    } else if (s.does().lines_on_trace) {
        s.result.lateral_profiles =
            transposed(korvane_util::get_calib_peak(s.stack, row_values(s), static_cast<double>(s.bin())));
    }
}

template <class T>
void sum_and_extract(Sequence& s, korvane_util::Stack<T>& stack) {
    const RunParameters& p = s.parameters;
    const std::vector<double> rows = row_values(s);
    // Recentring is skipped only for a wide source with standard extraction.
    const bool recentre = p.extract_mode != 0 || p.wide_source == 0;
    s.result.object_sum = object_sum(stack, rows, recentre);
    if (p.wide_source == 0 || s.check()) {
        const Image marked = zone_check_image(s.result.object_sum, rows.front(), s.state.sky_zones, s.bin());
        // _check_bin is written for narrow sources; check mode adds the plain sum and the marked
        // one.
        if (p.wide_source == 0) write_check_image(s.context, "_check_bin", marked, s.first_header());
        if (s.check()) {
            write_check_image(s.context, "_step10", s.result.object_sum, s.first_header());
            write_check_image(s.context, "_step101", marked, s.first_header());
        }
    }
    // Integer division: a bin of 7 gives a half height of 3.
    const int half_height = s.bin() / 2;
    // Mode 0 is the standard extraction, mode 1 is Horne's optimal extraction, and every other
    // value takes the iterative extraction with cosmic rejection.
    switch (p.extract_mode) {
        case 0:
            print_line("Profile standard extraction...");
            s.result.raw_profiles = korvane_util::extract_spec(stack, rows, static_cast<double>(s.bin()));
            break;
        case 1:
            print_line("Profile extraction (optimal method)...");
            s.result.raw_profiles = korvane_util::extract_spec_opt_horne(
                stack, rows, half_height, p.detector_gain, p.readout_noise, kOptimalProfileHalfWindow);
            break;
        default:
            s.result.raw_profiles = korvane_util::extract_spec_opt_iter_cosmic(
                stack, rows, half_height, p.detector_gain, p.readout_noise, kOptimalProfileHalfWindow,
                kCosmicRejectionSigma);
            break;
    }
    if (s.check()) {
        if (p.extract_mode != 0) announce_check("_step9");
        const Image& raw = s.result.raw_profiles;
        write_check_profile(s.context, "_profile1", std::span<const double>(raw.row(0), raw.columns()));
        announce_check("_step10");
    }
}

void subtract_sky_and_extract(Sequence& s) {
    const RunParameters& p = s.parameters;
    const std::vector<double> rows = row_values(s);
    if (s.check() && p.extract_mode != 0) {
        write_check_image(s.context, "_step90", image_as_doubles(s.stack, 0), s.first_header());
    }
    // The uncertainty spectrum reads the pixels' noise off the images as they stand, sky included.
    std::vector<korvane_util::FrameVariance> pixel_noise;
    // Per the existing comment, the noise is read before any sky subtraction below.
    if (p.error_spectrum == 1) pixel_noise = pixel_variances(s, s.stack);
    std::optional<FloatStack> polynomial_sky;
    if (p.sky_remove == 1) {
        s.require_zones();
        if (p.sky_mode == 1) {
            print_line(p.extract_mode == 0 ? "Sky substraction (optimal method...)"
                                           : "Sky substraction (optimal method)...");
            // The polynomial sky gives a separate float stack, while the quick method subtracts
            // from the stack in place.
            polynomial_sky = korvane_util::subsky_vectorized(s.stack, rows, s.state.sky_zones, 2);
        } else {
            print_line("Sky substraction...");
            korvane_util::subsky_quick(s.stack, rows, s.state.sky_zones);
        }
    }
    if (s.check()) {
        const Image first =
            polynomial_sky ? image_as_doubles(*polynomial_sky, 0) : image_as_doubles(s.stack, 0);
        write_check_image(s.context, p.extract_mode == 0 ? "_step10" : "_step9", first, s.first_header());
    }
    // Profiles come from the polynomial stack when one was made, and otherwise from the stack
    // itself.
    if (polynomial_sky)
        sum_and_extract(s, *polynomial_sky);
    else
        sum_and_extract(s, s.stack);
    if (p.error_spectrum == 1) store_raw_variance(s, pixel_noise, s.stack, rows, s.result);
}

}  // namespace

template <class T>
Image object_sum(const korvane_util::Stack<T>& stack, std::span<const double> rows, bool recentre) {
    // Without recentring, the images are summed as they lie.
    if (!recentre) return sum_of(stack);
    const std::vector<double> shifts = recentring_shifts(rows);
    return korvane_util::vertical_shift_sum(stack, shifts, "linear");
}

// Instantiated for both stack types that sum_and_extract passes in.
template Image object_sum(const ImageStack&, std::span<const double>, bool);
template Image object_sum(const FloatStack&, std::span<const double>, bool);

Image zone_check_image(const Image& sum, double r, const std::vector<double>& sky, int bin_height) {
    Image marked = sum;
    const auto mark = [&](double row, double value) {
        const long y = static_cast<long>(row);
        // The row is truncated, so 94.5 marks row 94. Rows outside the image are skipped.
        if (y < 0 || y >= static_cast<long>(marked.rows())) return;
        std::fill(marked.row(static_cast<std::size_t>(y)),
                  marked.row(static_cast<std::size_t>(y)) + marked.columns(), value);
    };
    if (sky.size() == 4) {
        // With four sky offsets, their limits are marked around r at one level.
        for (double row : {r - sky[0], r - sky[1], r + sky[2], r + sky[3]}) mark(row, 16383.0);
    }
    const double half = static_cast<double>(bin_height) / 2.0;
    // The bin limits are drawn after the sky limits, so they overwrite any sky mark on the same
    // row. With r = 100 and a bin height of 10, rows 95 and 105 are marked.
    mark(r - half, 65535.0);
    mark(r + half, 65535.0);
    return marked;
}

ReducedTarget reduce_target(const RunContext& context, const RunParameters& parameters,
                            const BatchState& state, PreparedTarget& target) {
    Sequence s{{context, parameters, state, target}, target.stack, {}, {}, false};
    Image lamp;
    // The lamps are summed before the stack is filtered, because lamp_sum filters each lamp on its
    // own.
    if (s.does().uses_lamp) lamp = lamp_sum(s);
    early_filtering(s);
    find_trace_rows(s);
    make_calibration_sum(s, std::move(lamp));
    check_sky_bounds(s);
    median_and_gaussian_filtering(s);
    correct_tilt(s);
    const std::optional<double> automatic_column = slant_line_columns(s);
    correct_slant(s, automatic_column);
    correct_smile(s);
    calibration_profiles(s);
    // These modes need only the calibration data and skip the sky subtraction and extraction.
    if (s.does().ends_at_first_target) return std::move(s.result);
    subtract_sky_and_extract(s);
    return std::move(s.result);
}

}  // namespace korvane
