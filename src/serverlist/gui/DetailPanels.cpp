// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/DetailPanels.h"

#include "serverlist/ServerInfoLines.h"
#include "serverlist/gui/MarkupRender.h"
#include "serverlist/gui/PanelIcons.h"
#include "serverlist/gui/PlayerListPanel.h"
#include "serverlist/gui/RuleListPanel.h"
#include "serverlist/gui/ServerListModel.h"
#include "serverlist/gui/ServerListView.h"
#include "serverlist/gui/TServers.h"
#include "services/DebugLog.h"
#include "services/Settings.h"

#include <QAction>
#include <QDesktopServices>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace vantix {
namespace {

// Builds the information, players and rules docks of the focused server and refills them from a
// copy of its record. Updates arrive three ways: the view's currentServerChanged, which first
// points TServers at the new address; the model's dataChanged and modelReset; and serverResult for
// direct-query replies. Most of these paths end in show_details. It reads the look, stores its own
// copy in m_shown, rebuilds the info tree and, for answered servers, fills players and rules.
// show_slots repaints only the slot pictures whose state changed. The kKindRole value stores each
// info line's kind on its tree item, so the expand and collapse handlers and countdownTick can
// find the host-name and more-information lines.
constexpr int kKindRole = Qt::UserRole + 1;

} // namespace

DetailPanels::DetailPanels(Parts parts, QObject *parent) : QObject(parent), m_parts(std::move(parts))
{
    // Stored states start at -1 rather than the zero-initialised default. show_slots skips slots
    // whose state is unchanged, so the states it is first given get their pictures set.
    m_slotStates.fill(-1);
    buildInfoDock();
    buildPlayersDock();
    buildRulesDock();
    // Uses m_rules, so this must come after buildRulesDock.
    reloadHighlights();
    if (ServerListModel *model = m_parts.model) {
        // dataChanged is filtered down to the focused server's row in onModelDataChanged; a reset
        // always refreshes.
        connect(model, &QAbstractItemModel::dataChanged, this, &DetailPanels::onModelDataChanged);
        connect(model, &QAbstractItemModel::modelReset, this, &DetailPanels::refreshCurrent);
    }
    // Whichever of us hears of the new server first, TServers knows it
    // before the panels read it.
    if (m_parts.view)
        connect(m_parts.view, &ServerListView::currentServerChanged, this,
                [this](const QByteArray &ip, int port) {
                    // TServers must hold the new address before refreshCurrent asks it for
                    // currentServer.
                    if (m_parts.servers)
                        m_parts.servers->set_current_server(ip, port);
                    refreshCurrent();
                });
}

DetailPanels::~DetailPanels()
{
    // Without a window the docks are ours alone.
    if (!m_parts.window) {
        // With a window the docks are created as its children, and it deletes them.
        delete m_infoDock;
        delete m_playersDock;
        delete m_rulesDock;
    }
}

QLabel *DetailPanels::slotLabel(int slot) const
{
    // Slot numbers are 1-based. Out-of-range numbers, and labels that have since been deleted
    // (QPointer), give null.
    return slot >= 1 && slot <= PlayerSlots::kCount ? m_slots[std::size_t(slot - 1)].data() : nullptr;
}

void DetailPanels::buildInfoDock()
{
    // Placeholder title; show_details replaces it with the server's caption.
    m_infoDock = new QDockWidget(QStringLiteral("Server IP : "), m_parts.window);
    m_infoDock->setObjectName(QStringLiteral("dockpanel_serverinformation"));
    m_info = new QTreeWidget(m_infoDock);
    m_info->setObjectName(QStringLiteral("serverinfo"));
    m_info->setHeaderHidden(true);
    m_info->setColumnCount(1);
    m_info->setIconSize(QSize(32, 32));
    m_info->setAccessibleName(QStringLiteral("Server information"));
    m_info->setAccessibleDescription(QStringLiteral("Name, address, game and state of the focused server"));
    connect(m_info, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        const int kind = item->data(0, kKindRole).toInt();
        // The host-name line is re-expanded whenever it is collapsed. The state of the
        // more-information line is remembered so fillInfoTree can restore it after a rebuild.
        if (kind == ServerInfoLine::Hostname)
            item->setExpanded(true); // the first line always shows its lines
        else if (kind == ServerInfoLine::MoreInformation)
            m_moreExpanded = false;
    });
    connect(m_info, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (item->data(0, kKindRole).toInt() == ServerInfoLine::MoreInformation)
            m_moreExpanded = true;
    });
    m_infoDock->setWidget(m_info);
    if (m_parts.window)
        m_parts.window->addDockWidget(Qt::LeftDockWidgetArea, m_infoDock);
}

