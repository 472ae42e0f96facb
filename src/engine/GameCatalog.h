// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

namespace vantix {

// What query composition needs to know about the game definitions, without
// depending on where they are loaded from.
class GameCatalog
{
public:
    struct PortProbe
    {
        QByteArray gameCode;
        int port = 0;
    };

    virtual ~GameCatalog() = default;
    // Game codes of every game whose default-port list holds this port, in list order.
    virtual QList<QByteArray> codesForPort(int port) const = 0;
    // Game codes of every game whose match key, upper-cased, equals this code.
    virtual QList<QByteArray> codesForMatchKey(const QByteArray &upperKey) const = 0;
    // Every game's default ports in list order, for probing a server of unknown port.
    virtual QList<PortProbe> defaultPortProbes() const = 0;
};

} // namespace vantix
