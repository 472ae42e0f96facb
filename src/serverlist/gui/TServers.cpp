// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/TServers.h"

#include "files/PreviouslyJoined.h"
#include "serverlist/gui/ServerListView.h"
#include "services/DebugLog.h"

#include <QFile>

namespace vantix {

TServers::TServers(ServerListModel *model, ServerListView *view, QObject *parent)
    : QObject(parent), m_model(model), m_view(view)
{
}

// Called once per interface-timer tick; it stops at 0, so the 2 set by stop() lifts after two
// ticks and the counter never goes below zero.
void TServers::tickHoldoff()
{
    if (m_holdoff > 0)
        --m_holdoff;
}

// Only the address is stored; currentServer() looks the record up in the model again on every
// call.
void TServers::set_current_server(const QByteArray &ip, int port)
{
    m_currentIp = ip;
    m_currentPort = port;
}

const Tserverdata *TServers::currentServer() const
{
    // Returns null when no address is set or no node for it is in the model any more, so every
    // caller must check the result.
    if (m_currentIp.isEmpty())
        return nullptr;
    const auto *node = m_model->find_server_node(m_currentIp, m_currentPort, 0);
    return node ? node->data.server.get() : nullptr;
}

void TServers::requery_current_server()
{
    // A record with an empty ip is skipped; otherwise the query is sent unqueued with the record's
    // own port and gametype.
    if (const Tserverdata *s = currentServer(); s && !s->ip.isEmpty())
        query(s->ip.bytes(), s->port, s->gametype.bytes(), false);
}

void TServers::set_master_hint(const QByteArray &hint)
{
    // Stored here even while no query service is set; a service only receives the hint if it is
    // present during this call.
    m_masterHint = hint;
    if (m_query)
        m_query->setMasterHint(hint);
    if (debugMode())
        debugLog(LevelAlert,
                 QStringLiteral("Master hint set to \"") + QString::fromLatin1(hint) + QLatin1Char('"'));
}

void TServers::query(const QByteArray &ip, int port, const QByteArray &gametype, bool queued)
{
    // Every command in this class funnels through here; without a query service the request is
    // dropped silently. The refreshes pass queued as true, single-server actions as false.
    if (m_query)
        m_query->send_query(ip, port, queued, gametype);
}

void TServers::warnIfLong()
{
    // The node list holds the three categories as well.
    if (m_model->serverCount() + kCategoryCount > 2000)
        debugLog(
            LevelAlert,
            QStringLiteral(
                "Refreshing a serverlist this long may take a while...Smaller lists are far more efficient"));
}

void TServers::resetBuddyStatus()
{
    if (debugMode())
        debugLog(LevelMilestone, QStringLiteral("Resetting Buddy Status"));
    // With no reset callback set, this only logs (in debug mode).
    if (m_buddyReset)
        m_buddyReset();
}

void TServers::refreshlist(bool mass)
{
    if (debugMode())
        debugLog(LevelMilestone, QStringLiteral("Tservers.refreshlist - Building Queues..."));
    // The mode goes to the service before the loop, so every query of this batch is queued in it.
    if (m_query)
        m_query->setMassQuery(mass);
    for (auto *n : m_model->serverNodes()) {
        // While the hold-off is above 0, for example just after stop(), the first node ends the
        // loop and nothing is queued.
        if (m_holdoff != 0)
            break;
        const Tserverdata &s = *n->data.server;
        query(s.ip.bytes(), s.port, s.gametype.bytes(), true);
    }
    resetBuddyStatus();
    // The maximum is the queue length but at least 1, so an empty list or a missing service still
    // gives 1 and a progress bar never gets a zero maximum.
    emit progressMaximumChanged(m_query ? std::max(1, m_query->queueLength()) : 1);
}

void TServers::refreshAll()
{
    if (debugMode())
        debugLog(LevelMilestone, QStringLiteral("Refreshing Serverlist - Building Queues..."));
    // Queues the same way as refreshlist(false), plus the long-list warning and a closing log line
    // written even outside debug mode.
    warnIfLong();
    if (m_query)
        m_query->setMassQuery(false);
    for (auto *n : m_model->serverNodes()) {
        if (m_holdoff != 0)
            break;
        const Tserverdata &s = *n->data.server;
        query(s.ip.bytes(), s.port, s.gametype.bytes(), true);
    }
    resetBuddyStatus();
    emit progressMaximumChanged(m_query ? std::max(1, m_query->queueLength()) : 1);
    if (m_query)
        m_query->setMassQuery(false);
    debugLog(LevelMilestone, QStringLiteral("Refreshing Serverlist - Queue Created, Processing..."));
}

void TServers::refreshCategory(ServerCategory category)
{
    if (debugMode())
        debugLog(LevelMilestone, QStringLiteral("Refreshing Category - Building Queues..."));
    warnIfLong();
    // Only that category's servers; unlike the whole-list refreshes, buddy status is not reset
    // here.
    for (auto *n : m_model->serverNodes(category)) {
        if (m_query)
            m_query->setMassQuery(false);
        if (m_holdoff != 0)
            break;
        const Tserverdata &s = *n->data.server;
        query(s.ip.bytes(), s.port, s.gametype.bytes(), true);
    }
    emit progressMaximumChanged(m_query ? std::max(1, m_query->queueLength()) : 1);
    debugLog(LevelMilestone, QStringLiteral("Refreshing Category - Queue Created, Processing..."));
}

void TServers::querySelected()
{
    // Selected servers are queried unqueued and do not look at the hold-off.
    for (auto *n : m_view->selectedServerNodes()) {
        const Tserverdata &s = *n->data.server;
        query(s.ip.bytes(), s.port, s.gametype.bytes(), false);
    }
}

void TServers::stop()
{
    // Two interface-timer ticks during which refreshes queue nothing; clearing the outgoing buffer
    // drops queries already queued, and a suspended service is resumed afterwards.
    m_holdoff = 2;
    if (m_query) {
        m_query->clearbufferout();
        if (m_query->isSuspended())
            m_query->resume();
    }
    debugLog(LevelAlert, QStringLiteral("Stopping Operations (manual stop)...Blocking for 2 cycles"));
}

void TServers::clearWholeList()
{
    // Pending outgoing queries are dropped before the model is emptied; a suspended service is
    // resumed only at the end.
    if (m_query)
        m_query->clearbufferout();
    debugLog(LevelNormal, QStringLiteral("Flushing Server and Player Data..."));
    m_model->clear_list();
    debugLog(LevelNormal, QStringLiteral("Serverlist Cleared"));
    if (m_query && m_query->isSuspended())
        m_query->resume();
}

ServerListModel::Node *TServers::add_singleserver(const QString &host, int port)
{
    // Without a query service nothing resolves, so the ip is empty and the call logs and returns
    // null.
    const QByteArray ip = m_query ? m_query->resolveHost(host) : QByteArray();
    if (ip.isEmpty()) {
        debugLog(LevelAlert, QStringLiteral("add_singleserver could not send query to ") + host +
                                 QLatin1Char(':') + QString::number(port));
        return nullptr;
    }
    // Port 0: only a probe is sent to the address, nothing is added to the model, and null is
    // returned.
    if (port == 0) {
        query(ip, 0, QByteArray(), false);
        return nullptr;
    }
    // A server already in the list is re-queried with its known gametype and revealed instead of
    // being added a second time.
    if (auto *node = m_model->find_server_node(ip, port, 0)) {
        if (debugMode())
            debugLog(LevelAlert, QStringLiteral("This server already exists in the serverlist!"));
        query(ip, port, node->data.server->gametype.bytes(), false);
        m_view->reveal(node);
        return node;
    }
    // A new server goes into the Filtered category with an empty gametype, and the query sent
    // right after carries an empty gametype too.
    auto record = std::make_unique<Tserverdata>(Tserverdata::masterPlaceholder(ip, port, QByteArray()));
    record->gametype.clear();
    auto *node = m_model->add_server_node(ServerCategory::Filtered, std::move(record));
    m_view->reveal(node);
    query(ip, port, QByteArray(), false);
    return node;
}

void TServers::lanQuery(bool clearFirst)
{
    if (clearFirst)
        clearWholeList();
    // A broadcast query on port 0, sent through the same path as the port-0 probe of
    // add_singleserver.
    query(QByteArrayLiteral("255.255.255.255"), 0, QByteArray(), false);
}

QString TServers::currentServerText() const
{
    const Tserverdata *s = currentServer();
    // Empty string when there is no current server.
    return s ? expandServerTemplate(m_model->options().clipboardTemplate, *s) : QString();
}

QString TServers::historyPath() const
{
    return m_installDir + QStringLiteral("/_previously joined.lst");
}

bool TServers::add_previously_joined(const Tserverdata &s)
{
    // The history file is a native list: written by the list format itself,
    // so names holding its separator cannot break the file.
    const bool ok = PreviouslyJoined::add(historyPath(), s);
    if (!ok)
        debugLog(LevelMilestone, QStringLiteral("Menu handler for send to menu failed"));
    // Emitted whether or not the write succeeded, so listeners reload either way.
    emit historyChanged();
    return ok;
}

void TServers::clear_previously_joined(bool historyTabSelected)
{
    if (QFile::exists(historyPath()))
        QFile::remove(historyPath());
    // When the history tab is shown, the displayed list is the history, so it is emptied as well.
    if (historyTabSelected)
        m_model->clear_list();
    emit historyChanged();
}

} // namespace vantix
