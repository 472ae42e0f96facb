// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "serverlist/ColourScheme.h"
#include "serverlist/QueryService.h"
#include "serverlist/ServerListDisplay.h"
#include "ui/TStatusWindow.h"
#include "ui/Tdialogresponse.h"

#include <QMainWindow>
#include <QTimer>
#include <functional>

class QAction;
class QDockWidget;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSystemTrayIcon;
class QToolBar;

namespace vantix {

class DebugPanel;
class DetailPanels;
class PaneFocus;
class ListFileCommands;
class ServerListModel;
class ServerListTabs;
class ServerListView;
class TServers;
class Tdialog;
class Tstatuswindow;

// The main window: the server list with its toolbars, docks, status bar,
// tray icon and timers. It builds its parts in a fixed order and tears
// them down in a fixed order; other subsystems plug in through Startup.
class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    // What the window needs from outside. Every hook is optional: a part
    // that is not supplied is simply not started (and not logged).
    struct Startup
    {
        QStringList arguments; // without the program name
        QString installDir;
        QString userName;       // VX_USER; empty on a first run
        int networkAdapter = 0; // "network_adapter"
        ServerListOptions listOptions;
        ColourScheme colours;
        QString shortName = QStringLiteral("Vantix4"); // branding
        QString homePage;
        int autoRefreshSeconds = 0;      // VX_AUTOREFRESH
        bool clearListOnLanQuery = true; // VX_CLEARLIST
        bool closeToTray = false;
        QString quickToolsText = QStringLiteral("127.0.0.1:27960"); // VX_QUICKTOOLSIP
        // Builds the UDP engine for the base port and adapter of the
        // command line; the window does not own it.
        std::function<QueryService *(int udpBase, int adapter)> createEngine;
        // The list model exists (serverListModel(); the view and the engine
        // do not yet): parsed replies can be routed to it from here on.
        std::function<void(TForm1 &)> listModelCreated;
        // Game database, filter menu and highlighting, in that order, after
        // the window's interfaces are built.
        std::function<void()> buildDatabases;
        // Once the primary startup is complete: user name, last filter.
        std::function<void()> activateInterfaces;
        std::function<void()> restoreState;
        std::function<void()> saveState;
        std::function<void()> saveUsageStatistics;
        std::function<void()> closeEngine;
        std::function<bool()> joinWindowVisible;
        // "Join Server" of the list's context menu, with a copy of the
        // current server; the action does nothing without it.
        std::function<void(const Tserverdata &)> joinServer;
        std::function<bool()> backWindowVisible;
        // Second stage, after the tertiary pass (master menu, update check).
        std::function<void()> secondStage;
        // The one-time work once the second stage has run (news).
        std::function<void()> afterSecondStage;
    };

    // What the primary command-line pass found.
    struct PrimaryOptions
    {
        bool debugMode = false;
        int udpBase = 10025;
        int timerInterface = 200;
        bool noTimers = false;
        bool logToFile = false;
        bool plainWindows = false;
        std::optional<int> networkInterface;
        bool valid = true;
    };
    static PrimaryOptions parsePrimary(const QStringList &arguments);

    explicit TForm1(Startup startup, QWidget *parent = nullptr);
    ~TForm1() override;

    // Second stage, once every window exists (run at most once).
    void lastFormCreated();
    bool startupPending() const { return m_startupPending; }
    bool startupDone() const { return m_startupDone; }

    ServerListModel *serverListModel() const { return m_model; }
    ServerListView *serverList() const { return m_view; }
    TServers *servers() const { return m_servers; }
    Tdialog *dialog() const { return m_dialog; }
    Tstatuswindow *statusWindow() const { return m_statusWindow; }
    DebugPanel *debugPanel() const { return m_debug; }
    ServerListTabs *listTabs() const { return m_tabs; }
    DetailPanels *detailPanels() const { return m_details; }
    ListFileCommands *listFiles() const { return m_listFiles; }
    PaneFocus *paneFocus() const { return m_panes; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    QTimer *timerInterface() { return &m_timerInterface; }
    QTimer *timerAttract() { return &m_timerAttract; }
    const PrimaryOptions &primaryOptions() const { return m_primary; }
    bool isBusy() const { return m_busy; }
    QString statusText(int panel) const;
    QProgressBar *progressBar() const { return m_progress; }
    QLineEdit *quickToolsEdit() const { return m_quickEdit; }

    // Applies setup changes to the list and panels.
    void applyColourScheme(const ColourScheme &scheme);
    void applyListOptions(const ServerListOptions &options);
    // Progress reports (kind 1 of the progress message).
    void showProgress(const TStatusWindow &report);
    // Answers of the prompt dialog whose owners live here.
    void dialogAnswer(const Tdialogresponse &response, int result);

    // The ticks of the two timers (public so tests can step them).
    void interfaceTick();
    // The tray icon turns while the queue works or a join waits.
    void animateTray(bool busy);
    void attractTick();

signals:
    // An answer none of the window's own parts handles (lists, filters,
    // buddies, passwords, peers): the owning subsystem connects here.
    void dialogAnswered(const vantix::Tdialogresponse &response, int result);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void formCreate();
    void formClose();
    void buildActions();
    void buildToolbars();
    void buildDocks();
    void buildStatusBar();
    void buildTray();
    void buildContextMenu();
    void tertiaryPass();
    void setTrayHint(const QString &text);
    void setRefreshEnabled(bool enabled);
    void queryTypedServer();
    void onDebugLine(int level, const QString &text);

    Startup m_startup;
    PrimaryOptions m_primary;
    QueryService *m_query = nullptr;
    ServerListModel *m_model = nullptr;
    ServerListView *m_view = nullptr;
    TServers *m_servers = nullptr;
    Tdialog *m_dialog = nullptr;
    Tstatuswindow *m_statusWindow = nullptr;
    DebugPanel *m_debug = nullptr;
    ServerListTabs *m_tabs = nullptr;
    DetailPanels *m_details = nullptr;
    ListFileCommands *m_listFiles = nullptr;
    PaneFocus *m_panes = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    QTimer m_timerInterface;
    QTimer m_timerAttract;
    QTimer m_timerLastFormCreated;

    QAction *m_refreshAll = nullptr;
    QAction *m_refreshFolder = nullptr;
    QAction *m_refreshWhole = nullptr;
    QAction *m_refreshThisFolder = nullptr;
    QAction *m_stop = nullptr;
    QLineEdit *m_quickEdit = nullptr;
    QProgressBar *m_progress = nullptr;
    std::array<QLabel *, 6> m_panelText{};
    std::array<QLabel *, 6> m_panelImage{};

    bool m_startupPending = true;
    bool m_startupDone = false;
    bool m_busy = false;
    bool m_closing = false;
    int m_queueFrame = 0;
    int m_trayFrame = 0;
    bool m_trayAnimated = false;
    int m_attractTicks = 0;
    int m_autoRefreshCountdown = 0;
    struct Elapsed
    {
        int seconds = 0, minutes = 0, hours = 0;
    };
    Elapsed m_elapsedJoin, m_elapsedBack, m_elapsedIdle;
    QString m_revisionText;
};

} // namespace vantix
