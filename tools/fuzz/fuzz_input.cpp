/*
 * Gives each fuzz process one scratch directory and writes each input into it as a file. The
 * directory is made on first use and removed at normal exit. scratch_directory holds a
 * function-local static Scratch, so every call returns the same path, and write_input creates the
 * directory before writing.
 */
#include "tools/fuzz/fuzz_input.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace korvane_fuzz {

namespace {

class Scratch {
public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() /
                               ("korvane-fuzz-" + std::to_string(getpid()) + "-XXXXXX"))
                                  .string();
        // mkdtemp fills in the six X's in place, which is why pattern is a mutable string and the
        // path is read back from it.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch directory");
        path_ = pattern + "/";
        std::filesystem::create_directory(path_ + "_configuration");
        // Millions of inputs each print their messages; nobody reads them.
        std::cout.rdbuf(nullptr);
    }
    ~Scratch() {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of a destructor that
        // runs at exit.
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

const std::string& scratch_directory() {
    static const Scratch scratch;
    return scratch.path();
}

std::string write_input(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = scratch_directory() + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

}  // namespace korvane_fuzz
