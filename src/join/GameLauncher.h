// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "join/LaunchCommand.h"
#include "join/ProgramRunner.h"

#include <QObject>
#include <QString>

namespace vantix {

class GameListHolder;
class Settings;

// Starts the game for a joined server and runs what belongs before and
// after: the pre-join, post-join and on-back programs (optionally waited
// for), the join counter, the launch-information files and closing after a
// launch. Main thread only; each step that waits resumes from the runner's
// finished signal.
class GameLauncher : public QObject
{
    Q_OBJECT
public:
    enum class CustomProgram { PreJoin, PostJoin, OnBack };

    GameLauncher(Settings &settings, const GameListHolder &games, QString installDir,
                 QObject *parent = nullptr);

    // Pre-join program, game choice, start. Reports launched() or launchFailed().
    void launch(const Tserverdata &server, const QString &password, const JoinFilterValues &filter);
    // The user is back (in-game window clicked): on-back program, then backDone().
    void backFromGame();

    // A pre-join, post-join or on-back program is being waited for.
    bool waiting() const { return m_runner->waiting(); }
    bool busy() const { return m_step != Step::Idle; }

    // Set by the "Join Silently" commands; cleared after the on-back actions.
    void setSilentJoin(bool on) { m_silent = on; }
    bool silentJoin() const { return m_silent; }

    const Tserverdata &server() const { return m_server; }
    // The last command started (for the in-game window and tests).
    const ProgramCommand &lastCommand() const { return m_lastCommand; }

signals:
    void waitingChanged(bool waiting);
    // The game started: hide the join window, show the in-game window.
    void launched(const vantix::Tserverdata &server);
    // Nothing was started. setupPage names the setup page to open ("game"
    // with the game's name), or is empty when setup cannot help.
    void launchFailed(const QString &message, const QString &setupPage, const QString &gameName);
    // "Error starting external program " + file; the sequence goes on.
    void programError(const QString &message);
    // Presence hooks (away and back notices) and the joined-servers history.
    void presenceJoin(const vantix::Tserverdata &server, bool silent);
    void addPreviouslyJoined(const vantix::Tserverdata &server);
    void presenceBack(const vantix::Tserverdata &server, bool silent);
    void backDone();
    // "join_closeafter": the application should close now.
    void closeApplicationRequested();

private:
    enum class Step { Idle, PreJoin, PostJoin, OnBack };

    // True when the program was started and is being waited for.
    bool runCustom(CustomProgram which);
    void onProgramFinished();
    void startGame();
    void afterLaunch();
    void finishBack();
    QString unableToRun(const LaunchTuple &tuple) const;

    Settings &m_settings;
    const GameListHolder &m_games;
    QString m_installDir;
    ProgramRunner *m_runner;
    Step m_step = Step::Idle;
    Tserverdata m_server;
    QString m_password;
    JoinFilterValues m_filter;
    ProgramCommand m_lastCommand;
    bool m_silent = false;
};

} // namespace vantix
