// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serverlist/QueryService.h"
#include "serverlist/gui/ServerListModel.h"

#include <QObject>
#include <functional>

namespace vantix {

class ServerListView;

// Turns the user's refresh, stop and clear commands into queries, and
// remembers the current server and the history of joined servers.
// The current server is kept by address: its record may be replaced by
// any reply, and a stale pointer must never be read.
class TServers : public QObject
{
    Q_OBJECT
public:
    TServers(ServerListModel *model, ServerListView *view, QObject *parent = nullptr);

    // Null until the engine exists; without it commands only log.
    void setQueryService(QueryService *service) { m_query = service; }
    QueryService *queryService() const { return m_query; }
    void setInstallDir(const QString &dir) { m_installDir = dir; }
    // Part of a refresh: the buddy list puts every buddy back as not found.
    void setBuddyReset(std::function<void()> reset) { m_buddyReset = std::move(reset); }

    // Hold-off counter of the main window: while above 0 refreshes queue
    // nothing. The interface timer counts it down.
    int holdoffTicks() const { return m_holdoff; }
    void setHoldoffTicks(int ticks) { m_holdoff = ticks; }
    void tickHoldoff();

    void set_current_server(const QByteArray &ip, int port);
    const Tserverdata *currentServer() const;
    void requery_current_server();
    void set_master_hint(const QByteArray &hint);
    const QByteArray &masterHint() const { return m_masterHint; }

    void refreshlist(bool mass);
    void refreshAll();
    void refreshCategory(ServerCategory category);
    void querySelected();
    void query(const QByteArray &ip, int port, const QByteArray &gametype, bool queued);
    void stop();
    void clearWholeList();
    // Resolves and adds (or finds) one server and queries it; the node, or
    // null when the host did not resolve or only a probe was sent.
    ServerListModel::Node *add_singleserver(const QString &host, int port);
    void lanQuery(bool clearFirst);
    // The current server through the "clipboard_altx" template.
    QString currentServerText() const;

    // History of joined servers ("_previously joined.lst").
    QString historyPath() const;
    bool add_previously_joined(const Tserverdata &server);
    void clear_previously_joined(bool historyTabSelected);

signals:
    void progressMaximumChanged(int maximum);
    void historyChanged();

private:
    void resetBuddyStatus();
    void warnIfLong();

    ServerListModel *m_model;
    ServerListView *m_view;
    QueryService *m_query = nullptr;
    QString m_installDir;
    std::function<void()> m_buddyReset;
    int m_holdoff = 0;
    QByteArray m_currentIp;
    int m_currentPort = 0;
    QByteArray m_masterHint;
};

} // namespace vantix
