/*
 * Routes every printed line through one mutex and flushes it, and implements the engine's stop. A
 * stop prints its lines and "End." then throws Stop, or, on a thread marked by HeldStops, packs
 * its lines into the Stop so that rethrow_in_turn can print them later.
 */
#include "toolkit/console.h"

#include <iostream>
#include <mutex>

namespace korvane_util {

namespace {
std::mutex& output_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Per thread, so a HeldStops on one worker leaves other threads' stops printing at once.
thread_local bool holding_stops = false;
}  // namespace

void print_line(std::string_view line) {
    std::lock_guard<std::mutex> lock(output_mutex());
    std::cout << line << '\n' << std::flush;
}

void stop(int status, std::initializer_list<std::string_view> lines) {
    if (holding_stops) throw Stop(status, std::vector<std::string>(lines.begin(), lines.end()));
    for (std::string_view line : lines) print_line(line);
    print_line("End.");
    throw Stop(status);
}

void stop(int status, std::string_view line) { stop(status, {line}); }

HeldStops::HeldStops() { holding_stops = true; }

HeldStops::~HeldStops() { holding_stops = false; }

void rethrow_in_turn(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Stop& held) {
        if (!held.held()) throw;
        for (const std::string& line : held.held_lines()) print_line(line);
        print_line("End.");
        throw Stop(held.status());
    }
}

}  // namespace korvane_util
