// Command-line front of the engine.
#include <malloc.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/command_line.h"

int main(int argc, char** argv) {
    // Image-sized blocks come from the heap and stay in it when freed, so that the next image of a
    // run reuses them instead of having fresh pages faulted in and cleared by the system. One heap
    // for all the threads: a block a worker thread frees is reused by the next image whichever
    // thread asks, where a heap of its own would keep it from the others.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_ARENA_MAX, 1);
    return korvane::run_command_line(std::vector<std::string>(argv + 1, argv + argc),
                                     std::filesystem::current_path().string());
}
