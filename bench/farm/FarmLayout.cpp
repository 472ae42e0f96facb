// SPDX-License-Identifier: GPL-3.0-or-later
#include "FarmLayout.h"

#include <algorithm>
#include <array>

namespace vantix::farm {

namespace {

// Player names as they appear in our captures (Quake 3 colour codes kept).
constexpr std::array<const char *, 16> kNames{
    "^1Red^7Sarge", "^4Blue^2Bot", "Beret", "fake0", "Rider",    "Bossy",   "Cy*Kosis", "Lunatic",
    "Killer !!!",   "Zien",        "Sarge", "Grism", "Angelyss", "Kyonshi", "Major",    "watcher"};

} // namespace

// Scrambles a 64-bit value so that nearby inputs, such as adjacent addresses, give unrelated
// hashes; the same input always gives the same output.
uint64_t mix64(uint64_t x)
{
    // splitmix64's finaliser
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

int FarmServer::players(int slots) const
{
    // Capped at the 16 listed names; the count comes from hash bits 16 and up, so 24 slots give 0
    // to 16 players.
    const int listed = std::min(slots, 16);
    return int((hash >> 16) % uint64_t(listed + 1));
}

std::string FarmServer::hostName(int players) const
{
    return "farm " + address + " p" + std::to_string(players);
}

const char *FarmServer::playerName(int i) const
{
    // Consecutive players take consecutive names, starting at an offset set by the hash and
    // wrapping after 16.
    return kNames[(hash + uint64_t(i)) % kNames.size()];
}

int FarmServer::playerScore(int i) const
{
    // Five hash bits at a shift that moves with i, so scores run 0 to 31; pings below use seven
    // bits and run 10 to 137.
    return int((hash >> (i * 3 % 48)) & 31);
}

int FarmServer::playerPing(int i) const
{
    return 10 + int((hash >> (i * 5 % 48)) & 127);
}

FarmServer FarmLayout::byId(uint32_t id) const
{
    FarmServer s;
    const uint32_t ports = uint32_t(m_o.ports.size());
    s.id = id;
    // Ids run port-first within each address: with three ports, id 7 is the third address (offset
    // 2) on the second port; ports must not be empty.
    s.ip = m_o.firstAddress + id / ports;
    s.port = m_o.ports[id % ports];
    // The hash depends only on the seed, address and port, so a server's names, counts and pings
    // repeat on every run with that seed.
    s.hash = mix64(m_o.seed * 0x100000001b3ull ^ (uint64_t(s.ip) << 16 | s.port));
    s.address = std::to_string(s.ip >> 24) + '.' + std::to_string((s.ip >> 16) & 255) + '.' +
                std::to_string((s.ip >> 8) & 255) + '.' + std::to_string(s.ip & 255) + ':' +
                std::to_string(s.port);
    return s;
}

std::optional<FarmServer> FarmLayout::find(uint32_t ip, uint16_t port) const
{
    const auto it = std::find(m_o.ports.begin(), m_o.ports.end(), port);
    // The range test runs only after ip >= firstAddress, so the unsigned difference cannot wrap;
    // find inverts byId.
    if (it == m_o.ports.end() || ip < m_o.firstAddress || ip - m_o.firstAddress >= m_o.addressCount)
        return std::nullopt;
    return byId((ip - m_o.firstAddress) * uint32_t(m_o.ports.size()) + uint32_t(it - m_o.ports.begin()));
}

bool FarmLayout::isGoldSrc(uint16_t port) const
{
    return std::find(m_o.goldSrcPorts.begin(), m_o.goldSrcPorts.end(), port) != m_o.goldSrcPorts.end();
}

bool FarmLayout::isQuake2(uint16_t port) const
{
    return std::find(m_o.quake2Ports.begin(), m_o.quake2Ports.end(), port) != m_o.quake2Ports.end();
}

} // namespace vantix::farm
