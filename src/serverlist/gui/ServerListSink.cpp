// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/ServerListSink.h"

#include "serverlist/gui/ServerListModel.h"

namespace vantix {

// ------------------------------------------------------------ GUI thread

void ServerListRecordTarget::updateServerList(ServerPtr record, PacketSource source, bool passesFilter)
{
    // Goes through the same inbox as the other threads' replies, so it keeps its order behind the
    // replies already waiting. The flush then applies all of them at once, carried slices
    // included.
    m_model.feed().listUpdate(std::move(record), passesFilter, source == PacketSource::MassQuery);
    m_model.flushUpdates();
}

void ServerListRecordTarget::updateServerListSingle(ServerPtr record, bool passesFilter)
{
    m_model.feed().singleUpdate(std::move(record), passesFilter);
    m_model.flushUpdates();
}

// Only mass-query merges get the filter and can be re-filed. A direct reply only repaints its row.
// Any other source keeps its category, and is re-sorted only under live sorting.
ServerPtr ServerListRecordTarget::mergeRules(ServerPtr rulesOnly, PacketSource source,
                                             const FilterCheck &filter)
{
    const FilterCheck none;
    return m_model.mergeRulesNow(std::move(rulesOnly), source == PacketSource::MassQuery ? filter : none,
                                 source == PacketSource::Direct);
}

void ServerListRecordTarget::mergePlayers(const QByteArray &ip, int port, std::vector<Tplayerdata> players)
{
    // Players name their server; a list without players changes nothing.
    for (auto &p : players) {
        // applyOne finds the server from the first player's address. An empty list is dropped
        // there.
        p.serverip = ip;
        p.serverport = port;
    }
    m_model.feed().playersMerge(std::move(players));
    m_model.flushUpdates();
}

void ServerListRecordTarget::serverResult(ServerResultKind kind, ServerPtr snapshot)
{
    // Without a callback set, the result is dropped.
    if (onServerResult)
        onServerResult(kind, std::move(snapshot));
}

void ServerListRecordTarget::joinResult(JoinResultKind kind, ServerPtr record)
{
    if (onJoinResult)
        onJoinResult(kind, std::move(record));
}

void ServerListRecordTarget::masterListResult(const Tserverlist &list, int kind)
{
    if (onMasterList)
        onMasterList(list, kind);
}

// ------------------------------------------------------------ any thread

ServerListSink::ServerListSink(ServerListModel &model, ServerListRecordTarget &target)
    : m_model(model), m_onGuiThread(target, &model)
{
}

// Only queued: the model applies it later on the GUI thread, when it drains its inbox.
void ServerListSink::updateServerList(ServerPtr record, PacketSource source, bool passesFilter)
{
    m_model.feed().listUpdate(std::move(record), passesFilter, source == PacketSource::MassQuery);
}

void ServerListSink::updateServerListSingle(ServerPtr record, bool passesFilter)
{
    m_model.feed().singleUpdate(std::move(record), passesFilter);
}

ServerPtr ServerListSink::mergeRules(ServerPtr rulesOnly, PacketSource source, const FilterCheck &filter)
{
    // The merged record has to come back to the caller, so this goes through m_onGuiThread to the
    // record target rather than through the inbox.
    return m_onGuiThread.mergeRules(std::move(rulesOnly), source, filter);
}

void ServerListSink::mergePlayers(const QByteArray &ip, int port, std::vector<Tplayerdata> players)
{
    for (auto &p : players) {
        p.serverip = ip;
        p.serverport = port;
    }
    // Same stamping as the GUI-thread variant, but nothing is flushed here.
    m_model.feed().playersMerge(std::move(players));
}

void ServerListSink::serverResult(ServerResultKind kind, ServerPtr snapshot)
{
    m_onGuiThread.serverResult(kind, std::move(snapshot));
}

void ServerListSink::joinResult(JoinResultKind kind, ServerPtr record)
{
    m_onGuiThread.joinResult(kind, std::move(record));
}

void ServerListSink::masterListResult(const Tserverlist &list, int kind)
{
    m_onGuiThread.masterListResult(list, kind);
}

} // namespace vantix
