/*
 * Holds one row of flags for each calibration mode and returns the row that matches. Each row
 * gives the mode followed by eleven flags in the order of the column comment. traits searches the
 * table linearly; a mode with no row gets a fallback whose mode is none and whose flags are all
 * false. Callers such as run_batch test these flags instead of switching on the mode.
 */
#include "engine/calibration_mode.h"

#include <algorithm>
#include <iterator>

namespace korvane {

namespace {

using enum CalibrationMode;

// clang-format off
constexpr ModeTraits kModeTraits[] = {
    //  mode              known  lamp   sum    lateral trace  law    fit    shift  first  only   reference
    {calib_lamp,       true,  true,  true,  false, false, false, true,  false, false, false, false},
    {calib_poly,       true,  false, false, false, false, true,  false, false, false, false, false},
    {lamp_shift,       true,  true,  true,  false, false, true,  false, true,  false, false, false},
    {lateral_lines,    true,  false, true,  true,  false, false, true,  false, false, false, false},
    {lateral_shift,    true,  false, true,  true,  false, true,  false, true,  false, false, false},
    {emission_shift,   true,  false, false, false, true,  true,  false, true,  false, false, false},
    {absorption_shift, true,  false, false, false, true,  true,  false, true,  false, false, false},
    {star_to_poly,     true,  false, false, false, false, false, false, false, true,  true,  false},
    {lamp_to_poly,     true,  false, true,  false, false, false, false, false, true,  true,  false},
    {gain_noise,       true,  false, false, false, false, false, false, false, false, true,  false},
    {points_to_poly,   true,  false, false, false, false, false, false, false, false, true,  false},
    {raw_profile,      true,  false, false, false, false, false, false, false, true,  true,  false},
    {star_g_to_poly,   true,  false, false, false, false, false, false, false, true,  true,  true},
    {star_a_to_poly,   true,  false, false, false, false, false, false, false, true,  true,  true},
};
// clang-format on

}  // namespace

const ModeTraits& traits(CalibrationMode mode) {
    // The fallback is static, so the reference returned for an unlisted mode stays valid.
    static constexpr ModeTraits kUnknown{none,  false, false, false, false, false,
                                         false, false, false, false, false, false};
    // The first row with the mode wins, so the order of rows matters only if a mode were listed
    // twice.
    const auto row = std::find_if(std::begin(kModeTraits), std::end(kModeTraits),
                                  [mode](const ModeTraits& t) { return t.mode == mode; });
    return row == std::end(kModeTraits) ? kUnknown : *row;
}

}  // namespace korvane
