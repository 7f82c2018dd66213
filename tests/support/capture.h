// Runs engine or toolkit code with standard output captured, for tests that compare printed
// lines and stop statuses. The one way the tests capture what the system prints.
//
//   korvane_test::Captured run = korvane_test::capture([&] { result = korvane::main(file); });
//   EXPECT_EQ(run.lines, (std::vector<std::string>{"Korvane 4.0", "End."}));
//   EXPECT_EQ(run.stop_status, 0);   // std::nullopt when the code returned without a stop
//
// Only std::cout is captured: every line the system prints goes there through print_line, whose
// lock keeps the lines of several threads whole.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/console.h"

namespace korvane_test {

struct Captured {
    std::vector<std::string> lines;  // printed lines without their line ends
    std::optional<int> stop_status;  // status of the korvane_util::Stop that ended the code, if any
    std::string output;              // everything printed, as printed
};

inline Captured capture(const std::function<void()>& code) {
    std::ostringstream buffer;
    std::streambuf* previous = std::cout.rdbuf(buffer.rdbuf());
    Captured result;
    try {
        code();
    } catch (const korvane_util::Stop& stop) {
        result.stop_status = stop.status();
    } catch (...) {
        std::cout.rdbuf(previous);
        throw;
    }
    std::cout.rdbuf(previous);
    result.output = buffer.str();
    std::istringstream in(result.output);
    for (std::string line; std::getline(in, line);) result.lines.push_back(line);
    return result;
}

// Expects an engine error: status 1, a first line beginning with "ERROR: " and the "End." line.
inline void expect_error_stop(const std::function<void()>& code) {
    const Captured run = capture(code);
    EXPECT_EQ(run.stop_status, 1) << run.output;
    EXPECT_EQ(run.output.rfind("ERROR: ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("\nEnd.\n"), std::string::npos) << run.output;
}

}  // namespace korvane_test
