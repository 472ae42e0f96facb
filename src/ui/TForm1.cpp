// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TForm1.h"

#include "serverlist/ServerAddress.h"
#include "serverlist/gui/DetailPanels.h"
#include "serverlist/gui/ListFileCommands.h"
#include "serverlist/gui/SchemePictures.h"
#include "serverlist/gui/ServerListModel.h"
#include "serverlist/gui/ServerListTabs.h"
#include "serverlist/gui/ServerListView.h"
#include "serverlist/gui/TServers.h"
#include "services/DebugLog.h"
#include "services/Settings.h"
#include "ui/AppIcons.h"
#include "ui/DebugPanel.h"
#include "ui/PaneFocus.h"
#include "ui/Tdialog.h"
#include "ui/Tstatuswindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

namespace vantix {
namespace {

// Drops the text up to and including the first space, chops the closing '$' and trims, so
// "$Revision: 1.91 $" becomes "Revision 1.91".
QString revisionFromLiteral()
{
    QString r = QStringLiteral("$Revision: 1.91 $");
    r.remove(0, r.indexOf(QLatin1Char(' ')) + 1);
    r.chop(1);
    return QStringLiteral("Revision ") + r.trimmed();
}

} // namespace

// Scans every argument for the primary switches and lets all others pass. The number after a
// numeric switch is also scanned as an argument but matches no switch. Any failure clears valid,
// and the caller then stops start-up.
TForm1::PrimaryOptions TForm1::parsePrimary(const QStringList &args)
{
    PrimaryOptions o;
    // Reads args[i+1] as a decimal int. With no next argument it sets *ok to false and yields 0,
    // so "-udpbase" as the last argument makes the options invalid, as does "-udpbase abc".
    auto number = [&](int i, bool *ok) {
        return i + 1 < args.size() ? args[i + 1].toInt(ok, 10) : (*ok = false, 0);
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        bool ok = true;
        if (a == QLatin1String("-vdebug"))
            o.debugMode = true;
        else if (a == QLatin1String("-notimers"))
            o.noTimers = true;
        else if (a == QLatin1String("-log"))
            o.logToFile = true;
        else if (a == QLatin1String("-plainwindows"))
            o.plainWindows = true;
        else if (a == QLatin1String("-udpbase"))
            o.udpBase = number(i, &ok);
        else if (a == QLatin1String("-timer_interface"))
            o.timerInterface = number(i, &ok);
        else if (a == QLatin1String("-network_interface"))
            o.networkInterface = number(i, &ok);
        // One bad number marks the whole result invalid; later good switches do not set valid
        // back.
        if (!ok)
            o.valid = false;
    }
    // A port range or timer that cannot work is as bad as no number.
    if (o.udpBase < 1 || o.udpBase > 65532 || o.timerInterface < 1)
        o.valid = false;
    return o;
}

// The debug panel must exist before DebugLog lines are connected, because onDebugLine writes
// through m_debug. formCreate then runs the whole start-up sequence from inside the constructor.
TForm1::TForm1(Startup startup, QWidget *parent) : QMainWindow(parent), m_startup(std::move(startup))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vantix4"));
    setWindowIcon(appicons::program());
    m_debug = new DebugPanel(this);
    connect(&DebugLog::instance(), &DebugLog::line, this, &TForm1::onDebugLine);
    formCreate();
}

// Covers destruction without a close event. formClose returns at once if it has already run, so
// the shutdown work happens only once.
TForm1::~TForm1()
{
    if (!m_closing)
        formClose();
}

// Receives every DebugLog line. Only the two UDP echo levels are filtered here; lines of all other
// levels always reach the panel.
void TForm1::onDebugLine(int level, const QString &text)
{
    // Wire echoes only while their box is ticked.
    if (level == LevelUdpIn && !m_debug->showUdpInBox()->isChecked())
        return;
    if (level == LevelUdpOut && !m_debug->showUdpOutBox()->isChecked())
        return;
    m_debug->appendLine(level, text);
}

