/*
 * Tests open_run, which reads a configuration file and fills a RunContext, and the korvane
 * program's command line. EntryFixture builds two temporary directories: a program directory with
 * an empty _configuration folder, and a working directory that holds night.yaml. Cases write
 * {work} and {file} for those paths. Each OpeningSteps case writes the file, runs open_run inside
 * capture, and compares the printed lines and stop status; its check runs only when no stop
 * happened. The last tests call main with a missing file and start the installed binary through a
 * shell.
 */
#include "engine/entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/support/capture.h"
#include "tests/support/shell_run.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using korvane_test::capture;
using korvane_test::TempDir;

// A program directory with its _configuration folder and a working directory beside it.
class EntryFixture {
public:
    // The TempDir members are built before this body runs, so the program directory already exists
    // when _configuration is created in it.
    EntryFixture() { std::filesystem::create_directory(program_.file("_configuration")); }

    // Writes the configuration with {work} replaced by the working directory (no separator).
    std::string write(std::string text) {
        // The search restarts from the beginning after each replacement, so every {work} is
        // replaced; 6 is the length of "{work}".
        for (std::size_t at; (at = text.find("{work}")) != std::string::npos;)
            text.replace(at, 6, work_.path());
        // Binary mode writes tabs and newlines byte for byte. The temporary stream is flushed and
        // closed at the end of the statement, before the path is returned.
        std::ofstream(configuration(), std::ios::binary) << text;
        return configuration();
    }
    std::string configuration() const { return work_.file("night.yaml"); }
    std::string work() const { return work_.path(); }
    std::string program() const { return program_.path(); }
    // Fills the placeholders in expected output lines, replacing {work} everywhere first and then
    // {file}.
    std::string expand(std::string line) const {
        for (const auto& [key, value] :
             {std::pair<std::string, std::string>{"{work}", work()}, {"{file}", configuration()}})
            for (std::size_t at; (at = line.find(key)) != std::string::npos;)
                line.replace(at, key.size(), value);
        return line;
    }

private:
    TempDir program_, work_;
};

// status holds the stop status the opening steps should end with. check is called with the filled
// context and the fixture, and may be empty.
struct OpeningCase {
    const char* name;
    const char* configuration;
    std::vector<std::string> lines;  // {work} and {file} expanded
    std::optional<int> status;       // empty: the opening steps complete
    std::function<void(const RunContext&, const EntryFixture&)> check = {};
};

class OpeningSteps : public ::testing::TestWithParam<OpeningCase> {};

TEST_P(OpeningSteps, PrintsAndEndsAsExpected) {
    const OpeningCase& c = GetParam();
    EntryFixture fixture;
    const std::string file = fixture.write(c.configuration);
    RunContext context;
    auto run = capture([&] { context = open_run(file, fixture.program()); });
    std::vector<std::string> expected;
    for (const std::string& line : c.lines) expected.push_back(fixture.expand(line));
    EXPECT_EQ(run.lines, expected);
    EXPECT_EQ(run.stop_status, c.status);
    // A stopped run leaves context unfilled, so the check is skipped then.
    if (c.check && !run.stop_status) c.check(context, fixture);
}

// First line of every parse failure; its {file} is filled by expand like any other expected line.
const std::string kParse = "CONFIGURATION FILE: Error while parsing configuration file: {file}";

