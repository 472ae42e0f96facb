// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ArmsController.h"

namespace vantix {

// A slow-down subtracts kStepDown and a speed-up adds kStepUp: from 20 a slow-down gives 15, but
// from 15 it would give 10, which is not above kLowest, so it is refused; from 179 a speed-up
// gives 181, and from 180 it is refused.
std::optional<ArmsController::Step> ArmsController::adjust(int rate, int direction, int cause)
{
    if (direction < 0) {
        if (rate - kStepDown <= kLowest)
            return std::nullopt;
        return Step{rate - kStepDown,
                    QStringLiteral("Auto-Rate Adjust : decreasing to %1 packets per second due to %2")
                        .arg(rate - kStepDown)
                        .arg(cause == CausePing ? QStringLiteral("PING") : QStringLiteral("CPU"))};
    }
    if (direction > 0) {
        if (rate >= kRaiseBelow)
            return std::nullopt;
        return Step{
            rate + kStepUp,
            QStringLiteral("Auto-Rate Adjust : increasing to %1 packets per second").arg(rate + kStepUp)};
    }
    // A direction of 0 matches neither branch and leaves the rate as it is.
    return std::nullopt;
}

} // namespace vantix
