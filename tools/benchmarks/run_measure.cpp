// Runs one command as a child process and prints its wall time, its user + system CPU time and
// its peak resident memory, from the child's own resource usage:
//   korvane-run-measure COMMAND [ARGUMENTS...]
//   -> wall_seconds=1.234 cpu_seconds=2.345 peak_mb=678.9 status=0
// The child's standard output and error go to /dev/null so that printing costs nothing.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

double seconds_of(const timeval& t) {
    return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
}

[[noreturn]] void run_child(char** command) {
    const int null_output = open("/dev/null", O_WRONLY);
    if (null_output >= 0) {
        dup2(null_output, STDOUT_FILENO);
        dup2(null_output, STDERR_FILENO);
    }
    execvp(command[0], command);
    _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvane-run-measure COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("korvane-run-measure: fork");
        return 2;
    }
    if (child == 0) run_child(argv + 1);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) < 0) {
        std::perror("korvane-run-measure: wait4");
        return 2;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    const double peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kilobytes
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("wall_seconds=%.3f cpu_seconds=%.3f peak_mb=%.1f status=%d\n", wall, cpu, peak_mb, code);
    return code == 0 ? 0 : 1;
}