// Builds everything in dependency order: the status bar before its first text, the model before
// the view, TServers before the actions that connect to it, menus before the code that finds them
// by object name, and timers last. An invalid command line stops the sequence before any list
// object is made.
void TForm1::formCreate()
{
    // Pending but not done: lastFormCreated may now start the second stage, and the 20 ms timer
    // below waits until it has.
    m_startupPending = true;
    m_startupDone = false;
    m_revisionText = revisionFromLiteral();
    m_debug->setColourScheme(m_startup.colours);

    buildStatusBar();
    debugLog(LevelMilestone,
             QStringLiteral("Vantix CVS ") + m_revisionText + QStringLiteral(" build#123 initialising..."));
    buildTray();
    setTrayHint(m_startup.shortName + QStringLiteral(" : Currently Idle"));
    // Panel 0 exists only once buildStatusBar above has run.
    m_panelText[0]->setText(QStringLiteral("CVS ") + m_revisionText + QStringLiteral(" build 123"));

    debugLog(LevelMilestone, QStringLiteral("Checking Primary Command line options"));
    m_primary = parsePrimary(m_startup.arguments);
    if (!m_primary.valid) {
        // The quit is queued with a zero timer so it runs from the event loop rather than inside
        // the constructor. formCreate then returns with the model, view, actions and timers
        // unbuilt.
        reportError(-26, QStringLiteral("command line"));
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return;
    }
    // This only switches debug mode on. Without -vdebug the current DebugLog mode is kept, and the
    // box shows whichever mode is in effect.
    if (m_primary.debugMode)
        DebugLog::instance().setDebugMode(true);
    m_debug->debugModeBox()->setChecked(debugMode());
    m_debug->logToFileBox()->setChecked(m_primary.logToFile);
    m_timerInterface.setInterval(m_primary.timerInterface);
    // A -network_interface number overrides the configured adapter; -1 means all adapters, as the
    // log line shows.
    const int adapter = m_primary.networkInterface.value_or(m_startup.networkAdapter);
    debugLog(LevelNormal, adapter == -1 ? QStringLiteral("Binding to all available network adapters")
                                        : QStringLiteral("Binding to specific (") + QString::number(adapter) +
                                              QStringLiteral(") network adapter"));
    debugLog(LevelNormal, QStringLiteral("Startup Variables initiated OK"));

    m_model = new ServerListModel(this);
    m_model->setOptions(m_startup.listOptions);
    m_model->setColourScheme(m_startup.colours);
    // The callback sees the form after the model exists but before the view and TServers are
    // built.
    if (m_startup.listModelCreated)
        m_startup.listModelCreated(*this);
    m_view = new ServerListView(this);
    m_view->setServerModel(m_model);
    m_view->applyColourScheme(m_startup.colours);
    setCentralWidget(m_view);
    debugLog(LevelNormal, QStringLiteral("Helper Classes initiated OK"));

    // Without a createEngine callback no engine is created here, and TServers receives m_query as
    // it stands. Later code that uses m_query checks it for null.
    if (m_startup.createEngine) {
        m_query = m_startup.createEngine(m_primary.udpBase, adapter);
        debugLog(LevelNormal, QStringLiteral("VUDP initiated OK"));
    }
    // TServers works on the same model and view. It is given the query engine and the install
    // directory before any action that can refresh is built.
    m_servers = new TServers(m_model, m_view, this);
    m_servers->setQueryService(m_query);
    m_servers->setInstallDir(m_startup.installDir);
    debugLog(LevelNormal, QStringLiteral("Secondary Helper Classes initiated OK"));
    m_model->setSortState(ColumnIp, Qt::AscendingOrder);

    // The categories must exist before the index of the Filtered category can be looked up and
    // expanded.
    m_model->create_categories();
    if (m_startup.listOptions.alwaysShowFiltered)
        m_view->expand(m_model->categoryIndex(ServerCategory::Filtered));
    debugLog(LevelNormal, QStringLiteral("Nodes initiated OK"));

    debugLog(LevelNormal, QStringLiteral("Initiating subsystem variables and interfaces"));
    m_dialog = new Tdialog(this);
    m_statusWindow = new Tstatuswindow(this);
    // buildActions needs m_servers, m_view and m_dialog. buildToolbars reuses its actions and
    // finds menu_ServerList. buildDocks creates menu_View, which is looked up below.
    // buildContextMenu adds m_refreshWhole and m_refreshThisFolder.
    buildActions();
    buildToolbars();
    buildDocks();
    buildContextMenu();
    m_tabs = new ServerListTabs({this, m_model, m_view, m_servers, m_dialog, m_statusWindow,
                                 &Settings::instance(), m_startup.installDir},
                                this);
    m_details = new DetailPanels(
        {this, m_model, m_view, m_servers, &Settings::instance(), m_startup.installDir}, this);
    // The callback returns -1 when auto-refresh is off (autoRefreshSeconds is 0 or less), and
    // otherwise the live countdown value.
    m_details->setRefreshCountdown(
        [this] { return m_startup.autoRefreshSeconds > 0 ? m_autoRefreshCountdown : -1; });
    m_listFiles = new ListFileCommands({this, m_model, m_servers, m_statusWindow}, this);
    // Ctrl+Tab from pane to pane; the list pane means the tree, not its tabs.
    m_panes = new PaneFocus(this);
    // Cycling to the central pane focuses the tree view itself, instead of whatever comes first in
    // the focus chain.
    m_panes->setPaneTarget(centralWidget(), m_view);
    // If the menu is not found, the pane actions are still reachable by shortcut, because
    // PaneFocus already added them to the window.
    if (QMenu *view = menuBar()->findChild<QMenu *>(QStringLiteral("menu_View"))) {
        view->addSeparator();
        view->addActions({m_panes->nextAction(), m_panes->previousAction()});
    }
    applySchemePictures(this, m_startup.colours, m_startup.installDir);
    connect(m_dialog, &Tdialog::answered, this, &TForm1::dialogAnswer);
    connect(m_servers, &TServers::progressMaximumChanged, this,
            [this](int max) { m_progress->setMaximum(max); });
    // Reports an empty queue while there is no engine, so the view never has to reach a null
    // engine.
    m_view->setSendQueueEmpty([this] { return !m_query || m_query->queueLength() == 0; });
    if (m_startup.buildDatabases)
        m_startup.buildDatabases();
    connect(m_view, &ServerListView::refreshCategoryRequested, m_servers, &TServers::refreshCategory);
    connect(m_view, &ServerListView::querySelectedRequested, m_servers, &TServers::querySelected);
    connect(m_view, &ServerListView::requeryRequested, this,
            [this](const QByteArray &ip, int port, const QByteArray &game) {
                m_servers->query(ip, port, game, false);
            });
    // Selection changes in the view update the current server in TServers, which the Join action
    // reads through currentServer().
    connect(m_view, &ServerListView::currentServerChanged, m_servers, &TServers::set_current_server);

    debugLog(LevelMilestone, QStringLiteral("Primary Startup Procedures Complete.. Activating Interfaces"));
    if (m_startup.activateInterfaces)
        m_startup.activateInterfaces();
    if (m_startup.restoreState) {
        debugLog(LevelNormal, QStringLiteral("Restoring State..."));
        m_startup.restoreState();
    }
    m_tabs->restoreSettings();

    // The interface timer always runs, at the interval given by -timer_interface. The attract
    // timer ticks once a second unless -notimers was given.
    connect(&m_timerInterface, &QTimer::timeout, this, &TForm1::interfaceTick);
    m_timerInterface.start();
    m_timerAttract.setInterval(1000);
    connect(&m_timerAttract, &QTimer::timeout, this, &TForm1::attractTick);
    if (!m_primary.noTimers)
        m_timerAttract.start();
    m_autoRefreshCountdown = m_startup.autoRefreshSeconds;
    m_timerLastFormCreated.setInterval(20);
    // Polls every 20 ms until lastFormCreated sets m_startupDone, then stops itself so the
    // follow-up runs once. afterSecondStage is skipped if the window is already closing.
    connect(&m_timerLastFormCreated, &QTimer::timeout, this, [this] {
        if (!m_startupDone)
            return;
        m_timerLastFormCreated.stop();
        if (m_startup.afterSecondStage && !m_closing)
            m_startup.afterSecondStage();
        // An empty install directory is reported in a non-blocking box that deletes itself when
        // closed, and the main window closes straight away. formClose also tests installDir and
        // skips its save and engine steps in this case.
        if (m_startup.installDir.isEmpty()) {
            auto *box = new QMessageBox(
                QMessageBox::Critical, QStringLiteral("Vantix4"),
                QStringLiteral(
                    "The Installed Directory registry entry (installdir) is not present or corrupt.\n\r"
                    "Please reinstall, or visit ") +
                    m_startup.homePage +
                    QStringLiteral(" for support\n\r\n\rERROR : CurrentUser installdir = ''"));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
            close();
        }
    });
    m_timerLastFormCreated.start();
    resize(1000, 640);
}

