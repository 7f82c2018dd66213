// Runs engine or toolkit code with standard output captured, for tests that compare printed
// lines and stop statuses.
//
//   korvane_test::Captured run = korvane_test::capture([&] { result = korvane::main(file); });
//   EXPECT_EQ(run.lines, (std::vector<std::string>{"Korvane 4.0", "End."}));
//   EXPECT_EQ(run.stop_status, 0);   // std::nullopt when the code returned without a stop
//
// Only std::cout is captured (every line the system prints goes there through print_line).
// Not for tests that print from several threads at once.
#pragma once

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
    std::string text() const {       // all lines joined with '\n', for failure messages
        std::string all;
        for (const std::string& line : lines) all += line + '\n';
        return all;
    }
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
    std::istringstream in(buffer.str());
    for (std::string line; std::getline(in, line);) result.lines.push_back(line);
    return result;
}

}  // namespace korvane_test
