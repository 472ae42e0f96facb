// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parsing/RecordSink.h"

#include <QPointer>

class QObject;

namespace vantix {

// Runs every call of a RecordSink on the thread of a context object (the
// window's model lives on the GUI thread) while the calling parser thread
// waits. Calls made on that thread itself go straight through.
//
// Shutdown: a worker waiting here needs the context thread's event loop. The
// parser pool drains these calls while it waits for its workers, so stopping
// the pool from the context thread cannot deadlock. Once the context object
// is gone, calls drop their records.
class QueuedRecordSink final : public RecordSink
{
public:
    QueuedRecordSink(RecordSink &target, QObject *context);

    void updateServerList(ServerPtr record, PacketSource source, bool passesFilter) override;
    void updateServerListSingle(ServerPtr record, bool passesFilter) override;
    ServerPtr mergeRules(ServerPtr rulesOnly, PacketSource source, const FilterCheck &filter) override;
    void mergePlayers(const QByteArray &ip, int port, std::vector<Tplayerdata> players) override;
    void serverResult(ServerResultKind kind, ServerPtr snapshot) override;
    void joinResult(JoinResultKind kind, ServerPtr record) override;
    void masterListResult(const Tserverlist &list, int kind) override;

private:
    template <typename F>
    void run(F &&step);

    RecordSink &m_target;
    QPointer<QObject> m_context;
};

} // namespace vantix
