// Runs a shell command line, for tests that start the project's programs as child processes.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace korvane_test {

struct ProgramRun {
    std::string output;  // standard output and standard error together
    int status = -1;     // exit status; -1 when the command did not exit normally
};

inline ProgramRun run_shell(const std::string& command) {
    ProgramRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace korvane_test