void DetailPanels::buildPlayersDock()
{
    QMainWindow *w = m_parts.window;
    // The window may already carry the slot strip; the panel then adopts it.
    m_playersDock = w ? w->findChild<QDockWidget *>(QStringLiteral("dockpanel_players")) : nullptr;
    QWidget *strip = w ? w->findChild<QWidget *>(QStringLiteral("dockpanel_players_panel")) : nullptr;
    if (!m_playersDock) {
        m_playersDock = new QDockWidget(QStringLiteral("Players"), w);
        m_playersDock->setObjectName(QStringLiteral("dockpanel_players"));
        if (w)
            w->addDockWidget(Qt::LeftDockWidgetArea, m_playersDock);
    }
    auto *box = new QWidget(m_playersDock);
    box->setObjectName(QStringLiteral("dockpanel_players_box"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    if (!strip) {
        strip = new QWidget(box);
        strip->setObjectName(QStringLiteral("dockpanel_players_panel"));
        // 200 px wide for the labels placed below: slot n sits at x = 6n-5 and is 7 px wide, so
        // slot 1 spans 1..7 and slot 32 spans 187..193.
        strip->setMinimumSize(6 * 32 + 8, 18);
    }
    // Moves an adopted strip into the new box; a new strip already has box as its parent.
    strip->setParent(box);
    for (int n = 1; n <= PlayerSlots::kCount; ++n) {
        // Existing labels named playericon_1 onward are reused; only missing ones are created and
        // placed.
        auto *slot = strip->findChild<QLabel *>(QStringLiteral("playericon_") + QString::number(n));
        if (!slot) {
            slot = new QLabel(strip);
            slot->setObjectName(QStringLiteral("playericon_") + QString::number(n));
            slot->setGeometry(6 * n - 5, 2, 7, 14);
        }
        m_slots[std::size_t(n - 1)] = slot;
    }
    layout->addWidget(strip);
    m_players = new PlayerListPanel(box);
    layout->addWidget(m_players, 1);
    m_playersDock->setWidget(box);
}

void DetailPanels::buildRulesDock()
{
    m_rulesDock = new QDockWidget(QStringLiteral("Server Rules"), m_parts.window);
    m_rulesDock->setObjectName(QStringLiteral("dockpanel_rules"));
    auto *box = new QWidget(m_rulesDock);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(box);
    bar->setObjectName(QStringLiteral("dockpanel_rules_toolbar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_rules = new RuleListPanel(box);
    layout->addWidget(bar);
    layout->addWidget(m_rules, 1);
    m_rulesDock->setWidget(box);

    // The actions are parented to this object and shared by the toolbar and the rules list's
    // right-click menu (ActionsContextMenu).
    auto *highlighted = new QAction(QStringLiteral("Show &highlighted rules only"), this);
    highlighted->setObjectName(QStringLiteral("rules_showhighlighted"));
    connect(highlighted, &QAction::triggered, this, [this] { setHighlightedOnly(true); });
    auto *all = new QAction(QStringLiteral("Show &all rules"), this);
    all->setObjectName(QStringLiteral("rules_showall"));
    connect(all, &QAction::triggered, this, [this] { setHighlightedOnly(false); });
    auto *edit = new QAction(QStringLiteral("&Edit Highlighter Entries"), this);
    edit->setObjectName(QStringLiteral("rules_edithighlight"));
    connect(edit, &QAction::triggered, this, &DetailPanels::editHighlights);
    bar->addAction(all);
    bar->addAction(highlighted);
    bar->addAction(edit);
    m_rules->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_rules->addActions({highlighted, all, edit});
    if (QMainWindow *w = m_parts.window) {
        w->addDockWidget(Qt::RightDockWidgetArea, m_rulesDock);
        // The dock starts hidden when the saved setting is off.
        if (m_parts.settings && !m_parts.settings->boolean(SettingKey::format_showrules))
            m_rulesDock->hide();
    }
    // This is connected only after the initial hide, so that hide does not write back to the
    // setting.
    connect(m_rulesDock->toggleViewAction(), &QAction::toggled, this, [this](bool on) {
        if (m_parts.settings)
            m_parts.settings->setBoolean(SettingKey::format_showrules, on);
    });
    // The rules list starts in the saved highlighted-only mode.
    if (m_parts.settings)
        m_rules->setHighlightedOnly(m_parts.settings->boolean(SettingKey::VX_RULES_DISPLAYHIGHLIGHTEDONLY));
}

void DetailPanels::reloadHighlights()
{
    m_rules->setHighlights(RuleHighlights::load(m_parts.installDir + QLatin1Char('/') +
                                                QLatin1String(RuleHighlights::kFileName)));
}

void DetailPanels::setHighlightedOnly(bool on)
{
    if (m_parts.settings)
        m_parts.settings->setBoolean(SettingKey::VX_RULES_DISPLAYHIGHLIGHTEDONLY, on);
    m_rules->setHighlightedOnly(on);
    // The shown rules are redrawn at once under the new mode.
    if (m_shown)
        show_rules(m_shown->rules);
}

void DetailPanels::editHighlights()
{
    const QString path = m_parts.installDir + QLatin1Char('/') + QLatin1String(RuleHighlights::kFileName);
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    // The file opens in the desktop's editor, and this non-modal box lets the user apply it after
    // saving. WA_DeleteOnClose frees the box; only Ok reloads the highlights and redraws the
    // rules.
    auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Confirm Update"),
                                QStringLiteral("Apply changes to ruleshighlight.txt within vantix?"),
                                QMessageBox::Ok | QMessageBox::Cancel, m_rules->window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this](int r) {
        if (r == QMessageBox::Ok) {
            reloadHighlights();
            if (m_shown)
                show_rules(m_shown->rules);
        }
    });
    box->open();
}

void DetailPanels::readLook()
{
    // Starts from the panel's current look, so fields not set below keep their values.
    PlayerListPanel::Look look = m_players->look();
    if (m_parts.model) {
        look.scheme = m_parts.model->colourScheme();
        look.options = m_parts.model->options();
    }
    if (Settings *s = m_parts.settings) {
        look.pkname = s->boolean(SettingKey::format_pkname);
        // Read by index into look.enabled, so the key order is the column order of enabled.
        const SettingKey keys[] = {SettingKey::VX_PLAYERCOLUMN_ID,   SettingKey::VX_PLAYERCOLUMN_PLACE,
                                   SettingKey::VX_PLAYERCOLUMN_TEAM, SettingKey::VX_PLAYERCOLUMN_PING,
                                   SettingKey::VX_PLAYERCOLUMN_TIME, SettingKey::VX_PLAYERCOLUMN_SCORE,
                                   SettingKey::VX_PLAYERCOLUMN_NAME};
        for (std::size_t i = 0; i < look.enabled.size(); ++i)
            look.enabled[i] = s->boolean(keys[i]);
    }
    m_players->setLook(look);
    // The rules list uses the same colour scheme as the players list.
    m_rules->setScheme(look.scheme);
}

void DetailPanels::refreshCurrent()
{
    if (!m_parts.servers)
        return;
    if (const Tserverdata *s = m_parts.servers->currentServer()) {
        // Both calls read this one copy, so details and slots come from the same snapshot of the
        // record.
        const Tserverdata copy = *s;
        show_details(copy);
        showSlotsFor(copy);
    }
}

void DetailPanels::onModelDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    // Only changes to rows that have a parent are checked; changes to top-level rows are ignored.
    if (!m_parts.servers || !m_parts.model || !topLeft.parent().isValid())
        return;
    const Tserverdata *s = m_parts.servers->currentServer();
    if (!s)
        return;
    const auto *node = m_parts.model->find_server_node(s->ip.bytes(), s->port, 0);
    const QModelIndex i = m_parts.model->indexForNode(node);
    // Refreshes only when the focused row lies in the changed range under the same parent. For
    // example, if rows 5..9 change and the focused server is row 7 there, it refreshes; if it is
    // row 12, nothing happens.
    if (i.parent() == topLeft.parent() && i.row() >= topLeft.row() && i.row() <= bottomRight.row())
        refreshCurrent();
}

void DetailPanels::showSlotsFor(const Tserverdata &s)
{
    // A server with no reply shows zero players in zero slots.
    if (s.answered())
        show_slots(s.actplayers, s.maxplayers, s.resplayers);
    else
        show_slots(0, 0, 0);
}

void DetailPanels::serverResult(int kind, const Tserverdata &server)
{
    // Kinds 1, 3 and -1 also make this server the current one; kind 4 shows it without changing
    // the current server. Kind 2 only shows a non-empty player list, with the code "HL".
    switch (kind) {
    case 1:
    case 3:
    case -1:
        if (m_parts.servers)
            m_parts.servers->set_current_server(server.ip.bytes(), server.port);
        show_details(server);
        showSlotsFor(server);
        break;
    case 2:
        if (!server.players.empty())
            show_players(QByteArrayLiteral("HL"), server.players);
        break;
    case 4:
        show_details(server);
        showSlotsFor(server);
        break;
    default:
        break;
    }
}

void DetailPanels::show_details(const Tserverdata &server)
{
    // A throw anywhere below is caught and passed to reportError, leaving the panels partly filled
    // instead of reaching the caller.
    try {
        readLook();
        // Set before the tree is filled, so countdownTick and setHighlightedOnly work on this
        // record.
        m_shown = std::make_unique<Tserverdata>(server);
        m_infoDock->setWindowTitle(ServerInfoLine::caption(server));
        fillInfoTree(server);
        // Without a reply, players and rules are cleared. The players dock title and the join
        // actions are left as they were.
        if (!server.answered()) {
            m_players->clearPlayers();
            m_rules->clear();
            return;
        }
        m_playersDock->setWindowTitle(ServerInfoLine::playersCaption(server));
        QPalette pal = m_playersDock->palette();
        // The dock title is green when a slot is free, red otherwise.
        pal.setColor(QPalette::WindowText,
                     ServerInfoLine::hasFreeSlot(server) ? QColor(Qt::darkGreen) : QColor(Qt::red));
        m_playersDock->setPalette(pal);
        if (server.actplayers == 0)
            m_players->clearPlayers();
        if (!server.players.empty())
            show_players(server.gametype.bytes(), server.players);
        show_rules(server.rules);
        // Join actions are found by object name in the window and only ever enabled here.
        if (QMainWindow *w = m_parts.window)
            for (const char *name : {"toolbar_server_joinmenu", "dockpanel_serverinfo_toolbar_joinsilent",
                                     "dockpanel_serverinfo_toolbar_mircjoin",
                                     "dockpanel_serverinfo_toolbar_irc", "dockpanel_serverinfo_toolbar_join"})
                if (auto *a = w->findChild<QAction *>(QLatin1String(name)))
                    a->setEnabled(true);
    } catch (const std::exception &e) {
        reportError(-24, QString::fromLocal8Bit(e.what()));
    }
}

void DetailPanels::fillInfoTree(const Tserverdata &server)
{
    m_info->clear();
    const auto lines = ServerInfoLine::build(server, m_players->look().scheme, m_players->look().options,
                                             countdownSeconds());
    if (lines.empty())
        return;
    const Colour base = m_players->look().scheme.normal;
    QTreeWidgetItem *parent = nullptr;
    QTreeWidgetItem *first = nullptr;
    QTreeWidgetItem *more = nullptr;
    for (const ServerInfoLine &line : lines) {
        QTreeWidgetItem *item = nullptr;
        // Host-name and more-information lines become top-level items; each other line is a child
        // of the latest top-level item.
        if (line.kind == ServerInfoLine::Hostname || line.kind == ServerInfoLine::MoreInformation) {
            item = new QTreeWidgetItem(m_info);
            parent = item;
            (line.kind == ServerInfoLine::Hostname ? first : more) = item;
        } else {
            item = new QTreeWidgetItem(parent);
        }
        item->setData(0, kKindRole, line.kind);
        item->setText(0, line.text);
        // Lines without their own colour use the scheme's normal colour.
        item->setForeground(0, toQColor(line.colour.value_or(base)));
        if (line.kind == ServerInfoLine::Hostname) {
            QFont f = item->font(0);
            f.setBold(true);
            item->setFont(0, f);
            // 38 px high to fit the 32 px icons set on the tree.
            item->setSizeHint(0, QSize(0, 38));
            if (m_gameIcon)
                item->setIcon(0, m_gameIcon(server));
        }
    }
    if (first)
        first->setExpanded(true);
    if (more) {
        // Signals are blocked so restoring the remembered state does not pass through the expand
        // and collapse handlers.
        const QSignalBlocker block(m_info);
        more->setExpanded(m_moreExpanded);
    }
    m_info->scrollToTop();
}

void DetailPanels::countdownTick()
{
    QTreeWidgetItem *first = m_info->topLevelItem(0);
    // Acts only while the tree still starts with the host-name line of the shown record. All lines
    // are rebuilt, but only the first line's text is replaced, so expansion and the other lines
    // stay as they are.
    if (!m_shown || !first || first->data(0, kKindRole).toInt() != ServerInfoLine::Hostname)
        return;
    const auto lines = ServerInfoLine::build(*m_shown, m_players->look().scheme, m_players->look().options,
                                             countdownSeconds());
    if (!lines.empty())
        first->setText(0, lines.front().text);
}

void DetailPanels::show_players(const QByteArray &gameCode, const std::vector<Tplayerdata> &players)
{
    try {
        readLook();
        m_players->showPlayers(gameCode, players);
        // Slot tooltips are re-derived from the new player list and the current slot states.
        updateSlotHints(players);
    } catch (const std::exception &e) {
        reportError(-23, QString::fromLocal8Bit(e.what()));
    }
}

void DetailPanels::show_slots(int players, int slotCount, int reserved)
{
    try {
        // Only slots whose state changed, and whose label still exists, get a new picture.
        const auto states = PlayerSlots::states(players, slotCount, reserved);
        for (std::size_t i = 0; i < states.size(); ++i) {
            if (states[i] == m_slotStates[i] || !m_slots[i])
                continue;
            m_slots[i]->setPixmap(panelicons::playerSlot(states[i]));
        }
        m_slotStates = states;
        // The tooltips depend on the slot states, so they are recomputed with the shown record's
        // players.
        if (m_shown)
            updateSlotHints(m_shown->players);
    } catch (const std::exception &e) {
        reportError(-22, QString::fromLocal8Bit(e.what()));
    }
}

void DetailPanels::updateSlotHints(const std::vector<Tplayerdata> &players)
{
    const auto hints = PlayerSlots::hints(players, m_slotStates);
    // Hints line up with slots by index; deleted labels are skipped.
    for (std::size_t i = 0; i < hints.size(); ++i)
        if (m_slots[i])
            m_slots[i]->setToolTip(hints[i]);
}

void DetailPanels::show_rules(const std::vector<Truledata> &rules)
{
    // Refreshes the look first, so the rules are drawn with the current scheme.
    readLook();
    m_rules->showRules(rules);
}

} // namespace vantix
