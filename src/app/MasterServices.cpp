// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MasterServices.h"

#include "app/CorruptFileBox.h"
#include "engine/TgameUDP1.h"
#include "join/GameListHolder.h"
#include "masters/MasterListQuery.h"
#include "masters/MasterMenu.h"
#include "masters/MenuCommandRunner.h"
#include "masters/RecentMasters.h"
#include "masters/Thttp.h"
#include "masters/Tmaintenance.h"
#include "masters/Ttcp.h"
#include "masters/UpdateScripts.h"
#include "masters/gui/CustomFilterPrompt.h"
#include "masters/gui/MasterMenuBuilder.h"
#include "masters/gui/NewsPanel.h"
#include "masters/gui/UpdateAlert.h"
#include "parsing/MasterList.h"
#include "serverlist/QueryService.h"
#include "serverlist/gui/ListFileRows.h"
#include "serverlist/gui/ServerListModel.h"
#include "serverlist/gui/TServers.h"
#include "services/DebugLog.h"
#include "services/Settings.h"
#include "services/StartupLog.h"
#include "services/TbrandingInfo.h"
#include "ui/DebugPanel.h"
#include "ui/TForm1.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QHostAddress>
#include <QHostInfo>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <limits>

namespace vantix {

namespace {

// Gathers what the maintenance tasks need: the install folder, the update scripts from settings
// and branding, the build revision and the user name setting.
Tmaintenance::Config maintenanceConfig(Settings &settings, const QString &installDir)
{
    Tmaintenance::Config c;
    c.installDir = installDir;
    c.scripts = UpdateScripts::fromSettings(settings, Branding::active());
    c.revision = StartupLog::revisionText();
    c.userName = settings.string(SettingKey::VX_USER);
    return c;
}

// Byte counts are 64-bit while the status window takes int, so both are clamped: a
// 5,000,000,000-byte total becomes 2,147,483,647, a total of -1 stays -1, and a negative position
// becomes 0.
TStatusWindow statusReport(const HttpProgressReport &r)
{
    TStatusWindow s;
    s.shown = r.shown;
    s.title = r.title;
    s.lines = r.lines;
    s.total = int(std::clamp<qint64>(r.total, -1, std::numeric_limits<int>::max()));
    s.position = int(std::clamp<qint64>(r.position, 0, std::numeric_limits<int>::max()));
    s.bar = r.bar;
    return s;
}

} // namespace

// The maintenance object is built from the http client, settings, menu and game list, so all of
// them must outlive it.
MasterServices::MasterServices(Settings &settings, GameListHolder &games, QString installDir, Prompts prompts,
                               QObject *parent)
    : QObject(parent), m_settings(settings), m_games(games), m_installDir(std::move(installDir)),
      m_prompts(std::move(prompts)), m_http(std::make_unique<Thttp>()),
      m_menu(std::make_unique<MasterMenu>()),
      m_maintenance(std::make_unique<Tmaintenance>(*m_http, m_settings, *m_menu, m_games,
                                                   maintenanceConfig(m_settings, m_installDir)))
{
    // Proxy settings are read once, here; later changes do not reach the http client through this
    // class.
    m_http->applyProxySettings(m_settings);
    // An installed menu that has gone is fetched again; the shipped copy
    // stands in meanwhile (secondStage). Queued, as every transfer started
    // during startup: the first one sets up the network stack, which can
    // wait until the window is on show.
    connect(m_menu.get(), &MasterMenu::downloadRequested, m_maintenance.get(),
            &Tmaintenance::request_menu_download, Qt::QueuedConnection);
}

// stop() runs first, so a running query or transfer cannot report into members being torn down.
MasterServices::~MasterServices()
{
    stop();
}

QString MasterServices::filePath(const char *name) const
{
    // The path is always joined with '/' and is not checked for existence.
    return m_installDir + QLatin1Char('/') + QLatin1String(name);
}

void MasterServices::requestGamesDownload()
{
    // Without an install folder there is nowhere to store the list, so nothing is requested; the
    // zero-delay timer defers the request to the event loop.
    if (!m_installDir.isEmpty())
        QTimer::singleShot(0, m_maintenance.get(), &Tmaintenance::request_games_download);
}

// The runner is created first because the menus and actions built next connect to it, and m_window
// must be set before any of them.
void MasterServices::attach(TForm1 &window, std::function<TgameUDP1 *()> engine)
{
    m_window = &window;
    createRunner(std::move(engine));
    buildMenus();
    buildNews();
    buildActions();
    UpdateAlert::install(*m_maintenance, &window);
    connect(m_http.get(), &Thttp::progress, &window, [w = &window](const HttpProgressReport &r) {
        // The window's progress display shows only http reports of kind 1, while every report from
        // the runner is shown.
        if (r.progressKind == 1)
            w->showProgress(statusReport(r));
    });
    connect(m_runner.get(), &MenuCommandRunner::progress, &window,
            [w = &window](const HttpProgressReport &r) { w->showProgress(statusReport(r)); });
}

void MasterServices::createRunner(std::function<TgameUDP1 *()> engine)
{
    TForm1 *form = m_window;
    MenuCommandRunner::Hooks hooks;
    // Master names are looked up off the window's thread: the engine would
    // resolve them in place, and an unreachable name server would freeze
    // the window for as long as it takes to give up.
    hooks.master.send = [this, engine](const QByteArray &host, int port, const QByteArray &datagram) {
        // A literal address parses directly and goes straight to the engine without a lookup.
        if (QHostAddress().setAddress(QString::fromLatin1(host))) {
            if (TgameUDP1 *e = engine())
                e->send(host, port, datagram);
            return;
        }
        // The lookup runs asynchronously; with this object as context, the callback is dropped if
        // this object is destroyed first.
        QHostInfo::lookupHost(QString::fromLatin1(host), this,
                              [engine, host, port, datagram](const QHostInfo &info) {
                                  // Only the first IPv4 address is used; IPv6 entries are skipped.
                                  for (const QHostAddress &a : info.addresses()) {
                                      if (a.protocol() != QAbstractSocket::IPv4Protocol)
                                          continue;
                                      // The engine is fetched again in the callback because it may
                                      // have gone while the lookup ran.
                                      if (TgameUDP1 *e = engine())
                                          e->send(a.toString().toLatin1(), port, datagram);
                                      return;
                                  }
                                  // Reached only when the lookup returned no IPv4 address at all;
                                  // the error names the host.
                                  reportError(-95, QString::fromLatin1(host));
                              });
    };
    // Master placeholders enter the list in the "not queried" category, where the replies are
    // matched first.
    hooks.master.addPlaceholders = [form](std::vector<ServerPtr> placeholders) {
        ServerListModel *model = form->serverListModel();
        if (!model)
            return;
        for (ServerPtr &p : placeholders)
            model->add_server_node(ServerCategory::NotQueried, std::move(p));
    };
    hooks.master.queueQuery = [engine](const QByteArray &ip, int port, const QByteArray &gametype) {
        TgameUDP1 *e = engine();
        if (!e)
            return;
        // The engine reads a comma-ended code list.
        QByteArray protocols = gametype;
        // A code "xyz" becomes "xyz,"; a code that already ends in a comma, or an empty one, is
        // passed unchanged.
        if (!protocols.isEmpty() && !protocols.endsWith(','))
            protocols += ',';
        e->send_query(ip, port, true, protocols);
    };
    // Master processing holds off while the server list's hold-off ticks are above zero, as when a
    // join sets two ticks.
    hooks.master.holdingOff = [form] { return form->servers() && form->servers()->holdoffTicks() > 0; };
    // Replies to a master's servers are matched in "not queried" first.
    hooks.master.listMerged = [this, engine](ListResultKind kind) {
        TgameUDP1 *e = engine();
        // With no engine nothing happens; mass-query mode is also left off for a Steam list while
        // the rules hook is set and reports that rules are used.
        if (!e || (kind == ListResultKind::Steam && m_rulesUsed && m_rulesUsed()))
            return;
        e->setMassQuery(true);
    };
    hooks.master.refreshWholeList = [form] {
        if (form->servers())
            form->servers()->refreshlist(true);
    };
    hooks.adjustMasterOptions = [this](MasterListQuery::Options &options) {
        // The setting is read each time a master query is prepared, so a change applies to the
        // next query.
        options.waitForMasterFinish = m_settings.boolean(SettingKey::VX_WAITFORMASTERFINISH);
    };
    hooks.sendQuery = [engine](const QByteArray &host, int port, bool queued, const QByteArray &protocols) {
        if (TgameUDP1 *e = engine())
            e->send_query(host, port, queued, protocols);
    };
    hooks.setMasterHint = [form](const QByteArray &hint) {
        if (form->servers())
            form->servers()->set_master_hint(hint);
    };
    hooks.addServers = [form](std::vector<ListFileEntry> &&servers, bool sendQueries) {
        ServerListModel *model = form->serverListModel();
        if (!model)
            return;
        // Addresses first: the entries move into the list below.
        std::vector<std::pair<QByteArray, int>> toQuery;
        // Each game code is kept at the same index as its address, so the query loop pairs them
        // up.
        std::vector<QByteArray> games;
        if (sendQueries) {
            toQuery.reserve(servers.size());
            for (const ListFileEntry &e : servers) {
                toQuery.emplace_back(e.server.ip.bytes(), e.server.port);
                games.push_back(e.server.gametype.bytes());
            }
        }
        // The entries are moved into the model here, which is why their addresses and games were
        // copied out first.
        addListEntries(*model, std::move(servers));
        // A master's own list keeps the master's game; the engine finds out the rest.
        for (std::size_t i = 0; i < toQuery.size(); ++i)
            form->servers()->query(toQuery[i].first, toQuery[i].second, games[i], true);
    };
    hooks.clearList = [this, form] {
        // The list is cleared only when the clear-list setting is on.
        if (m_settings.boolean(SettingKey::VX_CLEARLIST) && form->servers())
            form->servers()->clearWholeList();
    };
    // The boxes belong to the window; a test (or a later front end) may answer instead.
    CustomFilterPrompt::installHooks(hooks, form);
    // Prompts given by the caller replace the window's boxes installed just above; unset prompts
    // keep the boxes.
    if (m_prompts.confirm)
        hooks.confirm = m_prompts.confirm;
    if (m_prompts.askCustomFilter)
        hooks.askCustomFilter = m_prompts.askCustomFilter;

    MenuCommandRunner::Config config;
    config.installDir = m_installDir;
    // The runner takes ownership of the hooks; every lambda in them calls the engine getter at
    // use, never a stored engine pointer.
    m_runner = std::make_unique<MenuCommandRunner>(m_settings, *m_http, config, std::move(hooks));
    // Menu and games downloads asked for by menu commands go straight to the maintenance tasks.
    connect(m_runner.get(), &MenuCommandRunner::menuDownloadRequested, m_maintenance.get(),
            &Tmaintenance::request_menu_download);
    connect(m_runner.get(), &MenuCommandRunner::gamesDownloadRequested, m_maintenance.get(),
            &Tmaintenance::request_games_download);
    // The progress bar counts the queries a command queued.
    connect(m_runner.get(), &MenuCommandRunner::commandRun, form, [form] {
        // The queue length is read right after a command has run, so the bar's maximum covers
        // exactly what that command queued.
        QueryService *q = form->servers() ? form->servers()->queryService() : nullptr;
        if (q && form->progressBar())
            form->progressBar()->setMaximum(std::max(1, q->queueLength())); // 0 would mean "busy"
    });
    // Toggling Steam mode in the runner switches the engine's Steam mode as well, when an engine
    // exists.
    connect(m_runner.get(), &MenuCommandRunner::steamModeChanged, this, [engine](bool on) {
        if (TgameUDP1 *e = engine())
            e->setSteamMode(on);
    });
}

void MasterServices::buildMenus()
{
    // m_window is set by attach() before this is called.
    TForm1 &w = *m_window;
    // The menu bar and the servers toolbar show the same two menus.
    m_mastersMenu = new QMenu(QStringLiteral("&Get Servers ..."), w.menuBar());
    m_mastersMenu->setObjectName(QLatin1String(MasterMenu::kRootName));
    m_recentMenu = new QMenu(QLatin1String(RecentMasters::kCaption), w.menuBar());
    m_recentMenu->setObjectName(QLatin1String(RecentMasters::kRootName));
    // Both menus are added to the menu bar, and their actions are then reused on the toolbar, so
    // one visibility setting applies to both places.
    w.menuBar()->addMenu(m_mastersMenu);
    w.menuBar()->addMenu(m_recentMenu);

    if (auto *toolbar = w.findChild<QToolBar *>(QStringLiteral("toolbar_mainpanel"))) {
        // With an empty toolbar this is null, and inserting before null appends, so the label and
        // menus still appear.
        QAction *first = toolbar->actions().value(0);
        auto *label = new QAction(QStringLiteral("Servers : "), toolbar);
        label->setObjectName(QStringLiteral("toolbar_mainpanel_label"));
        label->setEnabled(false);
        toolbar->insertAction(first, label);
        toolbar->insertAction(first, m_mastersMenu->menuAction());
        toolbar->insertAction(first, m_recentMenu->menuAction());
        // Instant popup opens the menu on the first click instead of needing the button's arrow.
        for (QAction *a : {m_mastersMenu->menuAction(), m_recentMenu->menuAction()})
            if (auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(a)))
                button->setPopupMode(QToolButton::InstantPopup);
    }
    // The recent-masters visibility comes from the saved setting; hiding the shared action hides
    // it on the menu bar and toolbar alike.
    m_recentMenu->menuAction()->setVisible(m_settings.boolean(SettingKey::VX_SHOWRECENTMASTERS));

