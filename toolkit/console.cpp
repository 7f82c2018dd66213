#include "toolkit/console.h"

#include <iostream>
#include <mutex>

namespace korvane_util {

namespace {
std::mutex& output_mutex() {
    static std::mutex mutex;
    return mutex;
}
}  // namespace

void print_line(std::string_view line) {
    std::lock_guard<std::mutex> lock(output_mutex());
    std::cout << line << '\n' << std::flush;
}

void stop(int status, std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines) print_line(line);
    print_line("End.");
    throw Stop(status);
}

void stop(int status, std::string_view line) { stop(status, {line}); }

}  // namespace korvane_util
