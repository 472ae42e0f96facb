// SPDX-License-Identifier: GPL-3.0-or-later
// vantix-farm: many simulated game servers and masters on loopback, for the
// engine's tests and benchmarks. See FarmOptions.cpp (--help) for the knobs.
#include "FarmFixtures.h"
#include "FarmLayout.h"
#include "FarmLoop.h"
#include "FarmOptions.h"
#include "FarmReplies.h"

#include <cstdio>
#include <fstream>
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
