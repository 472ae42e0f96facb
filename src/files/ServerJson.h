// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

#include <QJsonObject>

namespace vantix {

// A server record as JSON, keyed by the record's own field names
// ("hostname", "ip", "port", ..., "players", "rules"). Texts are the record's
// bytes read as Latin-1, as the list and the filters see them.
class ServerJson
{
public:
    static QJsonObject toJson(const Tserverdata &server);
    static QJsonObject toJson(const Tplayerdata &player);
};

} // namespace vantix
