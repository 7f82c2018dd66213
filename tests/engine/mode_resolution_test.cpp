/*
 * Checks resolve_calibration_mode against a table of small YAML configurations. Each row is
 * parsed, resolved inside korvane_test::capture, and then must either finish with no stop and the
 * expected mode_number, or stop with status 1 after printing exactly its error line and "End.".
 * The rows show that calib_mode 0, 1 and -1 need line_type, which is matched case-sensitively.
 * calib_mode -2 to -8 resolve without reading it.
 */
#include "engine/mode_resolution.h"

#include <gtest/gtest.h>

#include "engine/configuration.h"
#include "tests/support/capture.h"

namespace korvane {
namespace {

struct ModeCase {
    const char* configuration;
    int mode;             // when message is empty
    const char* message;  // the error line before "End."
};

class CalibrationModeTable : public ::testing::TestWithParam<ModeCase> {};

TEST_P(CalibrationModeTable, ResolvesOrStops) {
    const ModeCase& c = GetParam();
    const ConfigValue configuration = parse_yaml(c.configuration);
    // mode starts at 0 and is compared only on rows without a message, so the mode field of an
    // error row is ignored.
    int mode = 0;
    auto run = korvane_test::capture([&] { mode = mode_number(resolve_calibration_mode(configuration)); });
    if (*c.message == '\0') {
        EXPECT_FALSE(run.stop_status) << run.output;
        EXPECT_EQ(mode, c.mode);
    } else {
        EXPECT_EQ(run.stop_status, 1);
        EXPECT_EQ(run.lines, (std::vector<std::string>{c.message, "End."}));
    }
}

// kNone is what rows expect when calib_mode is missing or is not a whole number, such as 0.5 and
// -7.5. A value of 1.0 still resolves like 1, and true counts as 1, giving 2 with line_type
// external.
constexpr int kNone = mode_number(CalibrationMode::none);
constexpr const char* kMandatory = "CONFIGURATION ERROR: line_type parameter is mandatory.";
constexpr const char* kZero = "CONFIGURATION ERROR: The parametrer line_type must be external, lateral.";
constexpr const char* kOne =
    "CONFIGURATION ERROR: The parametrer line_type must be none, external, lateral, emission or absorption.";
constexpr const char* kMinusOne = "CONFIGURATION ERROR: The parametrer line_type must be hot or cold.";
constexpr const char* kAbove = "CONFIGURATION ERROR: calib_mode value must be 1 or 2.";

// Mapping shown by the rows: calib_mode 0 gives 0 for external and 3 for lateral. calib_mode 1
// gives 1, 2, 4, 5 and 6 for none, external, lateral, emission and absorption. -1 gives -6 for
// cold and -7 for hot. -2 and -3 become -1 and -2, while -4 to -8 keep their value.
INSTANTIATE_TEST_SUITE_P(
    CalibrationMode, CalibrationModeTable,
    ::testing::Values(
        ModeCase{"calib_mode: 0\nline_type: external", 0, ""},
        ModeCase{"calib_mode: 0\nline_type: lateral", 3, ""},
        ModeCase{"calib_mode: 0\nline_type: Lateral", 0, kZero},
        ModeCase{"calib_mode: 0\nline_type: none", 0, kZero}, ModeCase{"calib_mode: 0", 0, kMandatory},
        ModeCase{"calib_mode: 1\nline_type: none", 1, ""},
        ModeCase{"calib_mode: 1\nline_type: 'none'", 1, ""},
        ModeCase{"calib_mode: 1\nline_type: external", 2, ""},
        ModeCase{"calib_mode: 1\nline_type: lateral", 4, ""},
        ModeCase{"calib_mode: 1\nline_type: emission", 5, ""},
        ModeCase{"calib_mode: 1\nline_type: absorption", 6, ""},
        ModeCase{"calib_mode: 1\nline_type: None", 0, kOne}, ModeCase{"calib_mode: 1\nline_type:", 0, kOne},
        ModeCase{"calib_mode: 1\nline_type: 3", 0, kOne}, ModeCase{"calib_mode: 1.0\nline_type: none", 1, ""},
        ModeCase{"calib_mode: true\nline_type: external", 2, ""}, ModeCase{"calib_mode: 1", 0, kMandatory},
        ModeCase{"calib_mode: 2\nline_type: none", 0, kAbove}, ModeCase{"calib_mode: 2", 0, kMandatory},
        ModeCase{"calib_mode: 0.5\nline_type: none", kNone, ""},
        ModeCase{"calib_mode: -1\nline_type: cold", -6, ""},
        ModeCase{"calib_mode: -1\nline_type: hot", -7, ""},
        ModeCase{"calib_mode: -1\nline_type: warm", 0, kMinusOne}, ModeCase{"calib_mode: -1", 0, kMandatory},
        ModeCase{"calib_mode: -2", -1, ""}, ModeCase{"calib_mode: -3", -2, ""},
        ModeCase{"calib_mode: -4\nline_type: anything", -4, ""}, ModeCase{"calib_mode: -5", -5, ""},
        ModeCase{"calib_mode: -6\nline_type: [not, read]", -6, ""}, ModeCase{"calib_mode: -7", -7, ""},
        ModeCase{"calib_mode: -8", -8, ""}, ModeCase{"calib_mode: -7.5", kNone, ""},
        ModeCase{"line_type: external", kNone, ""},
        ModeCase{"calib_mode: '1'\nline_type: none", 0,
                 "CONFIGURATION ERROR: calib_mode parameter is not a number."}));

}  // namespace
}  // namespace korvane
