// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/QueryOptions.h"
#include "cli/QueryRun.h"
#include "join/GameListHolder.h"

#include <QStringList>
#include <functional>

namespace vantix {

// What vantix4-query takes from the installation: the settings and the game
// list of vantix4 (read only: nothing is ever written back), the filter
// script and list files named on the command line.
class QuerySetup
{
public:
    // Compiles the script once to report its errors; false with *error
    // ("FILE: Line L, column C: ...") when it does not compile.
    bool loadFilter(const QString &path, QString *error);
    // Rates and ARMS from the settings store, the game list from the
    // installation folder (the shipped copy when the user has none).
    void loadSettingsAndGames();

    QueryRun::Settings runSettings() const { return m_settings; }
    const GameListHolder &games() const { return m_games; }

    // Takes each server of a list file as it is read: the texts are valid
    // during the call only. Protocols is the entry's game code, or empty.
    using ServerVisit = std::function<void(QByteArrayView host, int port, QByteArrayView protocols)>;
    // Servers of a list file ("-" = standard input); each bad line goes to
    // *problems with its line number. False with *error when the file
    // cannot be read at all (servers before the failure were visited).
    static bool readListFile(const QString &path, const ServerVisit &visit, QStringList *problems,
                             QString *error);

private:
    QueryRun::Settings m_settings;
    GameListHolder m_games;
};

} // namespace vantix