// make adds each action to the window itself, so its shortcut works even when the action sits only
// in a menu, a toolbar or the context menu. With the default empty key the action gets no
// shortcut.
void TForm1::buildActions()
{
    auto make = [this](const char *name, const QString &text, const QKeySequence &key = {}) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        addAction(a);
        return a;
    };
    m_refreshAll = make("toolbar_button_refreshall", QStringLiteral("Refresh &All"),
                        QKeySequence(Qt::CTRL | Qt::Key_F5));
    m_refreshFolder =
        make("toolbar_button_refresh", QStringLiteral("Refresh &Folder"), QKeySequence(Qt::Key_F5));
    m_stop = make("toolbar_button_stop", QStringLiteral("&Stop"), QKeySequence(Qt::Key_Escape));
    m_refreshWhole = make("serverlist_popup_refreshall", QStringLiteral("Refresh &Whole List"));
    m_refreshThisFolder = make("serverlist_popup_refreshfolder", QStringLiteral("Refresh &This Folder"));
    connect(m_refreshAll, &QAction::triggered, m_servers, &TServers::refreshAll);
    connect(m_refreshWhole, &QAction::triggered, m_servers, &TServers::refreshAll);
    // Both folder actions refresh whichever category is selected in the view when they trigger,
    // not when they were connected.
    auto folder = [this] { m_servers->refreshCategory(m_view->selectedCategory()); };
    connect(m_refreshFolder, &QAction::triggered, this, folder);
    connect(m_refreshThisFolder, &QAction::triggered, this, folder);
    connect(m_stop, &QAction::triggered, m_servers, &TServers::stop);
    m_stop->setEnabled(false);

    auto *addServer =
        make("serverlist_addsingle", QStringLiteral("A&dd a Single Server"), QKeySequence(Qt::Key_Insert));
    // Opens the shared dialog on its add-address panel; the typed address comes back through
    // dialogAnswer.
    connect(addServer, &QAction::triggered, this, [this] {
        m_dialog->selectPanel(QStringLiteral("panel_addip"));
        m_dialog->show();
    });
    auto *clear = make("serverlist_clearall", QStringLiteral("Clear &Whole List"));
    connect(clear, &QAction::triggered, m_servers, &TServers::clearWholeList);
    auto *lan = make("serverlist_lanquery", QStringLiteral("&LAN query"), QKeySequence(Qt::Key_F8));
    // Whether the list is cleared first comes from the start-up option, read each time the action
    // triggers.
    connect(lan, &QAction::triggered, this, [this] { m_servers->lanQuery(m_startup.clearListOnLanQuery); });
    auto *copy = make("serverlist_copycurrent", QStringLiteral("&Copy Current Server"),
                      QKeySequence(Qt::ALT | Qt::Key_X));
    // Empty text means there is no current server, and the clipboard is then left as it was.
    connect(copy, &QAction::triggered, this, [this] {
        const QString text = m_servers->currentServerText();
        if (!text.isEmpty())
            QApplication::clipboard()->setText(text);
    });
    auto *quit = make("file_exit", QStringLiteral("E&xit"), QKeySequence::Quit);
    // Clearing closeToTray makes closeEvent run the full shutdown instead of hiding to the tray.
    // The tray menu's Exit does the same.
    connect(quit, &QAction::triggered, this, [this] {
        m_startup.closeToTray = false;
        close();
    });

    // The object names let later code find these menus with findChild.
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("menu_File"));
    file->addAction(quit);
    QMenu *list = menuBar()->addMenu(QStringLiteral("&Server List"));
    list->setObjectName(QStringLiteral("menu_ServerList"));
    list->addActions({m_refreshAll, m_refreshFolder, m_stop});
    list->addSeparator();
    list->addActions({addServer, lan, copy});
    list->addSeparator();
    list->addAction(clear);
}

