/*
 * Writes check images and profiles into the run's working directory as name plus the run's
 * extension. The announced forms write only when the target's check() holds, and they print the
 * "$$$$$ -> name" line after the file is saved. The profile writers build a one-axis header: a
 * pixel axis that starts at 0 with step 1, or a wavelength axis that grid_profile_header derives
 * from the grid.
 */
#include "engine/check_files.h"

#include "engine/output_files.h"
#include "engine/run_context.h"
#include "engine/target.h"
#include "toolkit/console.h"
#include "toolkit/fits_wavelength.h"

namespace korvane {

void announce_check(const std::string& name) { korvane_util::print_line("$$$$$ -> " + name); }

void write_check_image(const RunContext& context, const std::string& name, const korvane_util::Image& image,
                       const korvane_util::FitsHeader& header) {
    save_image_file(context.working_path + name, image, header, context.extension);
}

void write_announced_check(const TargetContext& t, const std::string& name, const korvane_util::Image& image,
                           const korvane_util::FitsHeader& header) {
    // When checks are off, nothing is written and nothing is printed.
    if (!t.check()) return;
    write_check_image(t.context, name, image, header);
    // The announcement follows the save, so the line only appears after the file call has
    // returned.
    announce_check(name);
}

void write_announced_check(const TargetContext& t, const std::string& name,
                           const korvane_util::ImageStack& stack) {
    // The check is tested here, before image_as_doubles, so a run without checks never converts
    // the stack's first image; the inner call tests it again.
    if (t.check()) write_announced_check(t, name, korvane_util::image_as_doubles(stack, 0), stack.header(0));
}

void write_check_profile(const RunContext& context, const std::string& name,
                         std::span<const double> profile) {
    save_profile_file(context.working_path + name + context.extension, profile,
                      korvane_util::minimal_profile_header(profile.size(), 0.0, 1.0));
}

korvane_util::FitsHeader grid_profile_header(std::span<const double> grid) {
    // The step is the mean spacing from the first point to the last: a grid 500, 501, 502, 503,
    // 504 gives (504 - 500) / 4 = 1. A grid of one point or none gets step 1 and so never divides
    // by zero; an empty grid starts at 0.
    const double step =
        grid.size() > 1 ? (grid.back() - grid.front()) / static_cast<double>(grid.size() - 1) : 1.0;
    return korvane_util::minimal_profile_header(grid.size(), grid.empty() ? 0.0 : grid.front(), step);
}

void write_check_profile(const RunContext& context, const std::string& name, std::span<const double> profile,
                         std::span<const double> grid) {
    save_profile_file(context.working_path + name + context.extension, profile, grid_profile_header(grid));
}

}  // namespace korvane
