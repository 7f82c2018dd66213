// Writing the files of a run without ever leaving a half-written one.
//
// Every file the engine writes into the working directory goes first to a temporary name beside
// it (korvane_util::kTemporaryPrefix + its name, same directory, same extension) and is renamed into place
// once complete; a stop or a failure in between removes the temporary and leaves any earlier file untouched.
// A run that is killed may leave temporaries behind: the next run removes them.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "toolkit/fits_header.h"
#include "toolkit/image.h"

namespace korvane {

// Runs write(temporary) and renames the temporary over `path`.
void write_atomically(const std::string& path, const std::function<void(const std::string&)>& write);

// Removes the temporaries that an earlier, killed run left in the directory (which ends with a
// separator). Only files named with kTemporaryPrefix are touched.
void remove_leftover_temporaries(const std::string& directory);

// save_fits_image / save_spec_fits / a text file through write_atomically.
void save_image_file(const std::string& base, const korvane_util::Image& image,
                     const korvane_util::FitsHeader& header, const std::string& extension);
void save_profile_file(const std::string& file, std::span<const double> data,
                       const korvane_util::FitsHeader& header);
void save_text_file(const std::string& file, const std::string& text);

}  // namespace korvane