void TForm1::buildToolbars()
{
    // The main toolbar shares the refresh and stop actions with the menu, so their enabled state
    // and shortcuts match.
    auto *main = addToolBar(QStringLiteral("Servers"));
    main->setObjectName(QStringLiteral("toolbar_mainpanel"));
    main->setToolButtonStyle(Qt::ToolButtonTextOnly);
    main->addActions({m_refreshAll, m_refreshFolder, m_stop});

    auto *quick = addToolBar(QStringLiteral("Quick Tools"));
    quick->setObjectName(QStringLiteral("toolbar_quicktools"));
    m_quickEdit = new QLineEdit(m_startup.quickToolsText, quick);
    m_quickEdit->setObjectName(QStringLiteral("toolbar_quicktools_editbox"));
    m_quickEdit->setAccessibleName(QStringLiteral("Server address"));
    m_quickEdit->setAccessibleDescription(
        QStringLiteral("Host or host:port for Query this Server; Enter queries it"));
    m_quickEdit->setMaximumWidth(180);
    // Host names and addresses are typed in lower case.
    connect(m_quickEdit, &QLineEdit::textEdited, this, [this](const QString &t) {
        // textEdited fires only for user edits, not for setText, so rewriting the text does not
        // re-enter this handler. setText moves the cursor to the end, so the old position is put
        // back: "Host:27960" with the cursor at 4 becomes "host:27960" with the cursor still at 4.
        if (t != t.toLower()) {
            const int pos = m_quickEdit->cursorPosition();
            m_quickEdit->setText(t.toLower());
            m_quickEdit->setCursorPosition(pos);
        }
    });
    quick->addWidget(m_quickEdit);
    auto *queryButton = quick->addAction(QStringLiteral("&Query this Server"));
    queryButton->setObjectName(QStringLiteral("toolbar_quicktools_query"));
    connect(queryButton, &QAction::triggered, this, &TForm1::queryTypedServer);
    connect(m_quickEdit, &QLineEdit::returnPressed, this, &TForm1::queryTypedServer);
    // Toolbar buttons take no focus: the menu carries the command too.
    if (QMenu *list = menuBar()->findChild<QMenu *>(QStringLiteral("menu_ServerList"))) {
        list->addSeparator();
        list->addAction(queryButton);
    }
}

