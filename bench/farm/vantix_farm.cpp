// SPDX-License-Identifier: GPL-3.0-or-later
// vantix-farm: many simulated game servers and masters on loopback, for the
// engine's tests and benchmarks. See FarmOptions.cpp (--help) for the knobs.
#include "FarmFixtures.h"
#include "FarmLayout.h"
#include "FarmLoop.h"
#include "FarmOptions.h"
#include "FarmReplies.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sched.h>
#include <unistd.h>

using namespace vantix::farm;

int main(int argc, char **argv)
{
    std::string error;
    const auto options = parseFarmOptions(argc, argv, &error);
    if (!options) {
        std::fprintf(stderr, "vantix-farm: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(farmUsage(), stdout);
        return 0;
    }
    FarmFixtures fixtures;
    if (!fixtures.load(options->dataDir, &error)) {
        std::fprintf(stderr, "vantix-farm: %s\n", error.c_str());
        return 2;
    }
    const FarmLayout layout(*options);
    if (!options->listFile.empty()) {
        std::ofstream list(options->listFile);
        for (uint32_t id = 0; id < layout.count() && list; ++id)
            list << layout.byId(id).address << '\n';
        if (!list) {
            std::fprintf(stderr, "vantix-farm: cannot write %s\n", options->listFile.c_str());
            return 1;
        }
    }
    if (options->realtime) {
        // Lowest real-time priority: enough to be woken on time, and the
        // kernel's real-time throttling still leaves the machine to others.
        sched_param p{};
        p.sched_priority = 1;
        if (sched_setscheduler(0, SCHED_FIFO, &p) != 0)
            std::fprintf(stderr, "vantix-farm: --realtime refused (%s); delays may run late under load\n",
                         std::strerror(errno));
    }
    FarmReplies replies(*options, layout, fixtures);
    FarmLoop loop(*options, layout, replies);
    if (!loop.open(&error)) {
        std::fprintf(stderr, "vantix-farm: %s\n", error.c_str());
        return 1;
    }
    // Clients wait for this line: every socket is bound once it is out.
    std::fprintf(stderr, "vantix-farm: %u servers (%u addresses x %zu ports), pid %d, ttl %d s\n",
                 layout.count(), options->addressCount, options->ports.size(), int(getpid()),
                 options->ttlSeconds);
    std::fflush(stderr);
    loop.run();
    return 0;
}
