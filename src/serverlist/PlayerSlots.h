// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

#include <QString>
#include <array>

namespace vantix {

// The strip of 32 player-slot pictures of the focused server.
class PlayerSlots
{
public:
    static constexpr int kCount = 32;
    enum State : int { Occupied = 0, Free = 1, Reserved = 2, NoSlot = 3 };
    using States = std::array<int, kCount>;

    // More than 32 slots are scaled down to 32.
    static States states(int players, int slotCount, int reserved);
    // Hints after a player list is shown: the first 31 players by name,
    // then the state of every later slot.
    static std::array<QString, kCount> hints(const std::vector<Tplayerdata> &players, const States &states);
};

} // namespace vantix
