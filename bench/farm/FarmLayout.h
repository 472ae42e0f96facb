// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FarmOptions.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vantix::farm {

// One simulated server: where it is and the hash its players, scores and
// challenges come from. The hash depends on the seed, address and port only,
// so a server looks the same whatever the rest of the farm's layout.
struct FarmServer
{
    uint32_t id = 0;
    uint32_t ip = 0; // host order
    uint16_t port = 0;
    uint64_t hash = 0;
    std::string address; // "127.1.0.5:27960"

    // How many players a game with this many slots lists (at most 16).
    int players(int slots) const;
    // "farm <ip>:<port> p<K>", the name a client checks its reply against.
    std::string hostName(int players) const;
    const char *playerName(int i) const;
    int playerScore(int i) const;
    int playerPing(int i) const;
};

uint64_t mix64(uint64_t x);

class FarmLayout
{
public:
    explicit FarmLayout(const FarmOptions &options) : m_o(options) {}

    uint32_t count() const { return uint32_t(m_o.serverCount()); }
    FarmServer byId(uint32_t id) const;
    std::optional<FarmServer> find(uint32_t ip, uint16_t port) const;
    bool isGoldSrc(uint16_t port) const;
    bool isQuake2(uint16_t port) const;

private:
    const FarmOptions &m_o;
};

} // namespace vantix::farm
