// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FilterWiring.h"

#include "filters/gui/FilterMenu.h"
#include "filters/gui/ListFilterPass.h"
#include "filters/gui/QuickFilterActions.h"
#include "parsing/ParserPool.h"
#include "serverlist/gui/DetailPanels.h"
#include "serverlist/gui/RuleListPanel.h"
#include "serverlist/gui/ServerListModel.h"
#include "serverlist/gui/ServerListTabs.h"
#include "serverlist/gui/ServerListView.h"
#include "serverlist/gui/TServers.h"
#include "services/StartupLog.h"
#include "ui/TForm1.h"

namespace vantix {

// The join source reads the active filter's text through this lambda at each use, so the join
// window sees the filter selected at that moment, not the one present at construction.
FilterWiring::FilterWiring(Parts parts, QObject *parent)
    : QObject(parent), m_parts(std::move(parts)), m_joinSource([this] { return m_active.text(); })
{
}

// m_menu is a QPointer, so if the window has already destroyed the menu this deletes nothing.
FilterWiring::~FilterWiring()
{
    // The menu belongs to the window; a window that outlives us must not
    // call back into a wiring that is gone.
    delete m_menu;
}

void FilterWiring::attach(TForm1 &window)
{
    // m_window is held as a QPointer, so callbacks that run after the window is destroyed see null
    // and return.
    m_window = &window;
    StartupLog::BuildingFilterMenu.write();
    FilterMenu::Parts parts;
    parts.window = &window;
    parts.dialog = window.dialog();
    parts.settings = m_parts.settings;
    parts.active = &m_active;
    parts.installDir = m_parts.installDir;
    FilterMenu::Hooks hooks;
    hooks.activated = [this](const QString &name, const QString &text) { applyActive(name, text); };
    hooks.wholeListPass = [this] { runWholeListPass(); };
    // Start-up and shutdown both hold the window's pending flag.
    hooks.quiet = [this] { return !m_window || m_window->startupPending(); };
    hooks.message = m_parts.message;
    // The menu is a child of the window, and the hooks call back into this wiring.
    m_menu = new FilterMenu(std::move(parts), std::move(hooks), &window);
    // Each list tab's after-load pass runs the same whole-list pass as F6.
    if (ServerListTabs *tabs = window.listTabs())
        tabs->setFilterPass([this] { runWholeListPass(); });

    auto *quick = new QuickFilterActions(*m_menu, m_menu);
    if (ServerListView *view = window.serverList()) {
        TServers *servers = window.servers();
        // The current server is looked up when a quick action fires, not when it is added; with no
        // server list the lambda yields null.
        quick->addServerActions(view->contextMenu(), [servers]() -> const Tserverdata * {
            return servers ? servers->currentServer() : nullptr;
        });
    }
    // Rule-list quick actions refresh the current server's detail panels once they have acted.
    if (DetailPanels *panels = window.detailPanels())
        quick->addRuleActions(panels->ruleList(), [panels] { panels->refreshCurrent(); });
}

void FilterWiring::restoreLastFilter()
{
    if (m_menu)
        m_menu->restore_last_filter();
}

bool FilterWiring::select(const QString &name)
{
    // False also before attach() has built the menu.
    return m_menu && m_menu->select(name);
}

void FilterWiring::applyActive(const QString &name, const QString &text)
{
    // The pool is fetched on each change because it comes and goes with the engine; without one,
    // only the list's own check is updated.
    if (ParserPool *pool = m_parts.pool ? m_parts.pool() : nullptr)
        pool->setFilter(name, text);
    ServerListModel *model = m_window ? m_window->serverListModel() : nullptr;
    if (!model)
        return;
    model->setFilterName(name);
    QString error;
    // A filter that fails to compile leaves the list with no check at all, not the previous
    // filter's check.
    std::shared_ptr<ServerFilter> check = m_compiler.compile(name, text, &error);
    if (check)
        model->setFilterCheck([check](const Tserverdata &s) { return check->doFilter(s); });
    else
        model->setFilterCheck({});
}

void FilterWiring::runWholeListPass()
{
    ServerListModel *model = m_window ? m_window->serverListModel() : nullptr;
    if (!model)
        return;
    // Queries are busy only when the queue hook is set and reports at least one queued query;
    // without the hook the pass is never treated as busy.
    const bool busy = m_parts.queueLength && m_parts.queueLength() > 0;
    TForm1 *window = m_window;
    // The report is kept for lastPass(), and the pass's progress goes to the window's status
    // display.
    m_lastPass = ListFilterPass::run(*model, m_active.name(), m_active.text(), busy,
                                     [window](const TStatusWindow &report) { window->showProgress(report); });
}

} // namespace vantix
