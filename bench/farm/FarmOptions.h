// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantix::farm {

// The farm's command line. The option names and defaults are those of the
// load-test farm our benchmark scripts were first written against, so a
// script can run either.
struct FarmOptions
{
    uint32_t firstAddress = 0x7f010001; // 127.1.0.1, host order
    uint32_t addressCount = 1000;
    std::vector<uint16_t> ports{27960};
    std::vector<uint16_t> quake2Ports;  // "status" answered Quake 2 style
    std::vector<uint16_t> goldSrcPorts; // A2S answered as GoldSrc
    int a2sChallengePercent = 50;
    std::string listFile;
    uint16_t quake3MasterPort = 0;
    uint16_t steamMasterPort = 0;
    int masterPaceUs = 50;
    bool eotEvery = false;
    double lossPercent = 0;
    double delayMs = 0;
    double jitterMs = 0;
    uint64_t seed = 1;
    int ttlSeconds = 1800;
    bool stats = false;
    bool verbose = false;
    // Runs the farm at real-time priority (SCHED_FIFO) where allowed, so that
    // delayed replies leave on time on a loaded machine.
    bool realtime = false;
    std::string dataDir; // where the reply fixtures are read from
    bool help = false;

    uint64_t serverCount() const { return uint64_t(addressCount) * ports.size(); }
};

// Parses argv; on a bad option returns nothing and sets *error.
std::optional<FarmOptions> parseFarmOptions(int argc, char **argv, std::string *error);
const char *farmUsage();

} // namespace vantix::farm
