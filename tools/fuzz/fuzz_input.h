// What every fuzz program shares: a scratch directory of its own process, where each input is
// written as a file so that the project's own loaders read it, and the rule that an engine stop is
// an expected end of an input (any other exception escapes and is a finding).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "toolkit/console.h"

namespace korvane_fuzz {

// Directory of this process under the system's temporary directory, ending with '/'; created on
// first use (with a `_configuration` subdirectory, as the engine's program directory has) and
// removed when the process ends normally. Standard output is silenced from then on.
const std::string& scratch_directory();

// Writes the input bytes to scratch_directory() + name, replacing the file; returns its path.
std::string write_input(const std::string& name, const std::uint8_t* data, std::size_t size);

template <class F>
void until_stop(F&& call) {
    try {
        call();
    } catch (const korvane_util::Stop&) {
    }
}

}  // namespace korvane_fuzz