    MasterMenuBuilder::connectMenu(m_mastersMenu, *m_menu, *m_runner);
    // load_recent: errors (a missing or unreadable file) leave the list empty.
    m_runner->recent().load(filePath(RecentMasters::kFileName));
    MasterMenuBuilder::connectRecent(m_recentMenu, *m_runner);
}

void MasterServices::buildNews()
{
    TForm1 &w = *m_window;
    // The news dock starts hidden; showNewsIfWanted() shows it, and the View menu, if present,
    // gets its toggle.
    m_newsDock = new QDockWidget(QStringLiteral("News"), &w);
    m_newsDock->setObjectName(QStringLiteral("dockpanel_news"));
    m_news = new NewsPanel(*m_http, m_newsDock);
    m_newsDock->setWidget(m_news);
    w.addDockWidget(Qt::RightDockWidgetArea, m_newsDock);
    m_newsDock->hide();
    if (auto *view = w.menuBar()->findChild<QMenu *>(QStringLiteral("menu_View")))
        view->addAction(m_newsDock->toggleViewAction());
}

void MasterServices::buildActions()
{
    TForm1 &w = *m_window;
    // Each action is added to the window with a window-wide shortcut, so F10 and F11 work even
    // where no menu shows the action.
    auto make = [&w](const char *name, const QString &text, const QKeySequence &key = {}) {
        auto *a = new QAction(text, &w);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        w.addAction(a);
        return a;
    };
    QAction *steam = make("action_togglesteammode", QStringLiteral("Toggle Steam Mode"), Qt::Key_F10);
    connect(steam, &QAction::triggered, m_runner.get(), &MenuCommandRunner::toggle_steam_mode);
    QAction *country =
        make("action_togglecountryfilter", QStringLiteral("Toggle GameSpy Country Filter"), Qt::Key_F11);
    connect(country, &QAction::triggered, m_runner.get(), &MenuCommandRunner::toggle_country_filter);

    QAction *forceMenu = make("file_forcemenuupdate", QStringLiteral("Force Update of Master Server Menu"));
    connect(forceMenu, &QAction::triggered, m_maintenance.get(), &Tmaintenance::request_menu_download);
    QAction *forceCheck = make("file_forceupdatecheck", QStringLiteral("Force Update Check"));
    // The true argument forces the update check.
    connect(forceCheck, &QAction::triggered, m_maintenance.get(),
            [m = m_maintenance.get()] { m->request_update_check(true); });
    if (auto *file = w.menuBar()->findChild<QMenu *>(QStringLiteral("menu_File"))) {
        QAction *first = file->actions().value(0);
        // The two forced updates go to the top of the File menu above a separator; in an empty
        // menu they are appended.
        file->insertActions(first, {forceMenu, forceCheck});
        file->insertSeparator(first);
    }

    QAction *showRecent =
        make("toolbar_showrecentmasters", QStringLiteral("Show Recent Masters on Servers Toolbar"));
    showRecent->setCheckable(true);
    showRecent->setChecked(m_settings.boolean(SettingKey::VX_SHOWRECENTMASTERS));
    // Toggling saves the setting at once and shows or hides the recent-masters menu.
    connect(showRecent, &QAction::toggled, this, [this](bool on) {
        m_settings.setBoolean(SettingKey::VX_SHOWRECENTMASTERS, on);
        m_recentMenu->menuAction()->setVisible(on);
    });
    if (auto *view = w.menuBar()->findChild<QMenu *>(QStringLiteral("menu_View")))
        view->addAction(showRecent);

    // The debug panel's menu tools.
    if (QWidget *controls = w.debugPanel() ? w.debugPanel()->controls() : nullptr;
        controls && controls->layout()) {
        // The debug buttons are added only when the debug panel has a controls widget with a
        // layout.
        auto *importDefault = new QPushButton(QStringLiteral("Import menu from defaultmenu.txt"), controls);
        importDefault->setObjectName(QStringLiteral("debug_importdefaultmenu"));
        connect(importDefault, &QPushButton::clicked, this,
                [this] { importMenu(filePath(MasterMenu::kDefaultFile)); });
        auto *download = new QPushButton(QStringLiteral("Force master server download"), controls);
        download->setObjectName(QStringLiteral("debug_forcemenudownload"));
        connect(download, &QPushButton::clicked, m_maintenance.get(), &Tmaintenance::request_menu_download);
        controls->layout()->addWidget(importDefault);
        controls->layout()->addWidget(download);
    }
}

