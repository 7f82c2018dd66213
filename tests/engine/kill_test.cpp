// A run killed at any moment (SIGKILL: no clean-up of its own) leaves every file of the working
// directory either as the previous run left it or complete, never a part of a file; the
// temporaries it may leave are removed by the next run, which then writes the same files as an
// uninterrupted run.
//
// The simulator's demo night is reduced once to completion: its files are the reference. Each
// trial copies the night's inputs into a fresh working directory, puts a previous run's version of every
// output there, starts the program and kills it just after a chosen line of its output (plus a
// short pause to land inside the writing of the files that follow).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"
#include "toolkit/fits_files.h"

namespace {

namespace fs = std::filesystem;
using korvane_test::TempDir;
using Files = std::map<std::string, std::string>;  // name in the directory -> content

const std::string kPrevious = "output of a previous run\n";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The regular files of a directory and below, by relative name.
Files files_of(const fs::path& directory) {
    Files files;
    for (const auto& item : fs::recursive_directory_iterator(directory))
        if (item.is_regular_file())
            files[fs::relative(item.path(), directory).string()] = read_file(item.path());
    return files;
}

bool is_temporary(const std::string& name) {
    return fs::path(name).filename().string().starts_with(korvane_util::kTemporaryPrefix);
}

// A child `korvane demo` run in the night, its standard output on a pipe.
class ChildRun {
public:
    explicit ChildRun(const fs::path& night) {
        int pipe_ends[2];
        if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            close(pipe_ends[0]);
            if (chdir(night.c_str()) != 0 || dup2(pipe_ends[1], STDOUT_FILENO) < 0) _exit(126);
            const std::string program = std::string(KORVANE_BIN_DIR) + "/korvane";
            execl(program.c_str(), "korvane", "demo", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipe_ends[1]);
        output_ = fdopen(pipe_ends[0], "r");
    }
    ~ChildRun() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            wait();
        }
        if (output_) std::fclose(output_);
    }

    // Reads lines until one begins with `start`; false at the end of the output.
    bool wait_for_line(const std::string& start) {
        char* line = nullptr;
        std::size_t size = 0;
        bool found = false;
        while (!found && getline(&line, &size, output_) >= 0) found = std::string(line).starts_with(start);
        std::free(line);
        return found;
    }
    void kill_now() { kill(pid_, SIGKILL); }
    // The exit status, or -1 after a signal.
    int wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Reads to the end of the output and waits.
    int finish() {
        char buffer[4096];
        while (std::fread(buffer, 1, sizeof buffer, output_) > 0) {
        }
        return wait();
    }

private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
};

// The demo night written once, and the files of one uninterrupted run of it. Every run uses the
// same directory, since the outputs name it.
class KilledRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = std::make_unique<TempDir>();
        const fs::path night = night_path();
        const std::string command = std::string(KORVANE_BIN_DIR) + "/korvane-sim demo " + night.string() +
                                    " > " + root_->file("sim.txt") + " 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << read_file(root_->file("sim.txt"));
        inputs_ = files_of(night);
        fs::copy(night, inputs_path(), fs::copy_options::recursive);
        ASSERT_EQ(ChildRun(night).finish(), 0);
        complete_ = files_of(night);
        fs::remove_all(night);
        for (const auto& [name, bytes] : complete_)
            if (!inputs_.count(name)) outputs_.push_back(name);
    }
    static void TearDownTestSuite() { root_.reset(); }

    static fs::path night_path() { return fs::path(root_->path()) / "night"; }
    static fs::path inputs_path() { return fs::path(root_->path()) / "inputs"; }

    // The night's inputs with a previous run's version of every output (the lock file of the
    // previous run is empty, as runs leave it).
    static fs::path fresh_night() {
        fs::remove_all(night_path());
        fs::copy(inputs_path(), night_path(), fs::copy_options::recursive);
        for (const std::string& output : outputs_)
            write_file(night_path() / output, output == ".korvane.lock" ? "" : kPrevious);
        return night_path();
    }

    // Every file is an input as it was, an output as the complete run wrote it or (after a kill)
    // as the previous run left it, or (after a kill) a temporary; none is missing.
    static void expect_whole_files(const fs::path& night, bool killed) {
        const Files after = files_of(night);
        for (const auto& [name, bytes] : after) {
            if (is_temporary(name)) {
                EXPECT_TRUE(killed) << name << " left by a completed run";
                continue;
            }
            const auto reference = complete_.find(name);
            if (reference == complete_.end()) {
                ADD_FAILURE() << name << " is neither an input nor an output of the night";
                continue;
            }
            const bool output = !inputs_.count(name);
            EXPECT_TRUE(bytes == reference->second || (output && killed && bytes == kPrevious))
                << name << (output ? " is a part of a file" : " (an input) changed");
        }
        for (const auto& [name, bytes] : complete_) EXPECT_TRUE(after.count(name)) << name << " was removed";
    }

    static std::unique_ptr<TempDir> root_;
    static Files inputs_, complete_;
    static std::vector<std::string> outputs_;
};

std::unique_ptr<TempDir> KilledRun::root_;
Files KilledRun::inputs_, KilledRun::complete_;
std::vector<std::string> KilledRun::outputs_;

struct KillPoint {
    const char* line;  // the kill follows the first line beginning with this
    int pause_ms;      // and this pause, to land inside the writing that follows the line
};

TEST_F(KilledRun, LeavesOldOrCompleteFilesAndTheNextRunCompletesThem) {
    ASSERT_FALSE(outputs_.empty());
    const KillPoint points[] = {{"Offset processing...", 0}, {"Flat processing...", 0},
                                {"Target processing...", 0}, {"Processing calibration...", 0},
                                {"Sky substraction...", 0},  {"Compute stacking...", 0},
                                {"Compute stacking...", 3},  {"Compute stacking...", 15},
                                {"Compute stacking...", 60}, {"Output files name:", 0}};
    for (const KillPoint& point : points) {
        SCOPED_TRACE(std::string("killed after \"") + point.line + "\" and " +
                     std::to_string(point.pause_ms) + " ms");
        const fs::path night = fresh_night();
        {
            ChildRun run(night);
            ASSERT_TRUE(run.wait_for_line(point.line));
            std::this_thread::sleep_for(std::chrono::milliseconds(point.pause_ms));
            run.kill_now();
            run.wait();
        }
        expect_whole_files(night, true);
        EXPECT_EQ(ChildRun(night).finish(), 0);
        expect_whole_files(night, false);
    }
}

}  // namespace
