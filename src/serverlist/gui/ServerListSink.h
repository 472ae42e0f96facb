// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parsing/QueuedRecordSink.h"
#include "parsing/RecordSink.h"

#include <functional>

namespace vantix {

class ServerListModel;

// The server list as the parser pool's RecordSink, on the GUI thread: each
// call acts on the model at once. Results for other windows (detail panels,
// join window, master lists) go to hooks; without a hook they are dropped.
class ServerListRecordTarget : public RecordSink
{
public:
    explicit ServerListRecordTarget(ServerListModel &model) : m_model(model) {}

    std::function<void(ServerResultKind, ServerPtr)> onServerResult;
    std::function<void(JoinResultKind, ServerPtr)> onJoinResult;
    // Called during the call: copy what is needed before returning.
    std::function<void(const Tserverlist &, int)> onMasterList;

    void updateServerList(ServerPtr record, PacketSource source, bool passesFilter) override;
    void updateServerListSingle(ServerPtr record, bool passesFilter) override;
    ServerPtr mergeRules(ServerPtr rulesOnly, PacketSource source, const FilterCheck &filter) override;
    void mergePlayers(const QByteArray &ip, int port, std::vector<Tplayerdata> players) override;
    void serverResult(ServerResultKind kind, ServerPtr snapshot) override;
    void joinResult(JoinResultKind kind, ServerPtr record) override;
    void masterListResult(const Tserverlist &list, int kind) override;

private:
    ServerListModel &m_model;
};

// The sink the parser pool is given. Safe from any thread: list replies,
// direct replies and player lists go to the model's inbox and return at once
// (the list applies them a few times a second); rules merges and the results
// for other windows run on the GUI thread while the worker waits, after the
// replies already in the inbox.
class ServerListSink : public RecordSink
{
public:
    ServerListSink(ServerListModel &model, ServerListRecordTarget &target);

    void updateServerList(ServerPtr record, PacketSource source, bool passesFilter) override;
    void updateServerListSingle(ServerPtr record, bool passesFilter) override;
    ServerPtr mergeRules(ServerPtr rulesOnly, PacketSource source, const FilterCheck &filter) override;
    void mergePlayers(const QByteArray &ip, int port, std::vector<Tplayerdata> players) override;
    void serverResult(ServerResultKind kind, ServerPtr snapshot) override;
    void joinResult(JoinResultKind kind, ServerPtr record) override;
    void masterListResult(const Tserverlist &list, int kind) override;

private:
    ServerListModel &m_model;
    QueuedRecordSink m_onGuiThread;
};

} // namespace vantix