CorruptGameListChoice MasterServices::askCorruptMenu(const QString &message)
{
    // A caller-supplied prompt answers instead of the warning box.
    if (m_prompts.askCorruptMenu)
        return m_prompts.askCorruptMenu(message);
    return askCorruptFileBox(message, m_window);
}

bool MasterServices::importMenu(const QString &path)
{
    // A missing menu asks for a download itself (downloadRequested).
    if (m_menu->import_menu(path).status != MasterMenu::ImportStatus::Corrupt)
        return true;
    // Only a Corrupt import reaches this point; every other status counts as success.
    QString message = MasterMenu::corruptMessage();
    // Each "\n\r" pair becomes a single "\n" before the text is shown.
    message.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    switch (askCorruptMenu(message)) {
    case CorruptGameListChoice::Redownload:
        // The download is deferred to the event loop, and the menu stays as it is until the
        // download arrives.
        QTimer::singleShot(0, m_maintenance.get(), &Tmaintenance::request_menu_download);
        break;
    case CorruptGameListChoice::UseDefaultCopy:
        break;
    case CorruptGameListChoice::Quit:
        debugLog(LevelAlert, QStringLiteral("Closing: the master menu is unusable"));
        // The close is deferred, and false tells secondStage() to stop loading.
        if (m_window)
            QTimer::singleShot(0, m_window, &QWidget::close);
        return false;
    }
    return true;
}