// Errors stop with status 1 and end with "End.". The version key prints "Version : Korvane 4.0"
// and stops with 1 even when the working path is missing, and version 0 stops silently. _version
// prints "Korvane 4.0" and stops with 0. A calib_mode error comes before the version key is
// handled. file_extension 2 gives ".fit" and 0 gives ".fits". Tabs in the file do not break
// parsing. A quoted '12' key is accepted, while a bare 12 is reported as not a string. Each test
// is named after its name field.
INSTANTIATE_TEST_SUITE_P(
    Entry, OpeningSteps,
    ::testing::Values(
        OpeningCase{"CapitalisedKeys",
                    "Calib_Mode: 1\nLINE_TYPE: none\nWorking_Path: {work}/\n",
                    {},
                    {},
                    [](const RunContext& c, const EntryFixture& f) {
                        // Keys are stored lowercased, so Calib_Mode is found only as calib_mode.
                        // The working path gains a trailing "/".
                        EXPECT_EQ(mode_number(c.calibration_mode), 1);
                        EXPECT_EQ(c.working_path, f.work() + "/");
                        ASSERT_NE(c.configuration.find("calib_mode"), nullptr);
                        EXPECT_EQ(c.configuration.find("Calib_Mode"), nullptr);
                    }},
        OpeningCase{"LaterKeyDifferingInCaseWins",
                    "calib_mode: 0\nline_type: none\nCALIB_MODE: 1\nworking_path: {work}",
                    {},
                    {},
                    [](const RunContext& c, const EntryFixture&) {
                        // After lowercasing, the later CALIB_MODE replaces calib_mode 0 instead of
                        // being rejected. Only three entries remain, unlike the exact repeat of
                        // working_path in the DuplicateKey case, which is a parse error.
                        EXPECT_EQ(mode_number(c.calibration_mode), 1);
                        EXPECT_EQ(c.configuration.entries().size(), 3u);
                    }},
        OpeningCase{"UntouchedCopyKeepsTheText",
                    "# night\nCalib_Mode: -4\n",
                    {},
                    {},
                    [](const RunContext& c, const EntryFixture&) {
                        // configuration_text keeps the file's text as written, comment included.
                        // Mode -4 needs no working_path, and the context keeps its defaults:
                        // ".fits" and no function sequence.
                        EXPECT_EQ(c.configuration_text, "# night\nCalib_Mode: -4\n");
                        EXPECT_EQ(mode_number(c.calibration_mode), -4);
                        EXPECT_EQ(c.working_path, "");  // not read in mode -4
                        EXPECT_EQ(c.extension, ".fits");
                        EXPECT_FALSE(c.function_sequence);
                    }},
        OpeningCase{"VersionOne", "version: 1\nworking_path: {work}", {"Version : Korvane 4.0", "End."}, 1},
        OpeningCase{"VersionZeroIsSilent", "version: 0\nworking_path: {work}", {}, 1},
        OpeningCase{"VersionNotInteger",
                    "version: '1'",
                    {"CONFIGURATION ERROR: version parameter is not an integer.", "End."},
                    1},
        OpeningCase{"VersionBeforeWorkingPath", "version: 1", {"Version : Korvane 4.0", "End."}, 1},
        OpeningCase{"FileExtensionTwo",
                    "working_path: {work}\nfile_extension: 2",
                    {},
                    {},
                    [](const RunContext& c, const EntryFixture&) { EXPECT_EQ(c.extension, ".fit"); }},
        OpeningCase{"FileExtensionZero",
                    "working_path: {work}\nfile_extension: 0",
                    {},
                    {},
                    [](const RunContext& c, const EntryFixture&) { EXPECT_EQ(c.extension, ".fits"); }},
        OpeningCase{"FileExtensionNotInt",
                    "working_path: {work}\nfile_extension: .fit",
                    {"CONFIGURATION ERROR: file_extension parameter is not an int.", "End."},
                    1},
        OpeningCase{"WorkingPathWithoutSeparator",
                    "working_path: {work}\nmaster_path: /masters\n_begin: 1",
                    {},
                    {},
                    [](const RunContext& c, const EntryFixture& f) {
                        // master_path gains a trailing separator like the working path. The _begin
                        // key turns on the function sequence.
                        EXPECT_EQ(c.working_path, f.work() + "/");
                        EXPECT_EQ(c.master_path, "/masters/");
                        EXPECT_TRUE(c.has_master_path);
                        EXPECT_TRUE(c.function_sequence);
                    }},
        OpeningCase{"WorkingPathMissing",
                    "calib_mode: -2",
                    {"CONFIGURATION ERROR: Working path definition is mandatory.", "End."},
                    1},
        OpeningCase{"WorkingPathNotText",
                    "working_path: 12",
                    {"CONFIGURATION ERROR: Working path parameter is not a string.", "End."},
                    1},
        OpeningCase{"WorkingPathAbsent",
                    "working_path: {work}/none",
                    {"ERROR: Path {work}/none/ not found.", "End."},
                    1},
        OpeningCase{"MasterPathNotText",
                    "working_path: {work}\nmaster_path: [a]",
                    {"CONFIGURATION ERROR: Master path parameter is not a string.", "End."},
                    1},
        OpeningCase{"VersionKeyAlone", "working_path: {work}\n_version:", {"Korvane 4.0", "End."}, 0},
        OpeningCase{"DuplicateKey",
                    "working_path: {work}\n_version: 1\nworking_path: {work}",
                    {kParse, "Line 3, column 1: duplicate key working_path", "End."},
                    1},
        OpeningCase{"DuplicateNestedKey",
                    "working_path: {work}\nzone: {a: 1, a: 2}",
                    {kParse, "Line 2, column 14: duplicate key a", "End."},
                    1},
        OpeningCase{"ParseError",
                    "working_path: [{work}\n_version: 1\n",
                    {kParse, "Line 2, column 9: end of sequence flow not found", "End."},
                    1},
        OpeningCase{"TabsCleaned", "working_path:\t{work}\n_version:\t1\n", {"Korvane 4.0", "End."}, 0},
        OpeningCase{"EmptyFile",
                    "# nothing\n",
                    {"CONFIGURATION ERROR: The configuration file {file} is empty.", "End."},
                    1},
        OpeningCase{
            "TopLevelList",
            "- working_path\n",
            {"CONFIGURATION ERROR: The configuration file {file} is not a list of key: value lines.", "End."},
            1},
        OpeningCase{"KeyNotText",
                    "working_path: {work}\n12: x\n",
                    {"CONFIGURATION ERROR: Parameter name 12 at line 2 is not a string.", "End."},
                    1},
        OpeningCase{"QuotedNumberKeyIsText", "working_path: {work}\n'12': x\n", {}, {}},
        OpeningCase{"CalibModeNotNumber",
                    "calib_mode: one\nworking_path: {work}",
                    {"CONFIGURATION ERROR: calib_mode parameter is not a number.", "End."},
                    1},
        OpeningCase{"ModeErrorBeforeVersion",
                    "calib_mode: 2\nline_type: none\nversion: 1",
                    {"CONFIGURATION ERROR: calib_mode value must be 1 or 2.", "End."},
                    1}),
    [](const auto& info) { return std::string(info.param.name); });

