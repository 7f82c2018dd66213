// One door to standard output for the toolkit and the engine, and the engine's stop.
//
// Every line the engine or the toolkit prints goes through print_line, so that the editor's
// console capture sees it in order. A stop prints its message lines and "End." and unwinds to
// the boundary of korvane::main as a Stop carrying the exit status; nothing here ends the process.
#pragma once

#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

namespace korvane_util {

// Writes one line (a newline is added) to standard output and flushes it.
void print_line(std::string_view line);

// The engine's stop: thrown after its lines have been printed. status 0 or 1.
class Stop : public std::exception {
public:
    explicit Stop(int status) : status_(status) {}
    int status() const { return status_; }
    const char* what() const noexcept override { return "korvane stop"; }

private:
    int status_;
};

// Prints each line, then "End.", then throws Stop(status).
[[noreturn]] void stop(int status, std::initializer_list<std::string_view> lines);
[[noreturn]] void stop(int status, std::string_view line);

}  // namespace korvane_util
