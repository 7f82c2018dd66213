/*
 * Turns the program's arguments into one run and its exit status. A version query prints and stops
 * with status 0, and any other first argument names a YAML file under _configuration/ of the
 * current directory.
 */
#include "engine/command_line.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "engine/entry.h"
#include "engine/version.h"
#include "toolkit/console.h"

namespace korvane {

namespace {

// Compares byte by byte after tolower, so "--VERSION" matches; taking unsigned char keeps
// tolower's argument in range.
bool equals_ignoring_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

int run_command_line(const std::vector<std::string>& arguments, const std::string& current_directory) {
    const std::string configuration_directory = current_directory + "/_configuration/";
    const std::string name = arguments.empty() ? "default" : arguments.front();
    try {
        if (equals_ignoring_case(name, "--version"))
            korvane_util::stop(0, std::string("Version: ") + kCurrentVersion);
        main(configuration_directory + name + ".yaml");
        return 0;
    } catch (const korvane_util::Stop& stop) {
        return stop.status();
    } catch (const std::exception& error) {
        korvane_util::print_line(std::string("ERROR: ") + error.what());
        korvane_util::print_line("End.");
        return 1;
    }
}

}  // namespace korvane
