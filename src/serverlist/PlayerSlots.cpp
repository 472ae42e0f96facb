// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/PlayerSlots.h"

#include <algorithm>
#include <cmath>

namespace vantix {

// Slots are numbered 1..32 and tested from the end: those past n are NoSlot, the last r of the n
// are Reserved, and those past the player count are Free. Reserved is tested before occupancy, so
// with n 32, r 4 and 30 players, slots 29..32 still read Reserved.
PlayerSlots::States PlayerSlots::states(int players, int slotCount, int reserved)
{
    // A negative slot count clamps to 0, which makes every slot NoSlot.
    const int n = std::clamp(slotCount, 0, kCount);
    int p = players;
    int r = reserved;
    if (slotCount > kCount) {
        // Example: 40 players, 64 slots and 8 reserved scale by 32/64 to p 20 and r 4, giving 20
        // Occupied, 8 Free and 4 Reserved.
        p = int(std::lround(double(kCount) / slotCount * players));
        r = int(std::lround(double(kCount) / slotCount * reserved));
    }
    States s{};
    for (int i = 1; i <= kCount; ++i) {
        int state = Occupied;
        if (i > n)
            state = NoSlot;
        else if (i > n - r)
            state = Reserved;
        else if (i > p)
            state = Free;
        s[std::size_t(i - 1)] = state;
    }
    return s;
}

std::array<QString, PlayerSlots::kCount> PlayerSlots::hints(const std::vector<Tplayerdata> &players,
                                                            const States &states)
{
    std::array<QString, kCount> h;
    const QString br = QStringLiteral("\n\r");
    // At most 31 players get a hint, so slot 32 is always left to the state hints below.
    const std::size_t named = std::min<std::size_t>(players.size(), kCount - 1);
    for (std::size_t i = 0; i < named; ++i) {
        const Tplayerdata &p = players[i];
        h[i] = QStringLiteral("# ") + QString::number(i + 1) + br + p.name.toString() + br +
               QStringLiteral("Score : ") + QString::number(p.score) + br + QStringLiteral("Ping : ") +
               QString::number(p.ping);
    }
    // Slots whose state is Occupied or NoSlot keep an empty hint.
    for (std::size_t i = named; i < std::size_t(kCount); ++i) {
        if (states[i] == Reserved)
            h[i] = QStringLiteral("This slot is reserved");
        else if (states[i] == Free)
            h[i] = QStringLiteral("This slot is available");
    }
    return h;
}

} // namespace vantix
