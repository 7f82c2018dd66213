// Second stage of a target: the 2D reduction sequence. The stack is filtered and straightened in
// place (tilt, slant, smile), the trace rows are found, the calibration sum and lateral profiles
// are made where the mode needs them, the sky is removed and one raw profile per image extracted.
#pragma once

#include <span>
#include <vector>

#include "engine/target.h"

namespace korvane {

struct RunContext;
struct RunParameters;

// Runs the sequence on `target.stack`. The calibration-only modes -1, -2, -5, -6 and -7 leave it
// after the geometric corrections and the calibration profiles: their result has no raw
// profiles and no object sum, and `target.stack` holds the corrected images.
ReducedTarget reduce_target(const RunContext& context, const RunParameters& parameters,
                            const BatchState& state, PreparedTarget& target);

// Object sum: the images moved vertically onto the first image's row (linear interpolation) and
// summed; without recentring they are summed as they are.
template <class T>
korvane_util::Image object_sum(const korvane_util::Stack<T>& stack, std::span<const double> rows,
                               bool recentre);

// The zone check image _check_bin: a copy of the object sum with the sky-zone rows of the first
// trace row r set to 16383 (when four zones are given) and then rows r - H/2 and r + H/2 to 65535.
korvane_util::Image zone_check_image(const korvane_util::Image& sum, double r, const std::vector<double>& sky,
                                     int bin_height);

}  // namespace korvane