bool MasterServices::secondStage()
{
    // Without an install folder, or before attach() has created the runner, there is nothing to
    // load, and start-up goes on.
    if (m_installDir.isEmpty() || !m_runner)
        return true;
    debugLog(LevelMilestone, QStringLiteral("Loading Master Server Menu..."));
    // A false return from importMenu() means the user chose to quit, so start-up goes no further.
    if (!importMenu(filePath(MasterMenu::kMenuFile)))
        return false;
    // Until a download arrives the shipped menu serves: a window without a
    // way to find servers would be the worse outcome.
    if (!m_menu->isLoaded())
        m_menu->import_menu(filePath(MasterMenu::kFallbackFile), false);
    // The update check is queued through a zero-delay timer, so it starts only after start-up
    // returns to the event loop.
    debugLog(LevelAlert, StartupLog::steamModeLine(m_settings.boolean(SettingKey::VX_STEAMMODE)));
    // The setup wizard that a first run would open is not part of this
    // program yet, so every start may check for updates.
    QTimer::singleShot(0, m_maintenance.get(), [m = m_maintenance.get()] { m->check_for_updates_if_due(); });
    return true;
}

void MasterServices::showNewsIfWanted()
{
    if (!m_news || m_installDir.isEmpty())
        return;
    // A setting that was never saved counts as wanted, and branding that forces news shows it even
    // when switched off.
    const bool wanted = m_settings.booleanIfSet(SettingKey::VX_SHOWNEWS).value_or(true);
    if (!wanted && !Branding::active().force_news)
        return;
    debugLog(LevelNormal, QStringLiteral("Displaying News..."));
    m_newsDock->show();
    // The news address comes from the maintenance tasks.
    m_news->show_news(m_maintenance->newsUrl());
}

