// Existence and content checks of input files and the tab clean-up of YAML files.
//
// clean_yaml replaces the file by a rename of a complete temporary copy, never by deleting it
// first: a failure at any point leaves the original as it was. A rename is only atomic within
// one file system, so when the given directory is elsewhere (or missing) the temporary goes into
// the file's own directory instead.
#include "toolkit/file_checks.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "toolkit/console.h"

namespace korvane_util {

namespace {

// Index of the first NaN or infinite value, or values.size() when all are finite.
std::size_t first_not_finite(std::span<const double> values) {
    return static_cast<std::size_t>(
        std::find_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); }) -
        values.begin());
}

[[noreturn]] void stop_not_finite(const std::string& file, const std::string& pixel) {
    stop(1, "ERROR: File " + file + " holds a NaN or infinite value at pixel " + pixel + ".");
}

}  // namespace

void check_finite(std::span<const double> profile, const std::string& file) {
    const std::size_t i = first_not_finite(profile);
    if (i < profile.size()) stop_not_finite(file, std::to_string(i + 1));
}

void check_finite(const Image& image, const std::string& file) {
    const std::size_t i = first_not_finite(image.values());
    if (i == image.size()) return;
    const std::size_t row = i / image.columns(), column = i % image.columns();
    stop_not_finite(file, "(x, y) = (" + std::to_string(column + 1) + ", " + std::to_string(row + 1) + ")");
}

bool is_none(std::string_view name) {
    return name.size() == 4 && std::equal(name.begin(), name.end(), "none", [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

namespace fs = std::filesystem;

namespace {

constexpr const char* kTemporaryName = "tempo_config.yaml";

bool same_file_system(const fs::path& a, const fs::path& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

fs::path temporary_for(const std::string& directory, const fs::path& file) {
    const fs::path own_directory = file.has_parent_path() ? file.parent_path() : fs::path(".");
    fs::path temporary = fs::path(directory) / kTemporaryName;
    if (!same_file_system(directory.empty() ? "." : directory, own_directory))
        temporary = own_directory / kTemporaryName;
    std::error_code ignored;
    if (fs::equivalent(temporary, file, ignored))
        temporary = own_directory / (std::string(".") + kTemporaryName);
    return temporary;
}

// Writes text to temporary and renames it over file; empty on success, else the reason.
std::string replace_file(const fs::path& temporary, const fs::path& file, const std::string& text) {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    const bool opened = out.is_open();
    out << text;
    out.close();
    std::error_code error;
    if (out) {
        fs::permissions(temporary, fs::status(file, error).permissions(), error);
        fs::rename(temporary, file, error);
        if (!error) return {};
    }
    std::error_code ignored;
    if (opened) fs::remove(temporary, ignored);
    return out ? error.message() : "cannot write " + temporary.string();
}

}  // namespace

void file_exist(const std::string& name) {
    if (!file_exist_flag(name)) stop(1, "ERROR: File " + name + " not found.");
}

bool file_exist_flag(const std::string& name) {
    std::error_code ignored;
    return fs::exists(name, ignored);
}

int clean_yaml(const std::string& directory, const std::string& file) {
    if (!file_exist_flag(file)) {
        print_line(file);
        return 1;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string problem = in.bad() ? "cannot read it" : std::string();
    if (problem.empty()) {
        if (text.find('\t') == std::string::npos) return 0;
        std::replace(text.begin(), text.end(), '\t', ' ');
        problem = replace_file(temporary_for(directory, file), file, text);
        if (problem.empty()) return 0;
    }
    print_line("File " + file + " could not be cleaned of tabs (" + problem + ").");
    return 1;
}

}  // namespace korvane_util
