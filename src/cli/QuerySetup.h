// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/QueryOptions.h"
#include "cli/QueryRun.h"
#include "join/GameListOnDemand.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace vantix {

class Settings;

// What vantix4-query takes from the installation: the settings and the game
// list of vantix4 (read only: nothing is ever written back), the filter
// script and list files named on the command line.
class QuerySetup
{
public:
    QuerySetup();
    ~QuerySetup();

    // Compiles the script once to report its errors; false with *error
    // ("FILE: Line L, column C: ...") when it does not compile.
    bool loadFilter(const QString &path, QString *error);
    // Rates and ARMS from the settings store, the game list from the
    // installation folder (the shipped copy when the user has none). The
    // list is read when a query first needs it.
    void loadSettingsAndGames();

    QueryRun::Settings runSettings() const { return m_settings; }
    const GameCatalog &games() const { return *m_games; }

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
    // Kept for the whole run: the tool ends without tearing it down.
    std::unique_ptr<Settings> m_store;
    std::unique_ptr<GameListOnDemand> m_games = std::make_unique<GameListOnDemand>(QStringList());
};

} // namespace vantix
