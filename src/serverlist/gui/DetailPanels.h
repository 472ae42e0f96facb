// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "serverlist/PlayerSlots.h"

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QDockWidget;
class QLabel;
class QMainWindow;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace vantix {

class PlayerListPanel;
class RuleListPanel;
class ServerListModel;
class ServerListView;
class Settings;
class TServers;

// The three dock panels of the focused server - information, players with
// the 32 slot pictures, rules - kept up to date as its replies arrive. The
// server is followed by address through TServers; the panels show a copy of
// its record and never keep a pointer into the list.
class DetailPanels : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        QMainWindow *window = nullptr; // receives the docks
        ServerListModel *model = nullptr;
        ServerListView *view = nullptr;
        TServers *servers = nullptr;
        Settings *settings = nullptr; // player columns, rule display
        QString installDir;           // "ruleshighlight.txt"
    };

    explicit DetailPanels(Parts parts, QObject *parent = nullptr);
    ~DetailPanels() override;

    void show_details(const Tserverdata &server);
    void show_players(const QByteArray &gameCode, const std::vector<Tplayerdata> &players);
    void show_slots(int players, int slotCount, int reserved);
    void show_rules(const std::vector<Truledata> &rules);
    // A detail-panel result (kinds 1, 2, 3, -1, 4) of a direct query.
    void serverResult(int kind, const Tserverdata &server);
    // Shows the focused server's record as the list holds it now.
    void refreshCurrent();

    void reloadHighlights();
    void setHighlightedOnly(bool on);
    // The game picture of the first information line.
    void setGameIcon(std::function<QIcon(const Tserverdata &)> lookup) { m_gameIcon = std::move(lookup); }
    // Seconds until the focused server is queried again automatically, or
    // -1 while that is off; shown in front of the host name.
    void setRefreshCountdown(std::function<int()> secondsLeft) { m_countdown = std::move(secondsLeft); }
    // The countdown moved on: the first information line shows it.
    void countdownTick();

    QTreeWidget *infoTree() const { return m_info; }
    PlayerListPanel *playerList() const { return m_players; }
    RuleListPanel *ruleList() const { return m_rules; }
    QDockWidget *infoDock() const { return m_infoDock; }
    QDockWidget *playersDock() const { return m_playersDock; }
    QDockWidget *rulesDock() const { return m_rulesDock; }
    QLabel *slotLabel(int slot) const; // 1..32
    const PlayerSlots::States &slotStates() const { return m_slotStates; }
    // The record on show, or null.
    const Tserverdata *shown() const { return m_shown.get(); }

private:
    void buildInfoDock();
    void buildPlayersDock();
    void buildRulesDock();
    void readLook();
    void fillInfoTree(const Tserverdata &server);
    int countdownSeconds() const { return m_countdown ? m_countdown() : -1; }
    void updateSlotHints(const std::vector<Tplayerdata> &players);
    void editHighlights();
    void onModelDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void showSlotsFor(const Tserverdata &server);

    Parts m_parts;
    QDockWidget *m_infoDock = nullptr;
    QDockWidget *m_playersDock = nullptr;
    QDockWidget *m_rulesDock = nullptr;
    QTreeWidget *m_info = nullptr;
    PlayerListPanel *m_players = nullptr;
    RuleListPanel *m_rules = nullptr;
    std::array<QPointer<QLabel>, PlayerSlots::kCount> m_slots{};
    PlayerSlots::States m_slotStates{};
    bool m_moreExpanded = true;
    std::unique_ptr<Tserverdata> m_shown;
    std::function<QIcon(const Tserverdata &)> m_gameIcon;
    std::function<int()> m_countdown;
};

} // namespace vantix
