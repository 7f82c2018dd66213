#include "tools/simulator/validation_lines.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace korvane_sim {

namespace {

// Deep and narrow: on a bright star their centres are measured to about a thousandth of a column
// while the instrument's line spread gives most of their width.
constexpr double line_depth = 0.8;
constexpr double line_sigma = 0.15;  // angstroms

// Strong lines (the Balmer lines) bend the continuum far into their wings: the validation lines
// keep this many angstroms away from them; from weaker lines and the sky lines, this many
// line-spread widths.
constexpr double strong_line_depth = 0.3;
constexpr double strong_line_clearance = 40.0;
constexpr double weak_line_clearance = 6.0;
// Validation lines keep this many line-spread widths from each other.
constexpr double own_clearance = 5.0;

// The golden ratio's fractional part: successive multiples spread evenly over [0, 1).
constexpr double phase_step = 0.6180339887498949;

bool clear_of(double column, double observed, const Instrument& instrument, const SourceModel& target,
              const std::vector<double>& taken_columns) {
    const double spread = instrument.lsf_fwhm * instrument.dispersion_slope(column);
    for (const AbsorptionLine& line : target.absorption) {
        const double at = line.wavelength * (1.0 + target.velocity / speed_of_light);
        const double clearance = line.depth >= strong_line_depth
                                     ? strong_line_clearance
                                     : weak_line_clearance * spread + 3.0 * line.sigma;
        if (std::abs(at - observed) < clearance) return false;
    }
    for (const NarrowLine& line : sky_lines())
        if (std::abs(line.wavelength - observed) < weak_line_clearance * spread) return false;
    for (double taken : taken_columns)
        if (std::abs(taken - column) < own_clearance * instrument.lsf_fwhm) return false;
    return true;
}

}  // namespace

std::vector<double> validation_line_wavelengths(const Instrument& instrument, const SourceModel& target,
                                                int count) {
    const double doppler = 1.0 + target.velocity / speed_of_light;
    // The whole columns where a line would be clear of the target's and the sky's lines; the
    // validation lines are then taken evenly by rank among them, so that they spread over the
    // detector around the gaps.
    std::vector<double> free_columns;
    for (int column = instrument.columns / 10; column < 9 * instrument.columns / 10; ++column)
        if (clear_of(column, instrument.wavelength(column), instrument, target, {}))
            free_columns.push_back(column);
    std::vector<double> rest, columns;
    for (int k = 0; k < count && !free_columns.empty(); ++k) {
        const auto rank = static_cast<std::size_t>((k + 0.5) * free_columns.size() / count);
        // Each line keeps its own sub-pixel phase, so that the lines sample every phase of a column.
        const double column = free_columns[rank] + std::fmod(k * phase_step, 1.0);
        const double observed = instrument.wavelength(column);
        if (!clear_of(column, observed, instrument, target, columns)) continue;
        rest.push_back(observed / doppler);
        columns.push_back(column);
    }
    if (static_cast<int>(rest.size()) < count)
        throw std::invalid_argument("only " + std::to_string(rest.size()) + " validation lines fit on " +
                                    std::to_string(instrument.columns) + " columns, " +
                                    std::to_string(count) + " asked");
    return rest;
}

void add_validation_lines(SourceModel& target, const std::vector<double>& rest_wavelengths) {
    for (double wavelength : rest_wavelengths)
        target.absorption.push_back({wavelength, line_depth, line_sigma, line_sigma, 0.0});
}

}  // namespace korvane_sim