// When parsing gives an empty host, nothing is added.
void TForm1::queryTypedServer()
{
    const ServerAddress a = ServerAddress::parse(m_quickEdit->text());
    if (!a.host.isEmpty())
        m_servers->add_singleserver(a.host, a.port);
}

// The two debug docks sit side by side at the bottom and the players strip at the top. Each dock's
// toggle action goes into the new View menu.
void TForm1::buildDocks()
{
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    auto *debugDock = new QDockWidget(QStringLiteral("Debug"), this);
    debugDock->setObjectName(QStringLiteral("dockpanel_debug"));
    debugDock->setWidget(m_debug->output());
    addDockWidget(Qt::BottomDockWidgetArea, debugDock);
    auto *controlsDock = new QDockWidget(QStringLiteral("Debug Controls"), this);
    controlsDock->setObjectName(QStringLiteral("dockpanel_debugcontrols"));
    controlsDock->setWidget(m_debug->controls());
    addDockWidget(Qt::BottomDockWidgetArea, controlsDock);
    // Puts the controls to the right of the debug output in the bottom area, then sets the debug
    // dock's height to 150 pixels.
    splitDockWidget(debugDock, controlsDock, Qt::Horizontal);
    resizeDocks({debugDock}, {150}, Qt::Vertical);

    // The player-slot strip shows who is on the focused server.
    auto *playersDock = new QDockWidget(QStringLiteral("Players"), this);
    playersDock->setObjectName(QStringLiteral("dockpanel_players"));
    auto *slotStrip = new QWidget(playersDock);
    slotStrip->setObjectName(QStringLiteral("dockpanel_players_panel"));
    // The minimum width of 6*32+8 = 200 leaves room for every slot: slot n sits at x = 6n-5, so
    // slot 1 starts at 1 and slot 32 starts at 187 and ends at 194 with its width of 7.
    slotStrip->setMinimumSize(6 * 32 + 8, 18);
    // One pixmap serves as the empty image for all 32 slots.
    const QPixmap empty = appicons::playerSlot();
    for (int n = 1; n <= 32; ++n) {
        auto *slot = new QLabel(slotStrip);
        slot->setObjectName(QStringLiteral("playericon_") + QString::number(n));
        slot->setGeometry(6 * n - 5, 2, 7, 14);
        slot->setToolTip(QStringLiteral("Player Slot ") + QString::number(n));
        slot->setPixmap(empty);
    }
    playersDock->setWidget(slotStrip);
    addDockWidget(Qt::TopDockWidgetArea, playersDock);

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("menu_View"));
    view->addAction(debugDock->toggleViewAction());
    view->addAction(controlsDock->toggleViewAction());
    view->addAction(playersDock->toggleViewAction());
}

