// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FarmFixtures.h"
#include "FarmLayout.h"
#include "FarmOptions.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vantix::farm {

// A datagram a server got, and from whom.
struct FarmRequest
{
    std::string_view data;
    uint32_t peerIp = 0; // host order
    uint16_t peerPort = 0;
};

// Hands one reply datagram to the sender, to leave extraNs later than the
// farm's own delay (master list pages are paced).
using FarmEmit = std::function<void(std::string_view datagram, uint64_t extraNs)>;

// What every simulated server answers, picked by the request bytes (by port
// only where the bytes say nothing: Quake 2 / QuakeWorld "status", GoldSrc /
// Source). Each returns what it took the request for, or null when it ignores
// it.
class FarmReplies
{
public:
    FarmReplies(const FarmOptions &options, const FarmLayout &layout, const FarmFixtures &fixtures)
        : m_o(options), m_layout(layout), m_f(fixtures)
    {
    }

    const char *answerGame(const FarmServer &server, const FarmRequest &request, const FarmEmit &emit);
    const char *answerQuake3Master(const FarmRequest &request, const FarmEmit &emit);
    const char *answerSteamMaster(const FarmRequest &request, const FarmEmit &emit);

private:
    void quake3Status(const FarmServer &s, const std::string &challenge, const FarmEmit &emit);
    void quake3Info(const FarmServer &s, const std::string &challenge, const FarmEmit &emit);
    void quakeWorldStatus(const FarmServer &s, int flags, const FarmEmit &emit);
    void quake2Status(const FarmServer &s, const FarmEmit &emit);
    void a2sInfo(const FarmServer &s, bool goldSrc, const FarmEmit &emit);
    void a2sPlayers(const FarmServer &s, bool goldSrc, const FarmEmit &emit);
    void a2sRules(const FarmServer &s, bool goldSrc, const FarmEmit &emit);
    void a2sChallenge(const FarmServer &s, const FarmRequest &r, const FarmEmit &emit);
    uint32_t challengeFor(const FarmServer &s, const FarmRequest &r) const;
    bool carriesChallenge(const FarmServer &s, const FarmRequest &r, size_t at) const;
    void emitSplit(const std::string &payload, bool goldSrc, const FarmEmit &emit);

    const FarmOptions &m_o;
    const FarmLayout &m_layout;
    const FarmFixtures &m_f;
    uint32_t m_splitId = 0;
    std::string m_buffer;
};

} // namespace vantix::farm
