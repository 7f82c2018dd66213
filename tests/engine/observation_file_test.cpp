/*
 * Checks read_observation_entry, which validates one object entry of a batch file (a YAML list)
 * under a given calibration mode and, when the entry is accepted, returns its fields. Table rows
 * either pass with no stop, or stop with status 1 after exactly one error line and "End.". They
 * show that the list must hold 12 or 13 values and that positions are type-checked in order. A
 * zero image count skips the checks of the lamp, flat, dark and offset values.
 */
#include "engine/observation_file.h"

#include <gtest/gtest.h>

#include "engine/configuration.h"
#include "tests/support/capture.h"
#include "toolkit/file_checks.h"

namespace korvane {
namespace {

// The name becomes the test-name suffix through the lambda at the end of the suite, so each name
// must be unique and made only of letters, digits and underscores.
struct EntryCase {
    const char* name;
    const char* yaml;  // the entry's list
    int mode;
    const char* first_line;  // expected stop line; empty when the entry is accepted
};

class ObservationEntryTest : public testing::TestWithParam<EntryCase> {};

TEST_P(ObservationEntryTest, ChecksPositionsInOrder) {
    const EntryCase& c = GetParam();
    const ConfigValue value = parse_yaml(c.yaml);
    const korvane_test::Captured run = korvane_test::capture(
        [&] { read_observation_entry("vega", value, static_cast<CalibrationMode>(c.mode)); });
    if (*c.first_line == '\0') {
        EXPECT_FALSE(run.stop_status) << run.output;
        return;
    }
    // These ASSERTs end the test before lines[0] and lines[1] are read when the run did not stop
    // or printed another number of lines.
    ASSERT_EQ(run.stop_status, 1) << run.output;
    ASSERT_EQ(run.lines.size(), 2u) << run.output;
    EXPECT_EQ(run.lines[0], c.first_line);
    EXPECT_EQ(run.lines[1], "End.");
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ObservationEntryTest,
    testing::Values(
        EntryCase{"eleven_values", "[Vega, vega-, 3, neon-, 1, flat-, 5, dark-, 5, offset-, 5]", 0,
                  "ERROR: Incorrect number of parameters for vega object."},
        EntryCase{"not_a_list", "Vega", 0, "ERROR: Incorrect number of parameters for vega object."},
        EntryCase{"numeric_catalogue_name", "[123, vega-, 3, neon-, 1, flat-, 5, dark-, 5, offset-, 5, none]",
                  0, "BATCH FILE ERROR: catalogue name parameter is not a string."},
        EntryCase{"numeric_image_name", "[Vega, 12, 3, neon-, 1, flat-, 5, dark-, 5, offset-, 5, none]", 0,
                  "BATCH FILE ERROR: object name parameter is not a string."},
        EntryCase{"real_count", "[Vega, vega-, 3.0, neon-, 1, flat-, 5, dark-, 5, offset-, 5, none]", 0,
                  "BATCH FILE ERROR: object number parameter is not an integer."},
        EntryCase{"zero_count_skips_other_checks",
                  "[Vega, vega-, 0, neon-, x, flat-, -5, dark-, y, offset-, z, none]", 0, ""},
        EntryCase{"no_lamp_in_lamp_mode", "[Vega, vega-, 3, neon-, 0, flat-, 5, dark-, 5, offset-, 5, none]",
                  2, "BATCH FILE ERROR: number of spectral calibration images is incorrect (>0)."},
        EntryCase{"no_lamp_needed_in_mode_1",
                  "[Vega, vega-, 3, none, 0, flat-, 5, dark-, 5, offset-, 5, none]", 1, ""},
        EntryCase{"negative_flat_count", "[Vega, vega-, 3, neon-, 1, flat-, -1, dark-, 5, offset-, 5, none]",
                  0, "BATCH FILE ERROR: number of flat-field images of vega object is negative (0 or more)."},
        EntryCase{"thirteen_values", "[Vega, vega-, 3, neon-, 1, flat-, 5, dark-, 5, offset-, 5, NONE, 2.5]",
                  0, ""}),
    [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

TEST(ObservationEntry, ReadsPositionsAndFlatShift) {
    // An accepted entry in mode calib_lamp: the catalogue name has spaces and an asterisk, the
    // flat count is 0, and the none markers are written as None and NONE, both recognised by
    // is_none.
    const ConfigValue value =
        parse_yaml("[V* CH Cyg, chcyg-, 3, neon-, 2, __flat, 0, None, 5, offset-, 5, NONE, 2.5]");
    const std::optional<ObservationEntry> entry =
        read_observation_entry("chcyg", value, CalibrationMode::calib_lamp);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->catalogue_name, "V* CH Cyg");
    EXPECT_EQ(entry->image_count, 3);
    EXPECT_EQ(entry->lamp_count, 2);
    EXPECT_EQ(entry->flat_name, "__flat");
    EXPECT_EQ(entry->flat_count, 0);
    EXPECT_TRUE(korvane_util::is_none(entry->dark_name));
    EXPECT_TRUE(korvane_util::is_none(entry->transmission_name));
    // The thirteenth list value is the flat shift; the twelve-value rows in the table have none.
    EXPECT_DOUBLE_EQ(entry->flat_shift, 2.5);
}

}  // namespace
}  // namespace korvane
