// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

#include <vector>

namespace vantix {

// Buddy matching, supplied by the buddy subsystem. Called on parser threads,
// concurrently: an implementation serialises its own matching.
class PlayerMatcher
{
public:
    virtual ~PlayerMatcher() = default;
    // Mark buddies among a fresh player list (sets buddymatch) and announce
    // arrivals and departures.
    virtual void checkPlayers(std::vector<Tplayerdata> &players) = 0;
    // A server reported no players: every buddy seen there has left.
    virtual void emptyServer(const Tserverdata &server) = 0;
};

} // namespace vantix
