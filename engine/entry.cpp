/*
 * Drives one engine run. open_run fills a RunContext from the configuration in a fixed order:
 * directories, tab cleaning, loading, mode, version key, paths, extension, then the command keys.
 * main then runs any function commands, reads the run parameters and runs the batch, and returns
 * the profiles collected in racine_list. A failed check stops the run instead of returning.
 */
#include "engine/entry.h"

#include <filesystem>
#include <system_error>

#include "engine/batch.h"
#include "engine/commands.h"
#include "engine/configuration.h"
#include "engine/mode_resolution.h"
#include "engine/parameters.h"
#include "engine/run_context.h"
#include "engine/version.h"
#include "toolkit/console.h"
#include "toolkit/file_checks.h"

namespace korvane {

namespace fs = std::filesystem;
using korvane_util::print_line;
using korvane_util::stop;

namespace {

// Appends '/' unless the path already ends with one; an empty path becomes "/".
std::string with_separator(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

void locate_program_directories(RunContext& context, const std::string& program_directory) {
    context.program_directory = with_separator(program_directory);
    context.configuration_directory = context.program_directory + "_configuration/";
    context.calib_directory = context.program_directory + "_calib/";
}

// The version key ends every run that holds it, with status 1: the version is printed when it is 1.
void check_version_key(const ConfigValue& configuration) {
    const ConfigValue* version = configuration.find("version");
    if (!version) return;
    if (!version->is_integer()) stop(1, "CONFIGURATION ERROR: version parameter is not an integer.");
    // A boolean true also passes is_integer and reads as 1, so version: true prints the version
    // too. Any other integer ends the run without printing it.
    if (version->as_integer() == 1) stop(1, std::string("Version : ") + kCurrentVersion);
    throw korvane_util::Stop(1);
}

void read_working_path(RunContext& context) {
    const ConfigValue* path = context.configuration.find("working_path");
    if (!path) stop(1, "CONFIGURATION ERROR: Working path definition is mandatory.");
    if (!path->is_text()) stop(1, "CONFIGURATION ERROR: Working path parameter is not a string.");
    context.working_path = with_separator(path->as_text());
}

void check_working_path_exists(const RunContext& context) {
    std::error_code ignored;
    // The error_code form keeps an unreadable path from throwing; such a path is reported as not
    // found.
    if (!fs::is_directory(context.working_path, ignored))
        stop(1, "ERROR: Path " + context.working_path + " not found.");
}

void read_master_path(RunContext& context) {
    const ConfigValue* path = context.configuration.find("master_path");
    if (!path) return;
    if (!path->is_text()) stop(1, "CONFIGURATION ERROR: Master path parameter is not a string.");
    context.master_path = with_separator(path->as_text());
    context.has_master_path = true;
}

void read_file_extension(RunContext& context) {
    const ConfigValue* extension = context.configuration.find("file_extension");
    if (!extension) return;
    if (!extension->is_integer()) stop(1, "CONFIGURATION ERROR: file_extension parameter is not an int.");
    // 0 selects .fits and every other integer selects .fit; without the key, the extension keeps
    // whatever RunContext holds.
    context.extension = extension->as_integer() == 0 ? ".fits" : ".fit";
}

}  // namespace

RunContext open_run(const std::string& configuration_file, const std::string& program_directory) {
    RunContext context;
    context.configuration_file = configuration_file;
    locate_program_directories(context, program_directory);
    // Must run before load_configuration, which reads the file from disk.
    korvane_util::clean_yaml(context.configuration_directory, context.configuration_file);
    load_configuration(context);
    const ConfigValue& configuration = context.configuration;
    // The mode decides below whether working_path is read at all: points_to_poly runs without one.
    context.calibration_mode = resolve_calibration_mode(configuration);
    check_version_key(configuration);
    const bool needs_working_path = context.calibration_mode != CalibrationMode::points_to_poly;
    if (needs_working_path) {
        read_working_path(context);
        check_working_path_exists(context);
    }
    read_master_path(context);
    if (needs_working_path) check_working_path_exists(context);
    read_file_extension(context);
    // Only the presence of _begin counts, not its value.
    context.function_sequence = configuration.find("_begin") != nullptr;
    // _version is answered only after every check above has passed, and it ends the run with
    // status 0.
    if (configuration.find("_version")) stop(0, kCurrentVersion);
    return context;
}

std::string executable_directory() {
    std::error_code error;
    // /proc/self/exe names the executable on Linux. If it cannot be read, the current directory is
    // used, and if that fails too, the empty path becomes "/".
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) return with_separator(fs::current_path(error).string());
    return with_separator(executable.parent_path().string());
}

std::vector<std::string> main(const std::string& configuration_file) {
    return main(configuration_file, executable_directory());
}

std::vector<std::string> main(const std::string& configuration_file, const std::string& program_directory) {
    RunContext context = open_run(configuration_file, program_directory);
    run_function_commands(context);

    const RunParameters parameters = read_run_parameters(context);
    run_batch(context, parameters);
    // Mode -7 returns its results list at its first target, without the closing line.
    if (context.calibration_mode != CalibrationMode::star_a_to_poly) print_line("End of the processing.");
    return context.racine_list;
}

}  // namespace korvane
