// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "join/JoinConnectionLog.h"
#include "join/JoinInterfaces.h"
#include "join/JoinRecord.h"
#include "join/LaunchCommand.h"

#include <QObject>
#include <QTimer>
#include <memory>

namespace vantix {

class GameLauncher;
class GameListHolder;
class Settings;

// The join procedure without its window: the join record, the queries on
// the join socket, the reply merge, the password and free-slot rules, the
// wait-and-notify logic, the anti-cheat check and the hand-over to the
// launcher. The window (Tjoinform) shows what this reports.
class JoinSession : public QObject
{
    Q_OBJECT
public:
    struct Labels
    {
        QString status;    // server name
        QString game;      // code " / " mod
        QString players;   // ping "ms : " current " of " max " (" reserved " reserved)"
        QString password;  // "PASSWORDED" or empty
        QString antiCheat; // name and version
        int largeIcon = -1;
    };

    JoinSession(JoinQuerySender &sender, Settings &settings, const GameListHolder &games,
                GameLauncher &launcher, AntiCheatClient &antiCheat, JoinFilterSource *filters = nullptr,
                QObject *parent = nullptr);
    ~JoinSession() override;

    // The window is shown for this server (steps of "showing the join window").
    void start(const Tserverdata &selected);
    // The window is hidden: timers stop, dialogs close, the tray goes idle.
    void stop();
    // Cancel, Escape, the notice's Cancel: clears the silent-join flag too.
    void cancel();
    bool active() const { return m_active; }

    // A parsed reply from the join socket: 1 server information, 2 players, 3 rules.
    void handleReply(int code, const Tserverdata *parsed);

    // "Join Now Override" and the space-available notice's OK.
    void setOverride() { m_override = true; }
    // The password prompt's answers.
    void passwordEntered(const QString &password, bool save);
    void passwordCancelled();
    // The space-available notice's answers.
    void notifyAccepted();
    void notifyCancelled() { cancel(); }
    // The "Join Game or" / "Notify me when there is a space free" choice.
    void setNotify(bool on);
    // The main window's debug option "Keep Join-game window from joining".
    void setKeepFromJoining(bool on) { m_keepFromJoining = on; }
    // Connection log copied to "debug_join.txt" in this folder (empty: off).
    void setLogFolder(const QString &folder) { m_log.setFileFolder(folder); }

    const Tserverdata &record() const { return m_record; }
    const Labels &labels() const { return m_labels; }
    const JoinQueries &queries() const { return m_queries; }
    const QString &joinPassword() const { return m_password; }
    const JoinFilterValues &filterValues() const { return m_filterValues; }
    bool launching() const { return m_launching; }
    bool wasFull() const { return m_wasFull; }
    bool overrideSet() const { return m_override; }
    int queryInterval() const { return m_queryTimer.interval(); }
    QString elapsedMinutes() const;
    QString elapsedSeconds() const;

    // The two timers' work, public for the window's tests.
    void queryTick();
    void elapsedTick();

signals:
    void logLine(const QString &markup, int level, const QString &text);
    void cleared();
    void labelsChanged();
    void elapsedChanged(const QString &minutes, const QString &seconds);
    void passwordPromptRequested();
    // Show the "joingame_notify" dialog and bring the application forward.
    void spaceAvailable();
    // Hide whichever prompt dialog is showing.
    void dialogHideRequested();
    void balloonRequested(const QString &title, const QString &text);
    void balloonHideRequested();
    void trayHintChanged(const QString &hint);
    // The window should hide (cancelled or the game started).
    void finished();
    // Nothing was started; show the message, the main window and the setup
    // window at this page (empty: none) and entry.
    void failed(const QString &message, const QString &setupPage, const QString &entry);

private:
    void prepare(int depth);
    void log(int level, const QString &text);
    void sendQuery(const QByteArray &data, const char *what);
    void updateLabels();
    bool antiCheatCheck();
    void startLaunch();
    bool balloons() const;
    QString serverSummary() const;

    JoinQuerySender &m_sender;
    Settings &m_settings;
    const GameListHolder &m_games;
    GameLauncher &m_launcher;
    AntiCheatClient &m_antiCheat;
    JoinFilterSource *m_filters;

    QTimer m_queryTimer;
    QTimer m_elapsedTimer;
    JoinConnectionLog m_log;
    Tserverdata m_record;
    JoinQueries m_queries;
    Labels m_labels;
    std::unique_ptr<JoinFilter> m_filter;
    JoinFilterValues m_filterValues; // kept across joins on purpose
    QString m_password;
    int m_elapsed = 0; // seconds
    bool m_active = false;
    bool m_launching = false;
    bool m_wasFull = false;
    bool m_override = false;
    bool m_promptShowing = false;
    bool m_noticeShowing = false;
    bool m_keepFromJoining = false;
};

} // namespace vantix