// Tabs are removed from the file on disk itself, not only from the text in memory, and nothing is
// left in the program's _configuration folder.
TEST(Entry, TabsAreCleanedInTheFileThroughTheProgramConfigurationDirectory) {
    EntryFixture fixture;
    const std::string file = fixture.write("working_path:\t{work}\ncalib_mode:\t-4\n");
    RunContext context = open_run(file, fixture.program());
    EXPECT_EQ(context.configuration_text.find('\t'), std::string::npos);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), context.configuration_text);
    EXPECT_TRUE(std::filesystem::is_empty(fixture.program() + "/_configuration"));
}

TEST(Entry, MissingConfigurationFile) {
    EntryFixture fixture;
    const std::string file = fixture.configuration();
    // main prints the configuration path before the not-found error and stops with status 1.
    auto run = capture([&] { main(file, fixture.program()); });
    EXPECT_EQ(run.stop_status, 1);
    EXPECT_EQ(run.lines, (std::vector<std::string>{file, "ERROR: File " + file + " not found.", "End."}));
}

// The installed program: build/bin/korvane started in a directory holding _configuration/.
using korvane_test::ProgramRun;

// Changes into the single-quoted directory, then starts the binary from KORVANE_BIN_DIR with the
// given arguments.
ProgramRun run_program(const std::string& directory, const std::string& arguments) {
    return korvane_test::run_shell("cd '" + directory + "' && " + KORVANE_BIN_DIR + "/korvane " + arguments);
}

// --VERSION is matched in any case and later arguments are ignored. It prints "Version:" with no
// space and exits 0, unlike the version key in a configuration, which prints "Version :" and exits
// 1.
TEST(CommandLine, VersionInAnyCase) {
    TempDir dir;
    ProgramRun run = run_program(dir.path(), "--VERSION ignored");
    EXPECT_EQ(run.output, "Version: Korvane 4.0\nEnd.\n");
    EXPECT_EQ(run.status, 0);
}

// A bare name resolves to _configuration/<name>.yaml under the current directory, and no argument
// falls back to default.yaml.
TEST(CommandLine, NameAndDefaultConfigurationUnderTheCurrentDirectory) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("_configuration"));
    std::ofstream(dir.file("_configuration/night1.yaml"))
        << "working_path: " << dir.path() << "\n_version: 1\n";
    std::ofstream(dir.file("_configuration/default.yaml")) << "version: 1\n";
    ProgramRun named = run_program(dir.path(), "night1");
    EXPECT_EQ(named.output, "Korvane 4.0\nEnd.\n");
    EXPECT_EQ(named.status, 0);
    ProgramRun fallback = run_program(dir.path(), "");
    EXPECT_EQ(fallback.output, "Version : Korvane 4.0\nEnd.\n");
    EXPECT_EQ(fallback.status, 1);
    // The expected path is built from the canonical form of the directory, which is the form the
    // program prints for a missing file.
    std::string missing = std::filesystem::canonical(dir.path()).string() + "/_configuration/absent.yaml";
    ProgramRun absent = run_program(dir.path(), "absent");
    EXPECT_EQ(absent.output, missing + "\nERROR: File " + missing + " not found.\nEnd.\n");
    EXPECT_EQ(absent.status, 1);
}

}  // namespace
}  // namespace korvane
