// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "serverlist/ColourScheme.h"
#include "serverlist/ServerListDisplay.h"

#include <QString>
#include <optional>
#include <vector>

namespace vantix {

// The lines of the server information panel for one record.
struct ServerInfoLine
{
    enum Kind : int {
        Hostname = 0,
        Map = 1,
        Ping = 2,
        Game = 3,
        Passworded = 4,
        AntiCheat = 5,
        MoreInformation = 10,
        ServerType = 11,
        OsType = 12,
        Mod = 13,
        Version = 14,
        ReservedPlayers = 15,
    };
    int kind = Hostname;
    QString text;
    std::optional<Colour> colour; // none: the panel's base colour

    // Every line that shows for the record, in panel order (kinds 0-5 under
    // the first line, 11-15 under "More Information"). A record that never
    // answered gives no lines. refreshSeconds >= 0 prefixes the host name
    // with the countdown of the automatic refresh.
    static std::vector<ServerInfoLine> build(const Tserverdata &server, const ColourScheme &scheme,
                                             const ServerListOptions &options, int refreshSeconds = -1);
    // "Server IP : ip:port"
    static QString caption(const Tserverdata &server);
    // "act/max "
    static QString playersCaption(const Tserverdata &server);
    // Room left for a public player.
    static bool hasFreeSlot(const Tserverdata &server);
    static Colour pingColour(int ping, const ColourScheme &scheme, const ServerListOptions &options);
};

} // namespace vantix
