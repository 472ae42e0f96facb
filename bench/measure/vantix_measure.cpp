// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one command pinned to one CPU and prints what that command alone
// cost: "WALL_S CPU_S MAXRSS_KB" on the last line of stderr (or into a file).
//
// usage: vantix-measure [--cpu N] [--out FILE] -- COMMAND [ARG...]
//
// The command's CPU time is its own user + system time from wait4(), from
// its exec to its exit; the launcher's start-up (a shell's time keyword,
// GNU time, taskset) is not in it. Those cost about 4 ms a run here, which
// is a third of a 1,000-server query and would flatter a slower tool.
// Plain C++, no Qt, so that it costs next to nothing itself.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

double seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double monotonic()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

int usage()
{
    std::fprintf(stderr, "usage: vantix-measure [--cpu N] [--out FILE] -- COMMAND [ARG...]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    int cpu = -1;
    const char *out = nullptr;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string a = argv[first];
        if (a == "--") {
            ++first;
            break;
        }
        if (a == "--cpu" && first + 1 < argc)
            cpu = std::atoi(argv[++first]);
        else if (a == "--out" && first + 1 < argc)
            out = argv[++first];
        else
            return usage();
    }
    if (first >= argc)
        return usage();
    if (cpu >= 0) {
        // Pinned before the spawn: the child inherits it from its first instruction.
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0) {
            std::fprintf(stderr, "vantix-measure: CPU %d: %s\n", cpu, std::strerror(errno));
            return 2;
        }
    }
    const double start = monotonic();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[first], nullptr, nullptr, argv + first, environ);
    if (spawned != 0) {
        std::fprintf(stderr, "vantix-measure: %s: %s\n", argv[first], std::strerror(spawned));
        return 127;
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::fprintf(stderr, "vantix-measure: wait: %s\n", std::strerror(errno));
            return 2;
        }
    }
    const double wall = monotonic() - start;
    const double cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    FILE *report = out ? std::fopen(out, "w") : stderr;
    if (!report) {
        std::fprintf(stderr, "vantix-measure: %s: %s\n", out, std::strerror(errno));
        return 2;
    }
    std::fprintf(report, "%.6f %.6f %ld\n", wall, cpuSeconds, usage.ru_maxrss);
    if (out)
        std::fclose(report);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
