// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/IdentifiedPacket.h"
#include "parsing/ParseSupport.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace vantix {

class MasterListDecoder;
class PlayerMatcher;
class RecordSink;
class ServerFilterCompiler;
class TThreadParse;

// The pool of parser threads: each typed reply goes to an idle TThreadParse
// (a new one when none is idle), which parses it, runs the filter and hands
// the result to the RecordSink. An idle thread ends after idleTimeout().
//
// consume() may be called from any thread (the identifier calls it on the
// main thread). The services given to the pool (sink, compiler, master-list
// parser, matcher) must outlive it; stop() or the destructor ends every
// thread. Stopping on the sink's thread is safe with QueuedRecordSink: calls
// the workers wait on are run while the pool waits for them.
class ParserPool final : public PacketConsumer
{
public:
    explicit ParserPool(RecordSink &sink, ParseContext context = {});
    ~ParserPool() override;

    ParserPool(const ParserPool &) = delete;
    ParserPool &operator=(const ParserPool &) = delete;

    // Until a compiler is set only "No-Filter" applies (everything passes).
    void setFilterCompiler(const ServerFilterCompiler *compiler);
    // The active filter; each thread compiles it again when its own copy
    // differs by name. A script that does not compile counts as "No-Filter".
    void setFilter(const QString &name, const QString &script);
    // Decoder of master-list replies; without one they are dropped.
    void setMasterListDecoder(MasterListDecoder *parser);
    // Buddy matching; without one no buddy check runs.
    void setPlayerMatcher(PlayerMatcher *matcher);

    void consume(IdentifiedPacket packet) override;

    // Off (the default): every reply goes to a parser thread. On: consume()
    // parses on the caller's own thread, with the same steps, filter and sink
    // calls; for a caller with nothing else to do (the command-line tool),
    // which then pays no thread hand-off per reply. Set before the first reply.
    void setParseOnCaller(bool on);

    // Threads parsing right now (ARMS slows down from 4 on).
    int busyCount() const { return m_busy.load(); }
    // Threads that exist (busy or idle) and ever created.
    int threadCount() const;
    int createdCount() const { return m_created.load(); }
    // Replies waiting for a thread because the pool is at its size limit.
    int pendingCount() const;

    // Idle threads end after this long without work (5000 ms).
    void setIdleTimeout(int milliseconds);
    int idleTimeout() const { return m_idleTimeout.load(); }

    // Ends the idle threads now (the send queue was cleared).
    void terminateIdle();
    // Ends every thread after its current reply; later replies are dropped.
    void stop();

    // Most threads that run at once; further replies wait in order.
    static constexpr int kMaxThreads = 64;
    // Most replies that wait for a thread; further ones are dropped.
    static constexpr int kMaxPending = 20000;

private:
    friend class TThreadParse;

    struct FilterSource
    {
        QString name;
        QString script;
    };

    // Worker side, all under m_lock unless noted.
    bool takePending(IdentifiedPacket *packet, FilterSource *filter);
    void workerEnded(TThreadParse *worker);
    void reapEnded();
    void busyChanged(int delta);

    RecordSink &m_sink;
    const ParseContext m_context;

    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<TThreadParse>> m_threads; // every existing thread
    std::vector<TThreadParse *> m_idle;
    std::vector<std::unique_ptr<TThreadParse>> m_ended; // finished, to be joined
    std::deque<IdentifiedPacket> m_pending;
    FilterSource m_filter;
    const ServerFilterCompiler *m_compiler = nullptr;
    MasterListDecoder *m_masters = nullptr;
    // Read for every reply without the lock: only the pointer is shared.
    std::atomic<PlayerMatcher *> m_matcher{nullptr};
    bool m_stopping = false;
    // The parser used when parsing on the caller's thread; it never starts a thread.
    std::unique_ptr<TThreadParse> m_callerParser;

    std::atomic<int> m_busy{0};
    std::atomic<int> m_created{0};
    std::atomic<int> m_idleTimeout{5000};
};

} // namespace vantix