void MasterServices::masterListArrived(const Tserverlist &list)
{
    // A list arriving with no active query is dropped.
    if (MasterListQuery *query = m_runner ? m_runner->activeQuery() : nullptr)
        query->handleList(list);
}

void MasterServices::saveRecent()
{
    if (!m_runner || m_installDir.isEmpty())
        return;
    QString error;
    // A failed save is logged only in debug mode; otherwise it is silent.
    if (!m_runner->recent().save(filePath(RecentMasters::kFileName), &error) && debugMode())
        debugLog(LevelNormal, QStringLiteral("Recent masters not saved: ") + error);
}

void MasterServices::stop()
{
    // Stopping runs in order: the active query first, then each Ttcp child is cut off from the
    // runner, then every signal of the http client is disconnected from all receivers.
    if (MasterListQuery *query = m_runner ? m_runner->activeQuery() : nullptr)
        query->stop();
    // A GameSpy exchange still running must not fill a list that is closing.
    if (m_runner)
        for (Ttcp *tcp : m_runner->findChildren<Ttcp *>())
            tcp->disconnect(m_runner.get());
    // Closing is not a failed download: no fallbacks, boxes or alerts now.
    // Transfers still running end silently with the client.
    if (m_http)
        m_http->disconnect();
}

} // namespace vantix