void TForm1::buildContextMenu()
{
    // Entries are appended to the menu the view provides.
    QMenu *menu = m_view->contextMenu();
    menu->addAction(m_refreshWhole);
    menu->addAction(m_refreshThisFolder);
    menu->addSeparator();
    auto *join = menu->addAction(QStringLiteral("&Join Server"));
    join->setObjectName(QStringLiteral("serverlist_popup_join"));
    join->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    // Does nothing when there is no join callback or no server list. When no current server is
    // found, it logs an alert instead of joining.
    connect(join, &QAction::triggered, this, [this] {
        if (!m_startup.joinServer || !m_servers)
            return;
        // A copy: the list may replace the record while the join runs.
        if (const Tserverdata *current = m_servers->currentServer()) {
            const Tserverdata selected = *current;
            m_startup.joinServer(selected);
        } else {
            debugLog(LevelAlert, QStringLiteral("Could not find a selected server to join to."));
        }
    });
    addAction(join); // Ctrl+J works while the menu is closed
    menu->addSeparator();
    QMenu *copy = menu->addMenu(QStringLiteral("&Copy to Clipboard"));
    copy->setObjectName(QStringLiteral("serverlist_popup_copy"));
    connect(copy->addAction(QStringLiteral("&IP address")), &QAction::triggered, m_view,
            &ServerListView::copyIpAddress);
    connect(copy->addAction(QStringLiteral("&Server details")), &QAction::triggered, m_view,
            &ServerListView::copyServerDetails);
    connect(copy->addAction(QStringLiteral("Category S&tatistics")), &QAction::triggered, this,
            [this] { m_view->copyCategoryStatistics(QString(), m_startup.homePage); });
    auto *del = menu->addAction(QStringLiteral("&Delete Selected Servers"));
    del->setObjectName(QStringLiteral("serverlist_popup_delete"));
    connect(del, &QAction::triggered, m_view, &ServerListView::deleteSelected);
    auto *clearCat = menu->addAction(QStringLiteral("Clear C&ategory"));
    connect(clearCat, &QAction::triggered, this, [this] {
        // The count is logged before clearing, since the category is empty afterwards.
        const ServerCategory c = m_view->focusedCategory();
        debugLog(LevelMilestone, QStringLiteral("deleting ") + QString::number(m_model->childCount(c)) +
                                     QStringLiteral(" nodes"));
        if (debugMode())
            debugLog(LevelMilestone, QStringLiteral("Deleting selected category..."));
        m_model->clearCategory(c);
        if (debugMode())
            debugLog(LevelMilestone, QStringLiteral("Delete complete"));
    });
    auto *clearAll = menu->addAction(QStringLiteral("Clear Whole &List"));
    connect(clearAll, &QAction::triggered, m_servers, &TServers::clearWholeList);
    // Just before each showing, copy and delete are enabled only when the view has a selected
    // node.
    connect(m_view, &ServerListView::contextMenuAboutToShow, this, [this, copy, del] {
        const bool any = m_view->firstSelectedNode() != nullptr;
        copy->setEnabled(any);
        del->setEnabled(any);
    });
}

