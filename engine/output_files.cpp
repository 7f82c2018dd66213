/*
 * Puts each output file in place only when it is complete. write_atomically hands a temporary path
 * beside the target to a writer callback, then renames it over the target; the three save
 * functions only supply that writer. remove_leftover_temporaries clears prefixed files left by a
 * killed run.
 */
#include "engine/output_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "toolkit/console.h"
#include "toolkit/fits_files.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

std::string temporary_for(const std::string& path) {
    const fs::path target(path);
    // For example, "out/star.fits" becomes "out/" + prefix + "star.fits", so the temporary keeps
    // its directory and extension and the rename stays in one directory.
    return (target.parent_path() / (std::string(korvane_util::kTemporaryPrefix) + target.filename().string()))
        .string();
}

}  // namespace

void remove_leftover_temporaries(const std::string& directory) {
    std::error_code error;
    // An error opening or advancing the iterator ends the sweep quietly. Per-file errors are
    // ignored, so one unreadable entry does not stop it.
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        if (name.starts_with(korvane_util::kTemporaryPrefix) && it->is_regular_file(ignored))
            fs::remove(it->path(), ignored);
    }
}

void write_atomically(const std::string& path, const std::function<void(const std::string&)>& write) {
    const std::string temporary = temporary_for(path);
    try {
        write(temporary);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        fs::remove(temporary, error);
        korvane_util::stop(1, "ERROR: Cannot write file " + path + ".");
    }
}

void save_image_file(const std::string& base, const korvane_util::Image& image,
                     const korvane_util::FitsHeader& header, const std::string& extension) {
    write_atomically(base + extension, [&](const std::string& temporary) {
        // save_fits_image takes a base and an extension separately, and temporary_for keeps the
        // extension, so cutting it off leaves the prefixed base.
        korvane_util::save_fits_image(temporary.substr(0, temporary.size() - extension.size()), image, header,
                                      extension);
    });
}

void save_profile_file(const std::string& file, std::span<const double> data,
                       const korvane_util::FitsHeader& header) {
    write_atomically(
        file, [&](const std::string& temporary) { korvane_util::save_spec_fits(temporary, data, header); });
}

void save_text_file(const std::string& file, const std::string& text) {
    write_atomically(file, [&](const std::string& temporary) {
        std::ofstream out(temporary, std::ios::binary);
        out << text;
        out.flush();
        if (!out) korvane_util::stop(1, "ERROR: Cannot write file " + file + ".");
    });
}

}  // namespace korvane
