// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "join/GameListLoader.h"

#include <QString>

class QWidget;

namespace vantix {

// The warning box shown when a list file the program ships (game list,
// master menu) is unusable: OK downloads it again, Ignore loads the shipped
// copy, Cancel (or closing the box) quits.
CorruptGameListChoice askCorruptFileBox(const QString &message, QWidget *parent = nullptr);

} // namespace vantix
