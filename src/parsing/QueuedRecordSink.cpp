// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/QueuedRecordSink.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace vantix {

QueuedRecordSink::QueuedRecordSink(RecordSink &target, QObject *context)
    : m_target(target)
    , m_context(context)
{
}

template <typename F>
void QueuedRecordSink::run(F &&step)
{
    QObject *context = m_context.data();
    if (!context)
        return;
    if (context->thread() == QThread::currentThread()) {
        step();
        return;
    }
    // The caller waits, so the step may refer to the caller's locals.
    QMetaObject::invokeMethod(context, [&step] { step(); }, Qt::BlockingQueuedConnection);
}

void QueuedRecordSink::updateServerList(ServerPtr record, PacketSource source, bool passesFilter)
{
    run([&] { m_target.updateServerList(std::move(record), source, passesFilter); });
}

void QueuedRecordSink::updateServerListSingle(ServerPtr record, bool passesFilter)
{
    run([&] { m_target.updateServerListSingle(std::move(record), passesFilter); });
}

ServerPtr QueuedRecordSink::mergeRules(ServerPtr rulesOnly, PacketSource source, const FilterCheck &filter)
{
    ServerPtr merged;
    run([&] { merged = m_target.mergeRules(std::move(rulesOnly), source, filter); });
    return merged;
}

void QueuedRecordSink::mergePlayers(const QByteArray &ip, int port, std::vector<Tplayerdata> players)
{
    run([&] { m_target.mergePlayers(ip, port, std::move(players)); });
}

void QueuedRecordSink::serverResult(ServerResultKind kind, ServerPtr snapshot)
{
    run([&] { m_target.serverResult(kind, std::move(snapshot)); });
}

void QueuedRecordSink::joinResult(JoinResultKind kind, ServerPtr record)
{
    run([&] { m_target.joinResult(kind, std::move(record)); });
}

void QueuedRecordSink::masterListResult(const Tserverlist &list, int kind)
{
    run([&] { m_target.masterListResult(list, kind); });
}

} // namespace vantix
