/*
 * Creates a unique directory with mkdtemp, which fills in the XXXXXX, and removes it recursively
 * on destruction.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace korvane_test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary directory");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace korvane_test
