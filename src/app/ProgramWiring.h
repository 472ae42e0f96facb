// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/JoinProgramLinks.h"
#include "app/MasterServices.h"
#include "join/GameListHolder.h"
#include "join/GameListLoader.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

namespace vantix {

class AppState;
class GameLauncher;
class MasterMenu;
class MenuCommandRunner;
class ProcAntiCheatClient;
class Tjoinform;
template <typename Engine> class EngineJoinSender;
class DebugLogFile;
class EngineQueryService;
class FilterWiring;
class ErrorReporter;
class ParserPool;
class ParserPoolLoadView;
class ScriptFilterCompiler;
class ServerFilter;
class ServerListRecordTarget;
class ServerListSink;
class Settings;
class TForm1;
class TgameUDP1;

// Builds the running program from its parts, in the order the main window
// creates them: settings and installation folder, debug log file, error
// reports, the window, the UDP engine with its parser pool feeding the
// window's list, the game database, the last filter and the saved state;
// and takes them down again in the window's closing order.
class ProgramWiring : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QStringList arguments; // without the program name
        // The answer to a corrupt "gamelist.txt"; unset: a message box asks.
        std::function<CorruptGameListChoice(const QString &message)> askCorruptGameList;
        // Filter messages ("... filter is invalid"); unset: message boxes.
        std::function<void(const QString &text)> message;
        // The master menu's boxes (corrupt menu, Steam mode, custom filter); unset: the boxes.
        MasterServices::Prompts masterPrompts;
    };

    explicit ProgramWiring(Options options, QObject *parent = nullptr);
    ~ProgramWiring() override;

    // Creates everything. False when startup ended the program (bad command
    // line, the user chose to quit over a corrupt game list); the window may
    // exist and is then already closing.
    bool start();

    TForm1 *window() const { return m_window.get(); }
    TgameUDP1 *engine() const { return m_engine.get(); }
    ParserPool *parserPool() const { return m_pool.get(); }
    EngineQueryService *queryService() const { return m_query.get(); }
    const GameListHolder &games() const { return m_games; }
    QString installDir() const { return m_installDir; }
    Tjoinform *joinForm() const { return m_joinForm.get(); }
    MasterMenu *masterMenu() const { return m_masters ? &m_masters->menu() : nullptr; }
    MenuCommandRunner *menuRunner() const { return m_masters ? m_masters->runner() : nullptr; }
    MasterServices *masterServices() const { return m_masters.get(); }
    FilterWiring *filters() const { return m_filters.get(); }
    // Closes the program the way closing its window does.
    void close();

    // Makes the filter of this name (a ".flt" file in the installation
    // folder, or "No-Filter") the one replies are sorted by; false when
    // there is no such filter.
    bool selectFilter(const QString &name);

private:
    void onListModelCreated(TForm1 &window);
    EngineQueryService *createEngine(int udpBase, int adapter);
    void buildDatabases();
    void activateInterfaces();
    void createJoinWindow();
    void createMasterMenu();
    void closeEngine();
    CorruptGameListChoice askCorrupt(const QString &message);

    Options m_options;
    Settings *m_settings = nullptr;
    QString m_installDir;
    bool m_quitRequested = false;
    // The window while it is being built (hooks run inside its creation).
    TForm1 *m_form = nullptr;

    std::unique_ptr<DebugLogFile> m_logFile;
    std::unique_ptr<ErrorReporter> m_errors;
    GameListHolder m_games;
    std::unique_ptr<ScriptFilterCompiler> m_compiler;
    // Before the window and the join window: both call into it.
    std::unique_ptr<FilterWiring> m_filters;

    // Declared before the window: the window goes first, and its close
    // stops the pool and the engine while the list still exists.
    std::unique_ptr<ServerListRecordTarget> m_target;
    std::unique_ptr<ServerListSink> m_sink;
    std::unique_ptr<ParserPool> m_pool;
    std::unique_ptr<ParserPoolLoadView> m_load;
    std::unique_ptr<TgameUDP1> m_engine;
    std::unique_ptr<EngineQueryService> m_query;
    std::unique_ptr<AppState> m_state;
    // Outlives the window, whose closing saves the recent masters and ends
    // the downloads; goes before the engine its commands send through.
    std::unique_ptr<MasterServices> m_masters;
    std::unique_ptr<TForm1> m_window;

    // Both send through the engine: closeEngine ends them before it goes.
    std::unique_ptr<EngineJoinSender<TgameUDP1>> m_joinSender;
    std::unique_ptr<GameLauncher> m_launcher;
    std::unique_ptr<ProcAntiCheatClient> m_antiCheat;
    std::unique_ptr<Tjoinform> m_joinForm;
    std::unique_ptr<JoinProgramLinks> m_joinLinks;
};

} // namespace vantix
