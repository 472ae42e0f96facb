// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/ListFileEntry.h"
#include "masters/MasterListQuery.h"
#include "masters/MenuEntry.h"
#include "masters/RecentMasters.h"
#include "masters/Thttpmessage.h"
#include "masters/Ttcp.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <vector>

namespace vantix {

class Settings;
class Thttp;

// Runs the command a master-menu item carries in its hint: UDP masters
// (through a MasterListQuery), the LAN search, web lists and list files
// (through the list importer), GameSpy TCP masters (through Ttcp), the
// update service's downloads and web links. Every command returns at once;
// downloads and exchanges finish on the event loop.
class MenuCommandRunner : public QObject
{
    Q_OBJECT
public:
    struct Config
    {
        QString installDir;
        // GameSpy TCP master of "tcpmaster1-" and of "gslist-" without -x.
        QString gamespyMasterHost = QStringLiteral("master.333networks.com");
        quint16 gamespyMasterPort = Ttcp::kMasterPort;
        // AGSM list server ("http://host"); empty: "agsmmaster-" is refused.
        QString agsmServer;
    };

    struct Hooks
    {
        // How a UDP master download reaches the engine (send, placeholders,
        // queries); see MasterListQuery.
        MasterListQuery::Hooks master;
        MasterListQuery::Options masterOptions;
        // Settings read as each master download starts (they may change
        // between downloads); unset: masterOptions as given.
        std::function<void(MasterListQuery::Options &options)> adjustMasterOptions;
        // Clears the server list (when "VX_CLEARLIST" is on).
        std::function<void()> clearList;
        // The engine's send_query(host, port, queued, protocols).
        std::function<void(const QByteArray &host, int port, bool queued, const QByteArray &protocols)>
            sendQuery;
        // The master hint ("" clears it).
        std::function<void(const QByteArray &hint)> setMasterHint;
        // Servers of an imported list; sendQueries: query them now.
        std::function<void(std::vector<ListFileEntry> &&servers, bool sendQueries)> addServers;
        // A yes/no box (OK / Cancel); unset means Cancel.
        std::function<bool(const QString &text, const QString &caption)> confirm;
        // The "masterserver_customfilter" prompt: the edit box starts with
        // current, the help label shows help. None when cancelled.
        std::function<std::optional<QString>(const QString &current, const QString &help)> askCustomFilter;
    };

    MenuCommandRunner(Settings &settings, Thttp &http, Config config, Hooks hooks, QObject *parent = nullptr);
    ~MenuCommandRunner() override;

    // The click handler of command items and recent-masters entries: keeps
    // the recent list, then runs the command. Items that run no command
    // (Tag not 1, too deep) do nothing.
    void run_menu_command(const MenuEntry &item);
    // Runs one command text (no recent-list change).
    void runCommand(QByteArray command);

    // "won" or "steam": true when the Steam mode allows that master, after
    // offering to switch the mode.
    bool steam_mode_allows(const QString &kind);

    // F10: flips the Steam mode; F11: flips the GameSpy country filter.
    // Both write their log line; the window refreshes the setup page.
    void toggle_steam_mode();
    void toggle_country_filter();

    RecentMasters &recent() { return m_recent; }
    const RecentMasters &recent() const { return m_recent; }
    // The UDP master download running now, to be fed its replies; null when none.
    MasterListQuery *activeQuery() const { return m_active.data(); }
    QString customFilter() const { return m_customFilter; }
    const Config &config() const { return m_config; }

signals:
    void recentChanged();
    // A command text has been run (its sends are queued, its downloads started).
    void commandRun();
    void menuDownloadRequested();
    void gamesDownloadRequested();
    // A web link to open in the user's browser.
    void openUrlRequested(const QUrl &url);
    void steamModeChanged(bool on);
    void masterQueryStarted(vantix::MasterListQuery *query);
    // A web list, binary list or GameSpy list was imported (or failed: imported < 0).
    void listImported(const QString &source, int imported);
    // A progress-window report of a GameSpy exchange.
    void progress(const vantix::HttpProgressReport &report);

private:
    enum class WebKind { Text, Binary };
    struct PendingWeb
    {
        WebKind kind;
        QByteArray masterHint;
    };

    bool runPrefixed(const QByteArray &command, const QByteArray &masterHint);
    void clearListIfWanted();
    void runUdpMaster(const QByteArray &command, const QByteArray &masterHint);
    void runSteamCustomFilter(const QByteArray &command, const QByteArray &masterHint);
    void startMasterQuery(const MasterRequest &request);
    void runWebList(const QString &url, WebKind kind, const QByteArray &masterHint, bool isText);
    void onHttpFinished(const Thttpmessage &message);
    void importWebText(const Thttpmessage &message, const QByteArray &masterHint);
    void importWebBinary(const Thttpmessage &message);
    void runGameSpy(const QString &host, quint16 port, const QString &game, const QString &keyField,
                    const QString &location, QString filter, const QByteArray &masterHint);
    void onGameSpyFinished(Ttcp *tcp, const Ttcp::Result &result, const QByteArray &masterHint);
    bool saveTemp(const QString &name, const QByteArray &bytes, QString &path);

    Settings &m_settings;
    Thttp &m_http;
    Config m_config;
    Hooks m_hooks;
    RecentMasters m_recent;
    QString m_customFilter;
    QPointer<MasterListQuery> m_active;
    QHash<quint64, PendingWeb> m_pendingWeb;
};

} // namespace vantix
