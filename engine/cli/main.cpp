// Command-line front of the engine.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/command_line.h"

int main(int argc, char** argv) {
    return korvane::run_command_line(std::vector<std::string>(argv + 1, argv + argc),
                                     std::filesystem::current_path().string());
}
