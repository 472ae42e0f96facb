// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "join/GameListHolder.h"
#include "services/Settings.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace vantix::test {

// What a stand-in program saw when it was started.
struct Recorded
{
    QString program; // basename of the stand-in that ran
    QString workingDirectory;
    QStringList arguments;
};

// A temporary home for launch tests: its own settings, a game list, and
// stand-in programs (shell scripts) that record their arguments and working
// directory into one file.
class JoinKit
{
public:
    JoinKit();

    QString path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    Settings &settings() { return *m_settings; }
    GameListHolder &games() { return m_games; }

    // Creates an executable stand-in at relative path (folders made).
    QString standIn(const QString &relative);
    // Waits (bounded) for the record of the next started stand-in and consumes it.
    std::optional<Recorded> takeRecord(int timeoutMs = 5000);
    bool hasRecord() const;

    static Tserverdata server(const char *code, const char *mod, const char *version = "", int port = 27015,
                              int gameport = 27015);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Settings> m_settings;
    GameListHolder m_games;
};

} // namespace vantix::test
