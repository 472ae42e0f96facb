// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ProgramWiring.h"

#include "app/AppState.h"
#include "app/CorruptFileBox.h"
#include "app/EngineQueryService.h"
#include "app/FilterWiring.h"
#include "app/ParserPoolLoadView.h"
#include "engine/TgameUDP1.h"
#include "filters/ScriptFilterCompiler.h"
#include "join/GameLauncher.h"
#include "join/JoinAdapters.h"
#include "join/ProcAntiCheatClient.h"
#include "join/gui/GamePictures.h"
#include "join/gui/Tjoinform.h"
#include "masters/MenuCommandRunner.h"
#include "parsing/ParserPool.h"
#include "serverlist/ColourScheme.h"
#include "serverlist/gui/DetailPanels.h"
#include "serverlist/gui/ServerListModel.h"
#include "serverlist/gui/ListFileRows.h"
#include "serverlist/gui/ServerListSink.h"
#include "serverlist/gui/TServers.h"
#include "services/CommandLine.h"
#include "services/DebugLog.h"
#include "services/DebugLogFile.h"
#include "services/ErrorReporter.h"
#include "services/InstallDir.h"
#include "services/Settings.h"
#include "services/TbrandingInfo.h"
#include "ui/DebugPanel.h"
#include "ui/TForm1.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QTextEdit>
#include <QTimer>

