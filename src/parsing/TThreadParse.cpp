// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/TThreadParse.h"

#include "parsing/MasterListDecoder.h"
#include "parsing/MasterListParser.h"
#include "parsing/ParserPool.h"
#include "parsing/PlayerMatcher.h"
#include "parsing/RecordSink.h"
#include "parsing/ServerFilter.h"
#include "services/DebugLog.h"

#include <chrono>
#include <exception>
#include <functional>

namespace vantix {

namespace {

// Failure codes of the post-update steps.
constexpr int kPostUpdateFailed = -63;
// Reported by passes when a compiled filter throws; that server then counts as filtered out.
constexpr int kFilterFailed = -98;

// A direct players reply waits a little so that the details reply of the
// same query, usually a moment ahead, is in the list first.
constexpr int kDirectPlayersDelayMs = 50;

// Hashes the std::thread::id into a number so that the alert in parseGuarded can name the thread
// in text.
QString threadIdText()
{
    return QString::number(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

} // namespace

TThreadParse::TThreadParse(ParserPool &owner) : m_owner(owner) {}

// The destructor joins through wait, so destroying a started parser blocks until run returns,
// either after requestEnd or after its idle timeout.
TThreadParse::~TThreadParse()
{
    wait();
}

void TThreadParse::start()
{
    m_thread = std::thread([this] { run(); });
}

void TThreadParse::wait()
{
    if (!m_thread.joinable())
        return;
    // A thread cannot join itself: std::thread::join would throw a deadlock error, so the thread
    // is detached instead and returns on its own.
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach(); // cannot join itself; it is on its way out
    else
        m_thread.join();
}

// Fills the slots that run reads under the same lock. notify_one wakes the wait_for in run, whose
// predicate sees m_hasJob.
void TThreadParse::handOver(IdentifiedPacket packet, const QString &filterName, const QString &filterScript)
{
    m_job = std::move(packet);
    m_jobFilterName = filterName;
    m_jobFilterScript = filterScript;
    m_hasJob = true;
    m_wake.notify_one();
}

// run checks this flag in its wait predicate and again after each reply, so a busy thread finishes
// its current reply and takes no pending one.
void TThreadParse::requestEnd()
{
    m_endRequested = true;
    m_wake.notify_one();
}

void TThreadParse::run()
{
    // The pool lock is held except while a reply is parsed, so the slots, the pool's pending queue
    // and its idle list change only under it.
    std::unique_lock lock(m_owner.m_lock);
    for (;;) {
        if (!m_hasJob && !m_endRequested) {
            const auto idle = std::chrono::milliseconds(m_owner.idleTimeout());
            if (!m_wake.wait_for(lock, idle, [this] { return m_hasJob || m_endRequested; }))
                break; // an idle parser lives only so long
        }
        if (!m_hasJob)
            break;
        // The job and the filter texts are taken out of the slots before unlocking, which leaves
        // the slots free while this reply is parsed.
        IdentifiedPacket packet = std::move(m_job);
        const QString filterName = m_jobFilterName;
        const QString filterScript = m_jobFilterScript;
        m_hasJob = false;
        lock.unlock();

        parseGuarded(std::move(packet), filterName, filterScript);

        lock.lock();
        ParserPool::FilterSource filter;
        // After each reply the pool's pending queue is drained before the thread goes idle.
        // takePending fills m_job and the filter directly.
        if (!m_endRequested && m_owner.takePending(&m_job, &filter)) {
            m_jobFilterName = filter.name;
            m_jobFilterScript = filter.script;
            m_hasJob = true;
            continue;
        }
        if (m_endRequested || m_owner.m_stopping)
            break;
        // Only a parser with no job is put on the pool's idle list, and the loop then goes back to
        // its timed wait.
        m_owner.m_idle.push_back(this);
    }
    m_owner.workerEnded(this);
}

// Passing the parser's own m_filterName and m_filterScript lets updateFilter see by address that
// nothing changed.
void TThreadParse::parseHere(IdentifiedPacket packet, const QString *filterName, const QString *filterScript)
{
    if (filterName && filterScript)
        parseGuarded(std::move(packet), *filterName, *filterScript);
    else
        parseGuarded(std::move(packet), m_filterName, m_filterScript);
}

void TThreadParse::parseGuarded(IdentifiedPacket packet, const QString &filterName,
                                const QString &filterScript)
{
    // An exception from compiling the filter or from parsing is logged as an alert and the reply
    // is dropped. run then carries on with the next job.
    try {
        updateFilter(filterName, filterScript);
        parsePacket(std::move(packet));
    } catch (...) {
        debugLine(LevelAlert, QStringLiteral("Thread ") + threadIdText() +
                                  QStringLiteral(" was forced to terminate due to fatal exception"));
    }
}

void TThreadParse::updateFilter(const QString &name, const QString &script)
{
    // Handed its own filter back (the usual case on the caller's thread).
    if (&name == &m_filterName && &script == &m_filterScript)
        return;
    // Equal texts coming from another source also keep the compiled filter, so a run of jobs with
    // one filter compiles it once.
    if (name == m_filterName && script == m_filterScript)
        return;
    m_filterName = name;
    m_filterScript = script;
    m_filter.reset();
    const ServerFilterCompiler *compiler = nullptr;
    {
        std::lock_guard lock(m_owner.m_lock);
        compiler = m_owner.m_compiler;
    }
    // The no-filter name, or a pool without a compiler, leaves m_filter null, so passes lets every
    // server through. The new texts are already stored, so those same texts are not tried again.
    if (name == QLatin1StringView(kNoFilterName) || !compiler)
        return;
    QString error;
    m_filter = compiler->compile(name, script, &error);
    if (!m_filter)
        debugLine(LevelAlert,
                  QStringLiteral("Filter %1 does not compile, using No-Filter: %2").arg(name, error));
}

bool TThreadParse::passes(const Tserverdata &server)
{
    if (!m_filter)
        return true;
    try {
        return m_filter->doFilter(server);
    } catch (...) {
        reportError(kFilterFailed, QStringLiteral("filter %1 failed on %2:%3")
                                       .arg(m_filterName, server.ip.toString())
                                       .arg(server.port));
        // A filter that throws hides the server rather than showing it unfiltered.
        return false;
    }
}

void TThreadParse::parsePacket(IdentifiedPacket job)
{
    if (!job.packet)
        return;
    // BusyGuard lowers the count again on every return or exception below, which keeps the pool's
    // busy count balanced.
    m_owner.busyChanged(+1);
    struct BusyGuard
    {
        ParserPool &pool;
        ~BusyGuard() { pool.busyChanged(-1); }
    } busy{m_owner};

    const Tpacket &packet = *job.packet;
    const ParserRow *row = ParserRegistry::find(job.type);
    if (!row)
        return; // untyped or unknown: nothing parses it

    // Master lists are not server records. They go to the pool's decoder if it has one, otherwise
    // to MasterListParser, and never reach postUpdate.
    if (row->shape == ReplyShape::MasterList) {
        MasterListDecoder *masters = nullptr;
        {
            std::lock_guard lock(m_owner.m_lock);
            masters = m_owner.m_masters;
        }
        bool ok = false;
        QString why;
        try {
            if (masters) {
                ok = masters->parseMasterList(job.type, packet, m_owner.m_sink);
            } else {
                const MasterListParse parsed = MasterListParser::parse(job.type, packet);
                if (parsed.list)
                    m_owner.m_sink.masterListResult(*parsed.list, int(parsed.list->kind));
                // Without a decoder, the parse counts as ok only when errorCode is 0, even if a
                // list was already passed to the sink.
                ok = parsed.errorCode == 0;
            }
        } catch (const std::exception &e) {
            why = QString::fromLocal8Bit(e.what());
        }
        if (!ok && row->failureCode != 0)
            report(row->failureCode, packet, why.isEmpty() ? QStringLiteral("malformed master list") : why);
        return;
    }

    ParseResult result = ParserRegistry::parse(*row, packet, m_owner.m_context);
    if (result.verdict == ParseVerdict::Failed) {
        if (row->failureCode != 0)
            report(row->failureCode, packet, result.error);
        return;
    }
    if (result.verdict != ParseVerdict::Parsed)
        return;
    try {
        postUpdate(*row, job.source, std::move(result.record));
    } catch (const std::exception &e) {
        report(kPostUpdateFailed, packet, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        report(kPostUpdateFailed, packet, QStringLiteral("post-update failed"));
    }
}

void TThreadParse::checkBuddies(std::vector<Tplayerdata> &players)
{
    if (PlayerMatcher *matcher = m_owner.m_matcher.load(std::memory_order_acquire))
        matcher->checkPlayers(players);
}

void TThreadParse::postUpdate(const ParserRow &row, PacketSource source, ServerPtr record)
{
    RecordSink &sink = m_owner.m_sink;

    // A server record with zero players is shown to the matcher before routing, whatever its
    // source.
    if (row.shape == ReplyShape::Server && record->actplayers == 0) {
        if (PlayerMatcher *matcher = m_owner.m_matcher.load(std::memory_order_acquire))
            matcher->emptyServer(*record);
    }

    switch (row.shape) {
    case ReplyShape::RulesOnly:
        // Join results go out whole. Direct replies are merged, and the result is reported only if
        // mergeRules returns a record. Mass-query merges use this thread's filter, and queued
        // merges use none.
        switch (source) {
        case PacketSource::Join:
            sink.joinResult(JoinResultKind::Rules, std::move(record));
            break;
        case PacketSource::Direct:
            if (ServerPtr merged = sink.mergeRules(std::move(record), source, {}))
                sink.serverResult(ServerResultKind::Rules, std::move(merged));
            break;
        case PacketSource::MassQuery:
            sink.mergeRules(std::move(record), source, [this](const Tserverdata &s) { return passes(s); });
            break;
        case PacketSource::Queued:
            sink.mergeRules(std::move(record), source, {});
            break;
        }
        return;

    case ReplyShape::PlayersOnly: {
        if (source == PacketSource::Join) {
            sink.joinResult(JoinResultKind::Players, std::move(record));
            return;
        }
        if (source == PacketSource::Direct)
            std::this_thread::sleep_for(std::chrono::milliseconds(kDirectPlayersDelayMs));
        // checkPlayers gets the vector before merging, so whatever it changes is what the sink
        // stores.
        checkBuddies(record->players);
        const QByteArray ip = record->ip.bytes();
        const int port = record->port;
        // A direct reply copies the players into the list and keeps them in the record sent as
        // result. Other sources move them out of the record.
        if (source == PacketSource::Direct) {
            sink.mergePlayers(ip, port, record->players);
            sink.serverResult(ServerResultKind::Players, std::move(record));
        } else {
            sink.mergePlayers(ip, port, std::move(record->players));
        }
        return;
    }

    case ReplyShape::Server:
        switch (source) {
        case PacketSource::Join:
            sink.joinResult(JoinResultKind::Details, std::move(record));
            return;
        case PacketSource::Direct: {
            if (row.buddyCheckDirect)
                checkBuddies(record->players);
            // The verdict is taken before the record is moved. The copy goes out as the result,
            // while the original goes into the list.
            const bool pass = passes(*record);
            auto snapshot = std::make_unique<Tserverdata>(*record);
            sink.updateServerListSingle(std::move(record), pass);
            sink.serverResult(row.directKind, std::move(snapshot));
            return;
        }
        case PacketSource::MassQuery:
        case PacketSource::Queued: {
            if (row.buddyCheckListed)
                checkBuddies(record->players);
            const bool pass = passes(*record);
            sink.updateServerList(std::move(record), source, pass);
            return;
        }
        }
        return;

    case ReplyShape::MasterList:
        return;
    }
}

void TThreadParse::debugLine(int level, const QString &text) const
{
    debugLog(level, text);
}

// Prefixes the reason with the replying ip and port before it goes to reportError with the code.
void TThreadParse::report(int code, const Tpacket &packet, const QString &why) const
{
    reportError(code,
                QStringLiteral("reply from %1:%2: %3").arg(packet.ip.toString()).arg(packet.port).arg(why));
}

} // namespace vantix
