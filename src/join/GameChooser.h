// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "join/Tgamelist.h"

#include <QString>

namespace vantix {

class Settings;

// Which installed game fits a server, and with which executable and
// parameter text. The parameter text is the user's template, still
// unsplit and unsubstituted.
struct LaunchTuple
{
    QString name;             // display name of the definition; empty when none fits
    QString executable;       // the game's executable, or the Steam client
    QString parameters;       // default parameters, a blank and the user's extra parameters
    QString workingDirectory; // the executable's folder
    bool steam = false;       // started through the Steam client
    int match = -1;           // 0..4 for the matching rule used, -1 for none or Steam
};

class GameChooser
{
public:
    // The Steam client to run: the "steam_client" setting, else "steam" on
    // PATH; empty when neither exists.
    static QString steamClient(const Settings &settings);

    // Steam application prefix ("-applaunch 10 ") by game code and mod; empty
    // for a Source mod without one.
    static QString steamPrefix(const QString &gameCode, const QString &mod);

    // Steam mode for "HL"/"Source", then matches 0 to 4, stopping at the first
    // that yields a game name.
    static LaunchTuple choose(const Tgamelist &games, const Tserverdata &server, const Settings &settings);
};

} // namespace vantix
