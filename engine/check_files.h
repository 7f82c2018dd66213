// Check files of a run: intermediate images and profiles written into the working directory with
// check_mode 1 (and a few in every run), each announced by a "$$$$$ -> name" line where the run
// says so.
#pragma once

#include <span>
#include <string>

#include "toolkit/fits_header.h"
#include "toolkit/image.h"

namespace korvane {

struct RunContext;
struct TargetContext;

// Prints "$$$$$ -> " + name.
void announce_check(const std::string& name);

// PATH + name + extension as a 32-bit float image with the given header.
void write_check_image(const RunContext& context, const std::string& name, const korvane_util::Image& image,
                       const korvane_util::FitsHeader& header);

// With check_mode 1 only: the image as PATH + name + extension, then "$$$$$ -> name".
void write_announced_check(const TargetContext& t, const std::string& name, const korvane_util::Image& image,
                           const korvane_util::FitsHeader& header);
// The same with the first image of a stack and its header.
void write_announced_check(const TargetContext& t, const std::string& name,
                           const korvane_util::ImageStack& stack);

// PATH + name + extension as a profile with a pixel axis (CRVAL1 0, CDELT1 1).
void write_check_profile(const RunContext& context, const std::string& name, std::span<const double> profile);

// The same with a wavelength axis: CRVAL1 = grid.front(), CDELT1 = (last - first) / (points - 1).
void write_check_profile(const RunContext& context, const std::string& name, std::span<const double> profile,
                         std::span<const double> grid);

// Header of a profile on an evenly spaced grid (the minimal header with the grid's axis).
korvane_util::FitsHeader grid_profile_header(std::span<const double> grid);

}  // namespace korvane
