// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/ServerListFeed.h"

namespace vantix {

// Gathers server-list updates from any thread into one mutex-guarded vector and hands them over as
// a batch. Each builder method fills a ServerUpdate of one kind and passes it to post. post
// appends under the lock and calls the wake callback, after the lock is released, only when the
// vector was empty before the append, so the owner is asked once per batch. drain swaps the whole
// vector out, so the next post wakes the owner again. A post made before setWakeUp finds no
// callback and wakes no one, and later posts wake no one until a drain.
void ServerListFeed::setWakeUp(std::function<void()> wake)
{
    QMutexLocker lock(&m_mutex);
    m_wake = std::move(wake);
}

void ServerListFeed::post(ServerUpdate update)
{
    std::function<void()> wake;
    {
        QMutexLocker lock(&m_mutex);
        if (m_pending.empty())
            wake = m_wake;
        m_pending.push_back(std::move(update));
    }
    // The callback runs outside the lock, so it can call drain or post without blocking on
    // m_mutex.
    if (wake)
        wake();
}

void ServerListFeed::listUpdate(ServerPtr record, bool passesFilter, bool fromMassQuery)
{
    ServerUpdate u;
    u.kind = ServerUpdate::Kind::List;
    u.record = std::move(record);
    u.passesFilter = passesFilter;
    u.fromMassQuery = fromMassQuery;
    post(std::move(u));
}

void ServerListFeed::singleUpdate(ServerPtr record, bool passesFilter)
{
    ServerUpdate u;
    u.kind = ServerUpdate::Kind::Single;
    u.record = std::move(record);
    u.passesFilter = passesFilter;
    post(std::move(u));
}

void ServerListFeed::rulesMerge(ServerPtr rulesOnly, bool refilter, bool repaintOnly)
{
    ServerUpdate u;
    u.kind = ServerUpdate::Kind::Rules;
    u.record = std::move(rulesOnly);
    u.refilter = refilter;
    u.repaintOnly = repaintOnly;
    post(std::move(u));
}

void ServerListFeed::playersMerge(std::vector<Tplayerdata> players)
{
    ServerUpdate u;
    u.kind = ServerUpdate::Kind::Players;
    u.players = std::move(players);
    post(std::move(u));
}

void ServerListFeed::addServer(ServerCategory category, ServerPtr record)
{
    ServerUpdate u;
    u.kind = ServerUpdate::Kind::Add;
    u.category = category;
    u.record = std::move(record);
    post(std::move(u));
}

std::vector<ServerUpdate> ServerListFeed::drain()
{
    QMutexLocker lock(&m_mutex);
    std::vector<ServerUpdate> out;
    // Swapping leaves m_pending empty under the same lock, so no update is lost or handed out
    // twice.
    out.swap(m_pending);
    return out;
}

bool ServerListFeed::isEmpty() const
{
    QMutexLocker lock(&m_mutex);
    return m_pending.empty();
}

} // namespace vantix
