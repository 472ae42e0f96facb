// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

#include <QString>

namespace vantix {

// What every row of the server list carries. A server row owns its record;
// a category row has only its caption.
struct Tnodedata
{
    bool isserver = false;
    bool iscategory = false;
    QString caption;
    ServerPtr server;
};

} // namespace vantix