// Makes six panels, each with an icon label and a text label. Panel 2 also holds the progress bar,
// and panel 3 gets stretch factor 1 so it takes the spare width.
void TForm1::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("statusbar"));
    for (int i = 0; i < 6; ++i) {
        auto *panel = new QWidget(bar);
        panel->setObjectName(QStringLiteral("statusbar_panel") + QString::number(i));
        auto *layout = new QHBoxLayout(panel);
        layout->setContentsMargins(4, 0, 4, 0);
        layout->setSpacing(3);
        m_panelImage[std::size_t(i)] = new QLabel(panel);
        m_panelText[std::size_t(i)] = new QLabel(panel);
        m_panelText[std::size_t(i)]->setObjectName(QStringLiteral("statusbar_text") + QString::number(i));
        layout->addWidget(m_panelImage[std::size_t(i)]);
        layout->addWidget(m_panelText[std::size_t(i)]);
        if (i == 2) {
            m_progress = new QProgressBar(panel);
            m_progress->setObjectName(QStringLiteral("progressbar_main"));
            m_progress->setMaximumWidth(140);
            m_progress->setMaximumHeight(14);
            m_progress->setTextVisible(false);
            // A maximum of 1 with a value of 1 shows a full bar while nothing is queued. TServers
            // changes the maximum through progressMaximumChanged.
            m_progress->setMaximum(1);
            m_progress->setAccessibleName(QStringLiteral("Send queue progress"));
            m_progress->setAccessibleDescription(
                QStringLiteral("How much of the queued query packets has been sent"));
            m_progress->setValue(1);
            layout->addWidget(m_progress);
        }
        bar->addWidget(panel, i == 3 ? 1 : 0);
    }
    // Panels 3 to 5 start with the idle queue, send and receive icons.
    m_panelImage[3]->setPixmap(appicons::queueIdle().pixmap(16, 16));
    m_panelImage[4]->setPixmap(appicons::sending(false).pixmap(16, 16));
    m_panelImage[5]->setPixmap(appicons::receiving(false).pixmap(16, 16));
    m_panelText[3]->setText(QStringLiteral("UDP queue:0 packets "));
}

// Panel numbers outside 0..5 give an empty string rather than indexing past the six labels.
QString TForm1::statusText(int panel) const
{
    return panel >= 0 && panel < 6 ? m_panelText[std::size_t(panel)]->text() : QString();
}

// Without a system tray no tray icon is created. Every later use of m_tray in this file checks it,
// so closing and -tray then keep the window instead of hiding it.
void TForm1::buildTray()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_tray = new QSystemTrayIcon(appicons::program(), this);
    m_tray->setObjectName(QStringLiteral("trayicon"));
    auto *menu = new QMenu(this);
    connect(menu->addAction(QStringLiteral("&Restore")), &QAction::triggered, this, [this] {
        showNormal();
        raise();
        activateWindow();
    });
    connect(menu->addAction(QStringLiteral("E&xit")), &QAction::triggered, this, [this] {
        m_startup.closeToTray = false;
        close();
    });
    m_tray->setContextMenu(menu);
    // A plain click (Trigger) toggles the window between hidden and shown. Other activation
    // reasons, such as opening the context menu, are ignored here.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r != QSystemTrayIcon::Trigger)
            return;
        if (isVisible())
            hide();
        else {
            showNormal();
            activateWindow();
        }
    });
    m_tray->show();
}

// The text is also kept as a window property, even when there is no tray.
void TForm1::setTrayHint(const QString &text)
{
    if (m_tray)
        m_tray->setToolTip(text);
    setProperty("trayHint", text);
}

// Runs the tertiary pass and the second-stage callback once. m_closing is checked again after the
// callback, so if closing began meanwhile the last list is not shown.
void TForm1::lastFormCreated()
{
    // Shutdown sets the pending flag again to stop the timers' work; that
    // must not start the second stage a second time.
    if (!m_startupPending || m_closing)
        return;
    m_startupPending = false;
    m_startupDone = true;
    tertiaryPass();
    if (m_startup.secondStage)
        m_startup.secondStage();
    if (m_closing)
        return;
    if (m_tabs)
        m_tabs->show_last_list(false);
}

// Only two kinds of argument cause an action here. The primary switches are seen again and are
// just logged.
void TForm1::tertiaryPass()
{
    debugLog(LevelMilestone, QStringLiteral("Checking Tertiary Command line options"));
    for (const QString &a : std::as_const(m_startup.arguments)) {
        debugLog(LevelMilestone, QStringLiteral("Commandline processing : ") + a);
        if (a == QLatin1String("-tray")) {
            // Without a tray there would be no way back to a hidden window.
            if (m_tray)
                QTimer::singleShot(0, this, &QWidget::hide);
            else
                debugLog(LevelAlert, QStringLiteral("No system tray available - the window stays open"));
        } else if (a.left(9) == QLatin1String("vantix://")) {
            debugLog(LevelAlert, QStringLiteral("URL PROTOCOL DETECTED"));
        }
    }
}

// The tray's "tag" property follows the window's visibility: 1 after a show, 0 after a hide.
void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_tray)
        m_tray->setProperty("tag", 1);
}

