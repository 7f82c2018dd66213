// Off-screen pictures of a run: line plots rendered into PNG files (PLplot's cairo driver,
// 640 x 480 pixels) and 8-bit grey PNG images. PLplot keeps process-wide state, so every plot
// is drawn under one lock; nothing is ever shown on screen.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "toolkit/image.h"

namespace korvane {

// y against x with the title and axis labels.
void plot_profile_png(const std::string& file, std::span<const double> x, std::span<const double> y,
                      const std::string& title, const std::string& x_label, const std::string& y_label);

// The profile against the sample index, with dot markers with red edges at (position, peak),
// each labelled (font size 8, rotated 90°, 10 points above the marker, centred).
void plot_lines_png(const std::string& file, std::span<const double> profile,
                    std::span<const double> positions, std::span<const double> peaks,
                    const std::vector<std::string>& labels, const std::string& title);

// The image as an 8-bit grey PNG, values rounded and clipped to 0..255, row 0 at the top.
void save_grey_png(const std::string& file, const korvane_util::Image& image);

}  // namespace korvane
