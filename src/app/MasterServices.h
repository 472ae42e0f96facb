// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "join/GameListLoader.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QDockWidget;
class QMenu;

namespace vantix {

class GameListHolder;
class MasterMenu;
class MenuCommandRunner;
class NewsPanel;
class Settings;
class TForm1;
class TgameUDP1;
class Thttp;
class Tmaintenance;
class UpdateAlert;
struct Tserverlist;

// Everything of the running program that finds servers through masters or
// talks to the update service: the "&Get Servers ..." and "Recent Masters"
// menus and the commands behind them, the menu and game-list downloads with
// their fallbacks, the periodic update check with its alerts, and the news
// panel. Nothing here waits for the network: a service that is not there
// costs a log line (and the shipped copies) once its transfer ends.
class MasterServices : public QObject
{
    Q_OBJECT
public:
    // Answers the program would otherwise ask with a box; unset: the box.
    struct Prompts
    {
        // The corrupt-menu box: Redownload (OK), UseDefaultCopy (Ignore),
        // Quit (Cancel).
        std::function<CorruptGameListChoice(const QString &message)> askCorruptMenu;
        // The Steam/WON mode switch (OK / Cancel).
        std::function<bool(const QString &text, const QString &caption)> confirm;
        // The "masterserver_customfilter" prompt; none when cancelled.
        std::function<std::optional<QString>(const QString &current, const QString &help)> askCustomFilter;
    };

    MasterServices(Settings &settings, GameListHolder &games, QString installDir, Prompts prompts,
                   QObject *parent = nullptr);
    ~MasterServices() override;

    // The game list is missing or the user asked for a new one while it is
    // being loaded (before the window exists).
    void requestGamesDownload();

    // Builds the menus, the news panel and the alerts into the window;
    // commands send through the engine the getter returns (null: none).
    void attach(TForm1 &window, std::function<TgameUDP1 *()> engine);
    // Whether the active filter reads rules: a Steam list then leaves the
    // engine's mass-query flag alone, so rules replies re-file nothing.
    void setRulesUsed(std::function<bool()> rulesUsed) { m_rulesUsed = std::move(rulesUsed); }

    // Second stage of startup: the master menu (the shipped copy at once
    // when the installed one is missing or unusable, a download behind it),
    // the Steam-mode line and the periodic update check. False when the user
    // chose to close the program over a corrupt menu.
    bool secondStage();
    // The one-time work after the second stage: the news page, if wanted.
    void showNewsIfWanted();

    // A master-list reply for the UDP master download running now.
    void masterListArrived(const Tserverlist &list);
    // Writes "mru_masters.txt" (with the other settings at close).
    void saveRecent();
    // Ends master downloads and transfers (the engine is about to go).
    void stop();

    Thttp &http() const { return *m_http; }
    MasterMenu &menu() const { return *m_menu; }
    Tmaintenance &maintenance() const { return *m_maintenance; }
    MenuCommandRunner *runner() const { return m_runner.get(); }
    NewsPanel *newsPanel() const { return m_news; }
    QDockWidget *newsDock() const { return m_newsDock; }
    QMenu *mastersMenu() const { return m_mastersMenu; }
    QMenu *recentMenu() const { return m_recentMenu; }

private:
    void createRunner(std::function<TgameUDP1 *()> engine);
    void buildMenus();
    void buildNews();
    void buildActions();
    CorruptGameListChoice askCorruptMenu(const QString &message);
    // import_menu with the corrupt-menu box; false when the user chose to close.
    bool importMenu(const QString &path);
    QString filePath(const char *name) const;

    Settings &m_settings;
    GameListHolder &m_games;
    QString m_installDir;
    Prompts m_prompts;
    std::function<bool()> m_rulesUsed;
    TForm1 *m_window = nullptr;

    std::unique_ptr<Thttp> m_http;
    std::unique_ptr<MasterMenu> m_menu;
    std::unique_ptr<Tmaintenance> m_maintenance;
    std::unique_ptr<MenuCommandRunner> m_runner;
    // Window children.
    QMenu *m_mastersMenu = nullptr;
    QMenu *m_recentMenu = nullptr;
    NewsPanel *m_news = nullptr;
    QDockWidget *m_newsDock = nullptr;
};

} // namespace vantix
