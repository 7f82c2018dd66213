/*
 * Runs Python snippets through a pipe and converts between their printed text and C++ vectors of
 * numbers; each script lives in a temporary directory that is removed when the call returns.
 */
#include "tests/support/python_oracle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.h"

namespace korvane_test {

std::string run_python(const std::string& code) {
    TempDir dir;
    const std::string script = dir.path() + "/oracle.py";
    std::ofstream(script) << code;
    // Standard error joins the output so that a failing script's traceback reaches the test
    // report.
    const std::string command = std::string(KORVANE_PYTHON) + " " + script + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot start " << KORVANE_PYTHON;
        return {};
    }
    std::string output;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    if (pclose(pipe) != 0) {
        ADD_FAILURE() << "python oracle failed:\n" << output;
        return {};
    }
    return output;
}

std::vector<double> python_values(const std::string& code) {
    std::istringstream in(run_python(code));
    std::vector<double> values;
    for (double v; in >> v;) values.push_back(v);
    return values;
}

std::string python_list(const std::vector<double>& values) {
    std::ostringstream out;
    // With 17 significant digits each double round-trips: {0.1, 2} gives [0.10000000000000001,2].
    out.precision(17);
    out << '[';
    for (std::size_t i = 0; i < values.size(); ++i) out << (i ? "," : "") << values[i];
    out << ']';
    return out.str();
}

}  // namespace korvane_test
