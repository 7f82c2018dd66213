/*
 * Maps the calib_mode number, and for some values the line_type text, onto a CalibrationMode
 * through two tables: rows whose mode depends on line_type and rows that map directly.
 * resolve_calibration_mode validates in a fixed order before any table lookup. Every rejected
 * value ends the run through korvane_util::stop with status 1.
 */
#include "engine/mode_resolution.h"

#include <climits>
#include <cmath>
#include <string_view>
#include <vector>

#include "toolkit/console.h"

namespace korvane {

namespace {

using enum CalibrationMode;

struct LineTypeChoice {
    std::string_view line_type;  // compared exactly, case included
    CalibrationMode mode;
};

// calib_mode values that read line_type, the internal mode of each accepted line_type, and the
// message for any other.
struct LineTypeRow {
    int calib_mode;
    std::vector<LineTypeChoice> choices;
    std::string_view error;
};

const LineTypeRow kLineTypeRows[] = {
    {0,
     {{"external", calib_lamp}, {"lateral", lateral_lines}},
     "CONFIGURATION ERROR: The parametrer line_type must be external, lateral."},
    {1,
     {{"none", calib_poly},
      {"external", lamp_shift},
      {"lateral", lateral_shift},
      {"emission", emission_shift},
      {"absorption", absorption_shift}},
     "CONFIGURATION ERROR: The parametrer line_type must be none, external, lateral, emission or "
     "absorption."},
    {-1,
     {{"cold", star_g_to_poly}, {"hot", star_a_to_poly}},
     "CONFIGURATION ERROR: The parametrer line_type must be hot or cold."},
};

// calib_mode values that take no line_type.
struct DirectRow {
    int calib_mode;
    CalibrationMode mode;
};

const DirectRow kDirectRows[] = {{-2, star_to_poly}, {-3, lamp_to_poly},   {-4, points_to_poly},
                                 {-5, raw_profile},  {-6, star_g_to_poly}, {-7, star_a_to_poly}};

constexpr std::string_view kNotNumber = "CONFIGURATION ERROR: calib_mode parameter is not a number.";
constexpr std::string_view kLineTypeMandatory = "CONFIGURATION ERROR: line_type parameter is mandatory.";
constexpr std::string_view kAboveOne = "CONFIGURATION ERROR: calib_mode value must be 1 or 2.";

// Called only for rows 0, 1 and -1, whose line_type presence is checked before the lookup, so the
// pointer is set here. A non-text line_type, or a text not in the row's list, reaches the row's
// error.
CalibrationMode by_line_type(const LineTypeRow& row, const ConfigValue* line_type) {
    if (line_type->is_text())
        for (const LineTypeChoice& choice : row.choices)
            if (line_type->as_text() == choice.line_type) return choice.mode;
    korvane_util::stop(1, row.error);
}

}  // namespace

CalibrationMode resolve_calibration_mode(const ConfigValue& configuration) {
    const ConfigValue* calib_mode = configuration.find("calib_mode");
    if (!calib_mode) return none;
    if (!calib_mode->is_number()) korvane_util::stop(1, kNotNumber);
    const double m = calib_mode->as_number();
    const ConfigValue* line_type = configuration.find("line_type");
    // This runs before the m > 1 check, so calib_mode 2 without line_type reports the missing
    // line_type rather than the range. A fraction such as 0.5 also needs line_type.
    if ((m >= 0 || m == -1) && !line_type) korvane_util::stop(1, kLineTypeMandatory);
    if (m > 1) korvane_util::stop(1, kAboveOne);
    for (const LineTypeRow& row : kLineTypeRows)
        if (m == row.calib_mode) return by_line_type(row, line_type);
    for (const DirectRow& row : kDirectRows)
        if (m == row.calib_mode) return row.mode;
    // Integral values below -7 that fit an int are cast unchanged, e.g. -9 gives mode -9.
    // Fractions such as -0.5 or -7.5 match nothing and fall through to none.
    if (m < -7 && m >= INT_MIN && std::floor(m) == m)
        return static_cast<CalibrationMode>(static_cast<int>(m));
    return none;
}

}  // namespace korvane
