// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/ParserPool.h"

#include "parsing/ServerFilter.h"
#include "parsing/TThreadParse.h"
#include "services/DebugLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace vantix {

// The filter starts as kNoFilterName with an empty script, so a worker's first filter check
// compares against this pair even if setFilter() is never called.
ParserPool::ParserPool(RecordSink &sink, ParseContext context) : m_sink(sink), m_context(std::move(context))
{
    m_filter.name = QString::fromLatin1(kNoFilterName);
}

ParserPool::~ParserPool()
{
    // Every worker is told to end and is joined before the members go, so no thread outlives the
    // pool's lock, queues or sink reference.
    stop();
}

void ParserPool::setFilterCompiler(const ServerFilterCompiler *compiler)
{
    std::lock_guard lock(m_lock);
    m_compiler = compiler;
}

void ParserPool::setFilter(const QString &name, const QString &script)
{
    std::lock_guard lock(m_lock);
    m_filter = {name, script};
}

void ParserPool::setMasterListDecoder(MasterListDecoder *parser)
{
    std::lock_guard lock(m_lock);
    m_masters = parser;
}

void ParserPool::setPlayerMatcher(PlayerMatcher *matcher)
{
    std::lock_guard lock(m_lock);
    // Stored atomically because workers read this pointer for each reply without taking m_lock.
    m_matcher.store(matcher, std::memory_order_release);
}

void ParserPool::setIdleTimeout(int milliseconds)
{
    // Clamped to at least 1 ms: 0 or any negative value becomes 1.
    m_idleTimeout.store(std::max(1, milliseconds));
}

int ParserPool::threadCount() const
{
    std::lock_guard lock(m_lock);
    return int(m_threads.size());
}

int ParserPool::pendingCount() const
{
    std::lock_guard lock(m_lock);
    return int(m_pending.size());
}

void ParserPool::setParseOnCaller(bool on)
{
    std::lock_guard lock(m_lock);
    // Turning it off destroys the caller parser; turning it on again while one exists keeps that
    // one.
    if (!on)
        m_callerParser.reset();
    else if (!m_callerParser)
        m_callerParser = std::make_unique<TThreadParse>(*this);
}

void ParserPool::consume(IdentifiedPacket packet)
{
    if (!packet.packet)
        return;
    if (TThreadParse *parser = m_callerParser.get()) {
        std::optional<FilterSource> changed;
        {
            std::lock_guard lock(m_lock);
            if (m_stopping)
                return;
            // Compared first: the copy is what costs, and the filter rarely changes.
            if (!parser->hasFilter(m_filter.name, m_filter.script))
                changed = m_filter;
        }
        // Passing the filter only when it differs lets parseHere() skip replacing its copy; null
        // pointers mean its current filter already matches.
        if (changed)
            parser->parseHere(std::move(packet), &changed->name, &changed->script);
        else
            parser->parseHere(std::move(packet), nullptr, nullptr);
        return;
    }
    // Joins finished workers before m_lock is taken, so the waiting never holds the lock that
    // consume() and the workers use.
    reapEnded();
    std::lock_guard lock(m_lock);
    if (m_stopping)
        return;
    TThreadParse *worker = nullptr;
    // Idle workers are reused first, taken from the front of m_idle; a new thread starts only when
    // none is idle and fewer than kMaxThreads exist.
    if (!m_idle.empty()) {
        worker = m_idle.front();
        m_idle.erase(m_idle.begin());
    } else if (int(m_threads.size()) < kMaxThreads) {
        auto created = std::make_unique<TThreadParse>(*this);
        worker = created.get();
        m_threads.push_back(std::move(created));
        ++m_created;
        worker->start();
    } else {
        // A flood: keep order, but never without bound.
        if (int(m_pending.size()) < kMaxPending)
            m_pending.push_back(std::move(packet));
        else if (debugMode())
            debugLog(LevelAlert, QStringLiteral("Parser pool full, reply from %1:%2 dropped")
                                     .arg(packet.packet->ip.toString())
                                     .arg(packet.packet->port));
        return;
    }
    // Done under m_lock, so the worker gets the filter that is current at hand-over.
    worker->handOver(std::move(packet), m_filter.name, m_filter.script);
}

// Runs with m_lock already held by the worker. It returns the oldest waiting reply with the filter
// current now, or false when nothing waits or the pool is stopping.
bool ParserPool::takePending(IdentifiedPacket *packet, FilterSource *filter)
{
    if (m_pending.empty() || m_stopping)
        return false;
    *packet = std::move(m_pending.front());
    m_pending.pop_front();
    *filter = m_filter;
    return true;
}

// Runs under m_lock. It drops the worker from m_idle and moves its ownership to m_ended, where it
// stays alive until reapEnded() waits on it and frees it.
void ParserPool::workerEnded(TThreadParse *worker)
{
    m_idle.erase(std::remove(m_idle.begin(), m_idle.end(), worker), m_idle.end());
    auto it = std::find_if(m_threads.begin(), m_threads.end(),
                           [worker](const auto &t) { return t.get() == worker; });
    if (it != m_threads.end()) {
        m_ended.push_back(std::move(*it));
        m_threads.erase(it);
    }
}

void ParserPool::reapEnded()
{
    std::vector<std::unique_ptr<TThreadParse>> ended;
    {
        std::lock_guard lock(m_lock);
        ended.swap(m_ended);
    }
    for (auto &thread : ended)
        thread->wait();
}

// Retries until the update lands without a lost concurrent change; the count never goes below 0,
// e.g. 0 with delta -1 stays 0.
void ParserPool::busyChanged(int delta)
{
    int now = m_busy.load();
    while (!m_busy.compare_exchange_weak(now, std::max(0, now + delta))) {
    }
}

void ParserPool::terminateIdle()
{
    std::lock_guard lock(m_lock);
    for (TThreadParse *worker : m_idle)
        worker->requestEnd();
    m_idle.clear();
}

void ParserPool::stop()
{
    {
        std::lock_guard lock(m_lock);
        // From here consume() and takePending() refuse replies, and every reply still waiting is
        // discarded.
        m_stopping = true;
        m_pending.clear();
        for (const auto &worker : m_threads)
            worker->requestEnd();
        m_idle.clear();
    }
    // A worker may be waiting for a sink call queued to this very thread;
    // run those calls while waiting so that it can finish.
    const bool drain = QCoreApplication::instance() != nullptr;
    // Loops until every thread has been joined, including ones that end while this runs.
    for (;;) {
        reapEnded();
        std::unique_lock lock(m_lock);
        if (m_threads.empty() && m_ended.empty())
            break;
        lock.unlock();
        if (drain)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace vantix
