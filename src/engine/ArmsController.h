// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

namespace vantix {

// Adaptive Rate Monitoring System: how a slow-down or speed-up hint moves
// the packet rate. The rate stays between 11 and 181 packets per second.
struct ArmsController
{
    static constexpr int kStepDown = 5;
    static constexpr int kStepUp = 2;
    static constexpr int kLowest = 10; // a slow-down must leave more than this
    static constexpr int kRaiseBelow = 180;
    static constexpr int kHoldOffMs = 3000;

    enum Direction { SlowDown = -1, SpeedUp = 1 };
    enum Cause { CauseCpu = 0, CausePing = 1 };

    struct Step
    {
        int rate = 0;
        QString logLine;
    };

    // The new rate and its log line, or nothing when the rate stays.
    static std::optional<Step> adjust(int rate, int direction, int cause);
};

} // namespace vantix