namespace vantix {
namespace {

// Copies the list display settings into the window's startup options; an unset sort_enabled reads
// as false here through booleanIfSet, whatever boolean() would give for it.
ServerListOptions listOptionsFrom(const Settings &s)
{
    ServerListOptions o;
    o.q3name = s.boolean(SettingKey::format_q3name);
    o.showTextType = s.boolean(SettingKey::format_showtexttype);
    o.showTextCountry = s.boolean(SettingKey::format_showtextcountry);
    o.showFlags = s.boolean(SettingKey::format_showflags);
    o.alwaysShowFiltered = s.boolean(SettingKey::format_alwaysshowfiltered);
    o.pingLow = s.integer(SettingKey::VX_PINGLOW);
    o.pingMedium = s.integer(SettingKey::VX_PINGMEDIUM);
    o.singleClickUpdate = s.boolean(SettingKey::VX_SERVERLIST_SINGLECLICK_UPDATE);
    o.liveSort = s.booleanIfSet(SettingKey::sort_enabled).value_or(false);
    o.clipboardTemplate = s.string(SettingKey::clipboard_altx);
    return o;
}

// "network_adapter" is a decimal string; anything else means adapter 0.
int adapterFrom(const Settings &s)
{
    bool ok = false;
    // Surrounding blanks are trimmed first, so " 2 " gives adapter 2, while "eth0" or an empty
    // string fails the conversion and gives 0.
    const int n = s.string(SettingKey::network_adapter).trimmed().toInt(&ok, 10);
    return ok ? n : 0;
}

} // namespace

// The compiler exists from construction on, so createEngine can hand its pointer to the parser
// pool whatever order the window's hooks run in.
ProgramWiring::ProgramWiring(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_compiler(std::make_unique<ScriptFilterCompiler>())
{
}

ProgramWiring::~ProgramWiring()
{
    // A window that never ran its closing steps (no installation folder, or
    // startup cut short) still must not leave parser threads writing into a
    // list that is about to go.
    closeEngine();
}

bool ProgramWiring::start()
{
    Branding::select(QString());
    m_settings = &Settings::instance();
    const TbrandingInfo &brand = Branding::active();

    const InstallDir::Result dir = InstallDir::resolve(*m_settings);
    if (dir.usable) {
        m_installDir = dir.path;
        if (dir.created)
            debugLog(LevelNormal, QStringLiteral("Installation folder set to ") + dir.path);
    } else {
        // The window shows the installdir box and closes once started.
        debugLog(LevelAlert, QStringLiteral("Installation folder unusable: ") + dir.error);
    }
    // A folder can be usable and still come with an error text; that text is logged as an alert as
    // well.
    if (!dir.error.isEmpty() && dir.usable)
        debugLog(LevelAlert, dir.error);

    const CommandLineOptions primary = CommandLine(m_options.arguments).primary();
    m_logFile = std::make_unique<DebugLogFile>();
    m_logFile->setInstallDir(m_installDir);
    // Logging to a file needs a valid command line, the log-to-file option and an installation
    // folder; without a folder the file has nowhere to go.
    m_logFile->setEnabled(primary.valid && primary.logToFile && !m_installDir.isEmpty());
    m_logFile->attachToDebugLog();
    // The reporter reads the folder through the lambda when it needs it, so it sees m_installDir
    // as it is at that moment.
    m_errors = std::make_unique<ErrorReporter>([this] { return m_installDir; });

    TForm1::Startup startup;
    startup.arguments = m_options.arguments;
    startup.installDir = m_installDir;
    startup.userName = m_settings->string(SettingKey::VX_USER);
    startup.networkAdapter = adapterFrom(*m_settings);
    startup.listOptions = listOptionsFrom(*m_settings);
    // Colour keys missing from the settings reach the scheme as empty strings.
    startup.colours = ColourScheme::load([this](const QString &key) {
        return m_settings->rawExists(key) ? m_settings->rawString(key) : QString();
    });
    startup.shortName = brand.short_name;
    startup.homePage = brand.home_page;
    startup.autoRefreshSeconds = m_settings->integer(SettingKey::VX_AUTOREFRESH);
    startup.clearListOnLanQuery = m_settings->boolean(SettingKey::VX_CLEARLIST);
    startup.quickToolsText = m_settings->string(SettingKey::VX_QUICKTOOLSIP);
    FilterWiring::Parts filterParts;
    filterParts.settings = m_settings;
    filterParts.installDir = m_installDir;
    // The pool and the query service do not exist yet; these lambdas read the members each time
    // they are called, and the queue length is 0 until createEngine has run.
    filterParts.pool = [this] { return m_pool.get(); };
    filterParts.queueLength = [this] { return m_query ? m_query->queueLength() : 0; };
    filterParts.message = m_options.message;
    m_filters = std::make_unique<FilterWiring>(std::move(filterParts));
    m_masters = std::make_unique<MasterServices>(*m_settings, m_games, m_installDir, m_options.masterPrompts);
    // Without filter wiring, rules count as unused.
    m_masters->setRulesUsed([this] { return m_filters && m_filters->active().rulesUsed(); });
    startup.secondStage = [this] {
        if (m_masters)
            m_masters->secondStage();
    };
    startup.afterSecondStage = [this] {
        if (m_masters)
            m_masters->showNewsIfWanted();
    };
    startup.listModelCreated = [this](TForm1 &w) { onListModelCreated(w); };
    startup.createEngine = [this](int udpBase, int adapter) -> QueryService * {
        return createEngine(udpBase, adapter);
    };
    startup.buildDatabases = [this] { buildDatabases(); };
    startup.activateInterfaces = [this] { activateInterfaces(); };
    startup.restoreState = [this] {
        if (m_state)
            m_state->restore();
    };
    // Saving the state also writes the recent masters list.
    startup.saveState = [this] {
        if (m_state)
            m_state->save();
        if (m_masters)
            m_masters->saveRecent();
    };
    startup.saveUsageStatistics = [this] {
        if (m_state)
            m_state->saveStats();
    };
    startup.closeEngine = [this] { closeEngine(); };
    startup.joinWindowVisible = [this] { return m_joinForm && m_joinForm->isVisible(); };
    startup.joinServer = [this](const Tserverdata &selected) {
        if (m_joinLinks)
            m_joinLinks->joinServer(selected);
    };

    m_window = std::make_unique<TForm1>(std::move(startup));
    // m_quitRequested is set during window construction by the game-list recovery
    // (buildDatabases). The close is queued with a zero timer, so it runs once the event loop
    // starts.
    if (!m_window->primaryOptions().valid || m_quitRequested) {
        QTimer::singleShot(0, m_window.get(), &QWidget::close);
        return false;
    }

    // Both return at once when no engine was created, for example after a failed start of the
    // hooks.
    createJoinWindow();
    createMasterMenu();
    // One set of game pictures for the information panel and the join window.
    auto pictures = std::make_shared<GamePictures>(m_games, m_installDir);
    // The lambdas hold the shared pointer, so the pictures last as long as either the panel or the
    // join window keeps its provider.
    if (DetailPanels *details = m_window->detailPanels())
        details->setGameIcon([pictures](const Tserverdata &s) { return QIcon(pictures->forServer(s)); });
    if (m_joinForm)
        m_joinForm->setIconProvider([pictures](int index) { return pictures->large(index); });

    DebugPanel *panel = m_window->debugPanel();
    // The panel text is fetched only when the log file asks for it; without an output widget it
    // gives an empty array.
    m_logFile->setPanelContents(
        [panel] { return panel->output() ? panel->output()->toPlainText().toUtf8() : QByteArray(); });
    connect(panel, &DebugPanel::logToFileChanged, m_logFile.get(),
            [this](bool on) { m_logFile->setEnabled(on && !m_installDir.isEmpty()); });
    if (m_engine) {
        connect(panel, &DebugPanel::showUdpInChanged, m_engine.get(),
                [this](bool on) { m_engine->setShowUdpIn(on); });
        connect(panel, &DebugPanel::showUdpOutChanged, m_engine.get(),
                [this](bool on) { m_engine->setShowUdpOut(on); });
        connect(panel, &DebugPanel::smartQueryDisabledChanged, m_engine.get(),
                [this](bool on) { m_engine->setSmartQueryDisabled(on); });
    }
    return true;
}

// createEngine dereferences m_sink, so the window has to call this hook before createEngine.
// m_state is created here, which is why createEngine and closeEngine check it before use.
void ProgramWiring::onListModelCreated(TForm1 &window)
{
    m_form = &window;
    ServerListModel *model = window.serverListModel();
    m_target = std::make_unique<ServerListRecordTarget>(*model);
    m_sink = std::make_unique<ServerListSink>(*model, *m_target);
    m_state = std::make_unique<AppState>(*m_settings, window, nullptr);
    // Join replies reach the join window only while it exists.
    m_target->onJoinResult = [this](JoinResultKind kind, ServerPtr record) {
        if (m_joinForm)
            m_joinForm->handleReply(int(kind), record.get());
    };
    m_target->onMasterList = [this](const Tserverlist &list, int) {
        if (m_masters)
            m_masters->masterListArrived(list);
    };
}

// The sender, launcher and anti-cheat client are built first because the join form keeps
// references to them; the links come last for the same reason. The form gets no filter source when
// there is no filter wiring.
void ProgramWiring::createJoinWindow()
{
    if (!m_engine)
        return;
    m_joinSender = std::make_unique<EngineJoinSender<TgameUDP1>>(*m_engine);
    m_launcher = std::make_unique<GameLauncher>(*m_settings, m_games, m_installDir);
    m_antiCheat = std::make_unique<ProcAntiCheatClient>(*m_settings);
    m_joinForm = std::make_unique<Tjoinform>(*m_joinSender, *m_settings, m_games, *m_launcher, *m_antiCheat,
                                             m_filters ? m_filters->joinFilterSource() : nullptr);
    m_joinForm->setTrayIcon(m_window->trayIcon());
    m_joinForm->setUseSkinnedWindows(!m_window->primaryOptions().plainWindows);
    TForm1 *window = m_window.get();
    connect(m_joinForm.get(), &Tjoinform::hideMainWindowRequested, window, &QWidget::hide);
    connect(m_joinForm.get(), &Tjoinform::showMainWindowRequested, window, [window] {
        window->showNormal();
        window->raise();
    });
    connect(m_joinForm.get(), &Tjoinform::minimiseRequested, window, &QWidget::showMinimized);
    m_joinLinks = std::make_unique<JoinProgramLinks>(*window, *m_engine, *m_joinForm, *m_launcher, m_installDir);
}

// The master menu needs the engine, an installation folder and the master services; missing any of
// these leaves the program without master menus.
void ProgramWiring::createMasterMenu()
{
    if (!m_engine || m_installDir.isEmpty() || !m_masters)
        return;
    // The menu itself is loaded at the second stage, once every window exists.
    m_masters->attach(*m_window, [this] { return m_engine.get(); });
}

// The returned service is handed back to the window, which stores it as its query service.
EngineQueryService *ProgramWiring::createEngine(int udpBase, int adapter)
{
    UdpEngineConfig config;
    config.basePort = udpBase;
    config.adapter = adapter;
    config.packetRate = m_settings->integer(SettingKey::network_packetrate);
    config.byteRate = m_settings->integer(SettingKey::network_byterate);
    config.arms = m_settings->boolean(SettingKey::network_arms);
    config.steamMode = m_settings->boolean(SettingKey::VX_STEAMMODE);
    config.installDir = m_installDir;
    // Totals since installation; written back as decimal text on save.
    config.statsByteCount = m_settings->string(SettingKey::stats_bytecount).toLongLong();
    config.statsPacketCount = m_settings->string(SettingKey::stats_packetcount).toLongLong();
    m_engine = std::make_unique<TgameUDP1>(config, &m_games);

    ParseContext context;
    // The engine outlives the pool's threads (closeEngine stops them first).
    context.country = [geo = &m_engine->geoIp()](const QByteArray &ip) { return geo->countryCode(ip); };
    context.filterDescent3Server = m_settings->boolean(SettingKey::filter_descent3server);
    m_pool = std::make_unique<ParserPool>(*m_sink, std::move(context));
    m_pool->setFilterCompiler(m_compiler.get());
    // The view only reads the pool's busy and thread counts; the engine asks it for them through
    // the ParserPoolLoad interface.
    m_load = std::make_unique<ParserPoolLoadView>(*m_pool);
    m_engine->setConsumer(m_pool.get());
    m_engine->setParserLoad(m_load.get());
    // A port that cannot be bound is reported by the engine (error -3); the
    // program runs on so that the user can pick other network settings.
    m_engine->start();

    m_query = std::make_unique<EngineQueryService>(*m_engine, *m_pool);
    // m_state exists only when the list model hook ran earlier.
    if (m_state)
        m_state->setEngine(m_engine.get());
    return m_query.get();
}

CorruptGameListChoice ProgramWiring::askCorrupt(const QString &message)
{
    if (m_options.askCorruptGameList)
        return m_options.askCorruptGameList(message);
    // Without a caller-supplied answer, a message box asks.
    return askCorruptFileBox(message);
}

void ProgramWiring::buildDatabases()
{
    if (m_engine)
        m_engine->setPacketRate(100);
    GameListLoader::Recovery recovery;
    // recovery.quit only sets the flag; start() and activateInterfaces() read it after the window
    // has been built.
    recovery.askCorrupt = [this](const QString &message) { return askCorrupt(message); };
    recovery.startDownload = [this] {
        if (m_masters)
            m_masters->requestGamesDownload();
    };
    recovery.quit = [this] { m_quitRequested = true; };
    // Without an installation folder the game list stays as it is and nothing is loaded.
    if (!m_installDir.isEmpty())
        m_games.replace(GameListLoader::loadInstalled(m_installDir, recovery));
    // m_form is set by onListModelCreated, so filters attach only after the list model exists.
    if (m_form && m_filters)
        m_filters->attach(*m_form);
}

void ProgramWiring::activateInterfaces()
{
    // After the user chose to quit over a corrupt game list, no filter is restored.
    if (m_quitRequested)
        return;
    // The last selected filter, or "No-Filter" when its file has gone.
    if (m_filters)
        m_filters->restoreLastFilter();
}

bool ProgramWiring::selectFilter(const QString &name)
{
    // False also when there is no filter wiring.
    return m_filters && m_filters->select(name);
}

// This runs from the window's close and again from the destructor. The second time the engine and
// pool are already null, so it returns at the early check after stopping the masters once more.
void ProgramWiring::closeEngine()
{
    // The join window and master downloads send through the engine.
    m_joinLinks.reset();
    m_joinForm.reset();
    if (m_masters)
        m_masters->stop();
    if (!m_engine && !m_pool)
        return;
    // Replies stop first, then the parser threads finish what they hold
    // (their records still reach the list), then the sockets close.
    if (m_engine) {
        m_engine->setConsumer(nullptr);
        m_engine->setParserLoad(nullptr);
    }
    if (m_pool)
        m_pool->stop();
    if (m_state)
        m_state->setEngine(nullptr);
    // The list view drops its query service before m_query is destroyed, so it never holds a
    // pointer to a deleted service.
    if (m_form && m_form->servers())
        m_form->servers()->setQueryService(nullptr);
    m_query.reset();
    m_engine.reset();
    m_load.reset();
    m_pool.reset();
}

void ProgramWiring::close()
{
    // The window's own close steps run from here, among them closeEngine and the state save
    // through the startup hooks.
    if (m_window)
        m_window->close();
}

} // namespace vantix
