// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/QueuedRecordSink.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace vantix {

QueuedRecordSink::QueuedRecordSink(RecordSink &target, QObject *context)
    : m_target(target), m_state(std::make_shared<ContextState>())
{
    m_state->context = context;
    if (context) {
        // Direct: runs in the thread that deletes the context, before the
        // context's posted events are removed.
        m_destroyed = QObject::connect(context, &QObject::destroyed, [state = m_state] {
            std::lock_guard guard(state->lock);
            state->context = nullptr;
        });
    }
}

QueuedRecordSink::~QueuedRecordSink()
{
    QObject::disconnect(m_destroyed);
}

namespace {

// Wakes the waiting worker once the posted call is gone: run, or dropped
// with its event because the context object went first.
struct Completion
{
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
};

class CompletionNotice
{
public:
    explicit CompletionNotice(std::shared_ptr<Completion> completion) : m_completion(std::move(completion)) {}
    CompletionNotice(const CompletionNotice &) = delete;
    CompletionNotice &operator=(const CompletionNotice &) = delete;
    ~CompletionNotice()
    {
        std::lock_guard guard(m_completion->lock);
        m_completion->finished = true;
        m_completion->done.notify_all();
    }

private:
    std::shared_ptr<Completion> m_completion;
};

} // namespace

template <typename F> void QueuedRecordSink::run(F &&step)
{
    std::unique_lock standing(m_state->lock);
    QObject *const context = m_state->context;
    if (!context)
        return;
    if (context->thread() == QThread::currentThread()) {
        standing.unlock();
        step();
        return;
    }
    // The caller waits until the call is gone, so the step may refer to the
    // caller's locals. The wait uses std primitives so that the hand-over of
    // the records is visible to the thread sanitizer.
    auto completion = std::make_shared<Completion>();
    {
        auto notice = std::make_shared<CompletionNotice>(completion);
        QMetaObject::invokeMethod(
            context, [&step, notice = std::move(notice)] { step(); }, Qt::QueuedConnection);
    }
    standing.unlock();
    std::unique_lock guard(completion->lock);
    completion->done.wait(guard, [&] { return completion->finished; });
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
