// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "serverlist/ColourScheme.h"
#include "serverlist/PlayerColumnLayout.h"
#include "serverlist/ServerListDisplay.h"

#include <QTreeWidget>

namespace vantix {

// The player list of the focused server (object name "playerlist"): the
// columns its game reports, names drawn in their colours, buddies marked.
class PlayerListPanel : public QTreeWidget
{
    Q_OBJECT
public:
    enum Roles { MarkupRole = Qt::UserRole + 1, BuddyRole, RowRole };

    explicit PlayerListPanel(QWidget *parent = nullptr);

    struct Look
    {
        ColourScheme scheme;
        ServerListOptions options;
        bool pkname = true;
        std::array<bool, PlayerColumnLayout::Count> enabled{true, true, true, true, true, true, true};
    };
    void setLook(const Look &look) { m_look = look; }
    const Look &look() const { return m_look; }

    // Lays the columns out for the game and fills the list in reply order.
    void showPlayers(const QByteArray &gameCode, const std::vector<Tplayerdata> &players);
    void clearPlayers();
    const QByteArray &gameCode() const { return m_game; }

    // Header click: the first sorts ascending, the next on the same column
    // turns the order round.
    void headerClicked(int column);

private:
    int bottomRowNumber() const;
    void scrollToRowNumber(int row);
    void paintSortColumn();

    Look m_look;
    QByteArray m_game;
    int m_sortColumn = -1;
    Qt::SortOrder m_order = Qt::AscendingOrder;
};

} // namespace vantix
