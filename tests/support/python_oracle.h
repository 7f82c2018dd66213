// Runs Debian's Python (numpy, scipy, astropy) as an independent oracle for a test.
#pragma once

#include <string>
#include <vector>

namespace korvane_test {

// Runs `code` with /usr/bin/python3 and returns its standard output. A failing script fails the
// calling test (its output is shown) and returns an empty text.
std::string run_python(const std::string& code);

// Runs `code` and parses every whitespace-separated number it prints.
std::vector<double> python_values(const std::string& code);

// Formats values as a Python list literal with full precision, for embedding data in `code`.
std::string python_list(const std::vector<double>& values);

}  // namespace korvane_test