void TForm1::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    if (m_tray)
        m_tray->setProperty("tag", 0);
}

// With closeToTray set and a tray present, the close becomes a hide and the event is refused.
// Without a tray it logs an alert and falls through to the full shutdown.
void TForm1::closeEvent(QCloseEvent *event)
{
    if (m_startup.closeToTray && !m_closing) {
        if (m_tray) {
            hide();
            event->ignore();
            return;
        }
        debugLog(LevelAlert, QStringLiteral("No system tray available - closing instead of hiding"));
    }
    formClose();
    event->accept();
}

// Runs once: m_closing is set first, so the destructor or a second close does nothing. With an
// empty installDir only the final message is logged.
void TForm1::formClose()
{
    if (m_closing)
        return;
    m_closing = true;
    if (!m_startup.installDir.isEmpty()) {
        debugLog(LevelMilestone, QStringLiteral("Starting Shutdown Procedures..."));
        DebugLog::instance().setDebugMode(true);
        // Setting the pending flag again makes lastFormCreated return early, so a late call cannot
        // start the second stage during shutdown.
        m_startupPending = true;
        if (m_tray)
            m_tray->hide();
        if (m_servers)
            m_servers->setHoldoffTicks(16);
        // The timers stop before the list is saved and cleared, so no tick runs against the list
        // while it is being torn down.
        m_timerInterface.stop();
        m_timerAttract.stop();
        // Each stage has its own catch-all, so a failure while saving still lets the engine be
        // detached and closed.
        try {
            if (m_tabs) {
                m_tabs->save_current();
                m_tabs->saveSettings();
            }
            if (m_startup.saveState)
                m_startup.saveState();
            if (m_model)
                m_model->clear_list();
        } catch (...) {
        }
        debugLog(LevelMilestone, QStringLiteral("Running Secondary Shutdown Procedures..."));
        try {
            // TServers drops its engine before the engine is closed.
            if (m_servers)
                m_servers->setQueryService(nullptr);
        } catch (...) {
        }
        try {
            if (m_startup.closeEngine) {
                debugLog(LevelNormal, QStringLiteral("Closing VUDP..."));
                // m_query is nulled first, so the send-queue callback given to the view sees no
                // engine from then on.
                m_query = nullptr;
                m_startup.closeEngine();
            }
        } catch (...) {
        }
    }
    debugLog(LevelMilestone, QStringLiteral("Shutdown Complete. Exiting."));
}

// The scheme is stored in m_startup.colours first because applySchemePictures reads it from there.
// The window colour comes from the background, and the text colour from textBase as parsed by
// colour_from_text.
void TForm1::applyColourScheme(const ColourScheme &scheme)
{
    if (debugMode())
        debugLog(LevelVerbose, QStringLiteral("Loaded Colours ok, applying and setting up backgrounds... "));
    m_startup.colours = scheme;
    m_debug->setColourScheme(scheme);
    m_view->applyColourScheme(scheme);
    applySchemePictures(this, m_startup.colours, m_startup.installDir);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(colourRed(scheme.background), colourGreen(scheme.background),
                                          colourBlue(scheme.background)));
    const Colour base = colour_from_text(scheme.textBase);
    pal.setColor(QPalette::WindowText, QColor(colourRed(base), colourGreen(base), colourBlue(base)));
    setPalette(pal);
}

// The options are stored for later reuse and pushed to the model at once.
void TForm1::applyListOptions(const ServerListOptions &options)
{
    m_startup.listOptions = options;
    m_model->setOptions(options);
}

void TForm1::showProgress(const TStatusWindow &report)
{
    m_statusWindow->showReport(report);
}

// Results of 1 or more for the add-address and clear-history panels are handled here and not
// passed on. Every other answer, and any result below 1, is re-emitted through dialogAnswered.
void TForm1::dialogAnswer(const Tdialogresponse &response, int result)
{
    if (result >= 1) {
        switch (response.type) {
        case Tdialog::PanelAddip: {
            const ServerAddress a = ServerAddress::parse(response.text);
            if (!a.host.isEmpty())
                m_servers->add_singleserver(a.host, a.port);
            return;
        }
        case Tdialog::ServerlistClearhistory:
            m_servers->clear_previously_joined(false);
            return;
        default:
            break;
        }
    }
    emit dialogAnswered(response, result);
}

} // namespace vantix
