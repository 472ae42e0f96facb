// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>

namespace vantix::panelicons {

// The padlock of a locked list tab.
QIcon padlock();
// A player-slot picture: 0 occupied, 1 free, 2 reserved, 3 no slot.
QPixmap playerSlot(int state);

} // namespace vantix::panelicons
