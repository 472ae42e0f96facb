// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppState.h"

#include "engine/TgameUDP1.h"
#include "serverlist/gui/ServerListModel.h"
#include "serverlist/gui/ServerListView.h"
#include "services/Settings.h"
#include "services/StateLog.h"
#include "ui/TForm1.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QToolBar>

namespace vantix {
namespace {

// Object names of the dock panels whose visibility is kept under the raw key "<name>_visible";
// panelOrToolbar accepts either widget type, so a name works in this list or the next.
constexpr const char *kPanels[] = {
    "dockpanel_debugcontrols", "dockpanel_debug", "dockpanel_playersearchinfo", "dockpanel_serverinformation",
    "dockpanel_webinfo",       "dockpanel_rules", "dockpanel_players"};
// Toolbar names, kept under the same "<name>_visible" key scheme as the panels.
constexpr const char *kToolbars[] = {"toolbar_mainpanel", "toolbar_quicktools", "toolbar_setup"};

// Builds a raw per-column key, e.g. columnKey(2, "width") gives "column_2_width".
QString columnKey(int n, const char *what)
{
    return QStringLiteral("column_") + QString::number(n) + QLatin1Char('_') + QLatin1String(what);
}

// Builds a raw per-category key, e.g. categoryKey(0) gives "category0open".
QString categoryKey(int n)
{
    return QStringLiteral("category") + QString::number(n) + QStringLiteral("open");
}

// Searches only the window's direct children, a dock widget first and then a toolbar, by object
// name; returns null when neither exists, and every caller then skips that name.
QWidget *panelOrToolbar(TForm1 &window, const char *name)
{
    if (auto *dock = window.findChild<QDockWidget *>(QLatin1String(name), Qt::FindDirectChildrenOnly))
        return dock;
    return window.findChild<QToolBar *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

} // namespace

// Puts the saved layout back in the order window, panels and toolbars, header sections,
// categories, engine rates, then sort, writing each step's StateLog line before it, all inside one
// SettingsBatch scope on m_settings.
void AppState::restore()
{
    SettingsBatch batch(m_settings);
    // The traffic totals went to the engine when it was created.
    StateLog::writeVerbose(StateLog::LoadingStats);

    StateLog::writeVerbose(StateLog::LoadingWindowPositions);
    // Maximized and minimized are added to the current state flags and no stored geometry is
    // applied; save only stores geometry in the normal state, so what is stored comes from an
    // earlier normal save.
    const QString state = m_settings.string(SettingKey::formposition_state);
    if (state == QLatin1String("wsMaximized")) {
        m_window.setWindowState(m_window.windowState() | Qt::WindowMaximized);
    } else if (state == QLatin1String("wsMinimized")) {
        m_window.setWindowState(m_window.windowState() | Qt::WindowMinimized);
    } else {
        // Starts from the current geometry, so each missing key leaves that edge or size as it is;
        // a stored width or height of 0 or less is ignored, e.g. width 0 keeps the current width.
        QRect g = m_window.geometry();
        if (auto v = m_settings.integerIfSet(SettingKey::formposition_top))
            g.moveTop(*v);
        if (auto v = m_settings.integerIfSet(SettingKey::formposition_left))
            g.moveLeft(*v);
        if (auto v = m_settings.integerIfSet(SettingKey::formposition_width); v && *v > 0)
            g.setWidth(*v);
        if (auto v = m_settings.integerIfSet(SettingKey::formposition_height); v && *v > 0)
            g.setHeight(*v);
        m_window.setGeometry(g);
    }

    StateLog::writeVerbose(StateLog::LoadingToolbarDocks);
    // Visibility changes only when the widget exists and its key was stored; otherwise the default
    // visibility stays.
    for (const char *name : kPanels) {
        QWidget *w = panelOrToolbar(m_window, name);
        const QString key = QLatin1String(name) + QStringLiteral("_visible");
        if (w && m_settings.rawExists(key))
            w->setVisible(m_settings.rawBoolean(key));
    }
    // Toolbars follow the same rule as the panels.
    for (const char *name : kToolbars) {
        QWidget *w = panelOrToolbar(m_window, name);
        const QString key = QLatin1String(name) + QStringLiteral("_visible");
        if (w && m_settings.rawExists(key))
            w->setVisible(m_settings.rawBoolean(key));
    }
    // News is shown only when it is loaded.
    if (QWidget *news = panelOrToolbar(m_window, "dockpanel_webinfo"))
        news->hide();

    StateLog::writeVerbose(StateLog::LoadingColumnHeaders);
    // Columns are handled in logical order; each move uses the column's visual index at that
    // moment, so an earlier move can change where a later column starts.
    QHeaderView *header = m_window.serverList()->header();
    for (int n = 0; n < ServerListColumnCount; ++n) {
        if (m_settings.rawExists(columnKey(n, "width"))) {
            const int width = m_settings.rawInteger(columnKey(n, "width"));
            if (width > 0)
                header->resizeSection(n, width);
        }
        if (m_settings.rawExists(columnKey(n, "visible")))
            header->setSectionHidden(n, !m_settings.rawBoolean(columnKey(n, "visible"), true));
        if (m_settings.rawExists(columnKey(n, "position"))) {
            const int to = m_settings.rawInteger(columnKey(n, "position"));
            // Rejects slots outside the header, e.g. -1 or ServerListColumnCount.
            if (to >= 0 && to < ServerListColumnCount)
                header->moveSection(header->visualIndex(n), to);
        }
    }
    StateLog::writeVerbose(StateLog::LoadingCategoryStates);
    ServerListModel *model = m_window.serverListModel();
    // Every category is set, and one with no stored key is collapsed; the view and the model are
    // both told, so they agree.
    for (int n = 0; n < kCategoryCount; ++n) {
        const bool open = m_settings.rawBoolean(categoryKey(n), false);
        const auto category = ServerCategory(n);
        m_window.serverList()->setExpanded(model->categoryIndex(category), open);
        model->setCategoryExpanded(category, open);
    }

    StateLog::writeVerbose(StateLog::LoadingNetworkSettings);
    // With no engine the network settings are skipped; ARMS is always set, while the packet and
    // byte rates change only when stored and positive.
    if (m_engine) {
        m_engine->setArms(m_settings.boolean(SettingKey::network_arms));
        if (auto rate = m_settings.integerIfSet(SettingKey::network_packetrate); rate && *rate > 0)
            m_engine->setPacketRate(*rate);
        if (auto rate = m_settings.integerIfSet(SettingKey::network_byterate); rate && *rate > 0)
            m_engine->setByteRate(*rate);
    }

    StateLog::writeVerbose(StateLog::LoadingOtherStuff);
    // Sort is restored only for a stored column inside the header; a stored direction of 1 means
    // descending and any other value ascending, applied to the model and to the header indicator
    // alike.
    if (auto column = m_settings.integerIfSet(SettingKey::sort_column);
        column && *column >= 0 && *column < ServerListColumnCount) {
        const auto order =
            m_settings.integer(SettingKey::sort_direction) == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
        model->setSortState(*column, order);
        header->setSortIndicator(*column, order);
    }
    StateLog::StateLoadingFinished.write();
}

void AppState::saveStats()
{
    // Without an engine nothing is written and the stored totals stay; otherwise the counters go
    // out as decimal strings.
    if (!m_engine)
        return;
    m_settings.setString(SettingKey::stats_bytecount, QString::number(m_engine->statsByteCount()));
    m_settings.setString(SettingKey::stats_packetcount, QString::number(m_engine->statsPacketCount()));
}

void AppState::save()
{
    // Writes under the same keys that restore reads, inside one SettingsBatch scope.
    SettingsBatch batch(m_settings);
    StateLog::writeVerbose(StateLog::SavingWindowPositions);
    const Qt::WindowStates ws = m_window.windowState();
    // Maximized is checked first, so a window carrying both flags is saved as maximized; geometry
    // is written only in the normal state.
    if (ws & Qt::WindowMaximized) {
        m_settings.setString(SettingKey::formposition_state, QStringLiteral("wsMaximized"));
    } else if (ws & Qt::WindowMinimized) {
        m_settings.setString(SettingKey::formposition_state, QStringLiteral("wsMinimized"));
    } else {
        m_settings.setString(SettingKey::formposition_state, QStringLiteral("wsNormal"));
        const QRect g = m_window.geometry();
        m_settings.setInteger(SettingKey::formposition_top, g.top());
        m_settings.setInteger(SettingKey::formposition_left, g.left());
        m_settings.setInteger(SettingKey::formposition_width, g.width());
        m_settings.setInteger(SettingKey::formposition_height, g.height());
    }

    StateLog::writeVerbose(StateLog::SavingToolbarDocks);
    // A name not found writes nothing and keeps whatever was stored before.
    for (const char *name : kPanels) {
        if (QWidget *w = panelOrToolbar(m_window, name))
            m_settings.setRawBoolean(QLatin1String(name) + QStringLiteral("_visible"), w->isVisible());
    }
    for (const char *name : kToolbars) {
        if (QWidget *w = panelOrToolbar(m_window, name))
            m_settings.setRawBoolean(QLatin1String(name) + QStringLiteral("_visible"), w->isVisible());
    }

    StateLog::writeVerbose(StateLog::SavingColumnHeaders);
    const QHeaderView *header = m_window.serverList()->header();
    for (int n = 0; n < ServerListColumnCount; ++n) {
        // All three keys are written for every column, so the next restore finds each of them.
        m_settings.setRawInteger(columnKey(n, "position"), header->visualIndex(n));
        m_settings.setRawInteger(columnKey(n, "width"), header->sectionSize(n));
        m_settings.setRawBoolean(columnKey(n, "visible"), !header->isSectionHidden(n));
    }
    StateLog::writeVerbose(StateLog::SavingCategoryStates);
    const ServerListModel *model = m_window.serverListModel();
    // Every category's expanded state is stored, read from the view.
    for (int n = 0; n < kCategoryCount; ++n)
        m_settings.setRawBoolean(categoryKey(n),
                                 m_window.serverList()->isExpanded(model->categoryIndex(ServerCategory(n))));

    StateLog::writeVerbose(StateLog::SavingStats);
    saveStats();
    // The network settings are not written back: only the setup window
    // changes them, and the rate ARMS has reached is not the user's choice.
    StateLog::writeVerbose(StateLog::SavingOtherStuff);
    // With no sort column nothing is written and the earlier sort keys stay; sort_enabled comes
    // from liveSort, and restore does not read it.
    if (model->sortColumn() >= 0) {
        m_settings.setBoolean(SettingKey::sort_enabled, model->options().liveSort);
        m_settings.setInteger(SettingKey::sort_column, model->sortColumn());
        m_settings.setInteger(SettingKey::sort_direction, model->sortOrder() == Qt::DescendingOrder ? 1 : 0);
    }
    StateLog::StateSavingFinished.write();
}

} // namespace vantix
