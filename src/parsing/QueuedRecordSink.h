// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parsing/RecordSink.h"

#include <QMetaObject>

#include <memory>
#include <mutex>

class QObject;

namespace vantix {

// Runs every call of a RecordSink on the thread of a context object (the
// window's model lives on the GUI thread) while the calling parser thread
// waits. Calls made on that thread itself go straight through.
//
// Shutdown: a worker waiting here needs the context thread's event loop. The
// parser pool drains these calls while it waits for its workers, so stopping
// the pool from the context thread cannot deadlock. Stop the pool before the
// context object goes; calls that still come in after it has gone drop
// their records.
class QueuedRecordSink final : public RecordSink
{
public:
    QueuedRecordSink(RecordSink &target, QObject *context);
    ~QueuedRecordSink() override;
    QueuedRecordSink(const QueuedRecordSink &) = delete;
    QueuedRecordSink &operator=(const QueuedRecordSink &) = delete;

    void updateServerList(ServerPtr record, PacketSource source, bool passesFilter) override;
    void updateServerListSingle(ServerPtr record, bool passesFilter) override;
    ServerPtr mergeRules(ServerPtr rulesOnly, PacketSource source, const FilterCheck &filter) override;
    void mergePlayers(const QByteArray &ip, int port, std::vector<Tplayerdata> players) override;
    void serverResult(ServerResultKind kind, ServerPtr snapshot) override;
    void joinResult(JoinResultKind kind, ServerPtr record) override;
    void masterListResult(const Tserverlist &list, int kind) override;

private:
    template <typename F> void run(F &&step);

    // Whether the context still stands. A call is posted under this lock,
    // and the context's destroyed() takes it before its posted events are
    // removed: a call is then either posted in time (and dropped with those
    // events, which releases its worker) or not posted at all. Checking a
    // guarded pointer first and posting after left a gap in which the
    // context could go, and a call posted into that gap waited forever.
    struct ContextState
    {
        std::mutex lock;
        QObject *context = nullptr;
    };

    RecordSink &m_target;
    std::shared_ptr<ContextState> m_state;
    QMetaObject::Connection m_destroyed;
};

} // namespace vantix
