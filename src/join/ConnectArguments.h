// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

#include <QString>
#include <QStringList>

namespace vantix {

// The connect part of a game's command line, by game code, as separate
// arguments. The server's mod, address and ports must look like what they
// are (a mod of letters, digits and "._-", a dotted IPv4 address, a port
// number) before they are used; a server that reports anything else cannot
// be joined, so that a mod such as "baseq3 +exec x" never reaches a
// Quake-family engine, which reads "+command" from its arguments.
class ConnectArguments
{
public:
    struct Result
    {
        QStringList arguments;
        QString error; // set when a server value is unusable; the join stops
        bool ok() const { return error.isEmpty(); }
    };

    static Result build(const Tserverdata &server, const QString &password);

    static bool isSafeMod(const QString &mod);
    static bool isDottedIPv4(const QString &address);
    static bool isPort(int port);
};

} // namespace vantix
