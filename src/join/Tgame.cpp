// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/Tgame.h"

namespace vantix {

// Wraps the port in commas, so 2796 does not match inside ",27960,".
bool Tgame::listsPort(int port) const
{
    return defaultPorts.contains(QLatin1Char(',') + QString::number(port) + QLatin1Char(','));
}

} // namespace vantix
