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
#include <utility>
#include <vector>

namespace korvane_util {

// Writes one line (a newline is added) to standard output and flushes it.
void print_line(std::string_view line);

// The engine's stop: thrown after its lines have been printed. status 0 or 1. A stop raised
// under HeldStops carries its lines unprinted instead.
class Stop : public std::exception {
public:
    explicit Stop(int status) : status_(status) {}
    Stop(int status, std::vector<std::string> held_lines)
        : status_(status), held_(true), held_lines_(std::move(held_lines)) {}
    int status() const { return status_; }
    bool held() const { return held_; }
    const std::vector<std::string>& held_lines() const { return held_lines_; }
    const char* what() const noexcept override { return "korvane stop"; }

private:
    int status_;
    bool held_ = false;
    std::vector<std::string> held_lines_;
};

// Prints each line, then "End.", then throws Stop(status).
[[noreturn]] void stop(int status, std::initializer_list<std::string_view> lines);
[[noreturn]] void stop(int status, std::string_view line);

// For work done ahead on several threads whose failures must reach the user as if the work had
// been done in turn: while one lives, a stop on its thread prints nothing and its Stop holds the
// lines. Not nested.
class HeldStops {
public:
    HeldStops();
    ~HeldStops();
    HeldStops(const HeldStops&) = delete;
    HeldStops& operator=(const HeldStops&) = delete;
};

// Rethrows `error`; a held stop has its lines and "End." printed first, as stop() prints them.
[[noreturn]] void rethrow_in_turn(const std::exception_ptr& error);

}  // namespace korvane_util
