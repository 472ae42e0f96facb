// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

namespace vantix::appicons {

// Program and tray pictures; frame 0..3 of the busy animation.
QIcon program(int frame = -1);
// Status bar: queue idle / queue working (frame 0..2), and the traffic
// lights for sending and receiving (lit while datagrams flow).
QIcon queueIdle();
QIcon queueBusy(int frame);
QIcon sending(bool active);
QIcon receiving(bool active);
// An empty player slot.
QPixmap playerSlot();

} // namespace vantix::appicons
