// A processing run writes the same files whatever the number of threads: the simulator's demo
// night is reduced with one thread and with two, and every FITS file the run writes must be the
// same byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/support/shell_run.h"
#include "tests/support/temp_dir.h"

namespace {

using korvane_test::TempDir;

using korvane_test::ProgramRun;
using korvane_test::run_shell;

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The FITS files written by the run (named from "_"), by name.
std::map<std::string, std::string> written_fits(const std::string& directory) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.front() == '_' && entry.path().extension() == ".fits") files[name] = contents(entry.path());
    }
    return files;
}

// The demo night generated into `directory` and reduced there with `threads` threads.
std::map<std::string, std::string> reduce_demo(const std::string& directory, int threads) {
    const std::string bin = KORVANE_BIN_DIR;
    const ProgramRun night = run_shell("'" + bin + "/korvane-sim' demo '" + directory + "' --seed 7");
    EXPECT_EQ(night.status, 0) << night.output;
    const ProgramRun run = run_shell("cd '" + directory + "' && OMP_NUM_THREADS=" + std::to_string(threads) +
                                     " '" + bin + "/korvane' demo");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of the processing."), std::string::npos) << run.output;
    return written_fits(directory);
}

TEST(Threads, OneAndTwoThreadsWriteTheSameFiles) {
    TempDir one, two;
    const std::map<std::string, std::string> single = reduce_demo(one.path(), 1);
    const std::map<std::string, std::string> dual = reduce_demo(two.path(), 2);
    ASSERT_FALSE(single.empty());
    bool has_profile = false, has_2d = false;
    for (const auto& [name, bytes] : single) {
        has_2d = has_2d || name.ends_with("_2D.fits");
        has_profile = has_profile || (name.starts_with("_vega_") && !name.ends_with("_2D.fits"));
        ASSERT_TRUE(dual.count(name)) << name << " is missing from the two-thread run";
        EXPECT_TRUE(bytes == dual.at(name)) << name << " differs between one and two threads";
    }
    EXPECT_TRUE(has_profile);
    EXPECT_TRUE(has_2d);
    EXPECT_EQ(single.size(), dual.size());
}

}  // namespace
