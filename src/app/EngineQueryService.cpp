// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/EngineQueryService.h"

#include "engine/TgameUDP1.h"
#include "parsing/ParserPool.h"

namespace vantix {

EngineQueryService::EngineQueryService(TgameUDP1 &engine, const ParserPool &pool)
    : m_engine(engine), m_pool(pool)
{
    // The totals are snapshotted at construction, so the first takeCounters() reports only traffic
    // since this service was made, not since the engine started.
    m_last = {std::uint64_t(engine.packetsSent()), std::uint64_t(engine.bytesSent()),
              std::uint64_t(engine.packetsReceived()), std::uint64_t(engine.bytesReceived())};
}

void EngineQueryService::send_query(const QByteArray &host, int port, bool queued, const QByteArray &gametype)
{
    // A game code is a protocol list of one: the engine expands codes that
    // name games by their match key itself.
    m_engine.send_query(host, port, queued, gametype);
}

QByteArray EngineQueryService::resolveHost(const QString &host)
{
    // Surrounding whitespace is dropped and the name turned into Latin-1 bytes before the engine
    // resolves it.
    return m_engine.resolveHost(host.trimmed().toLatin1());
}

int EngineQueryService::queueLength() const
{
    // The queue length is the number of entries in the engine's outgoing buffer.
    return m_engine.bufferoutCount();
}

// Empties the engine's outgoing buffer, so queued queries that have not yet been sent are never
// sent.
void EngineQueryService::clearbufferout()
{
    m_engine.clearbufferout();
}

bool EngineQueryService::isSuspended() const
{
    return m_engine.isSuspended();
}

void EngineQueryService::resume()
{
    m_engine.resumeSending();
}

void EngineQueryService::setMassQuery(bool on)
{
    m_engine.setMassQuery(on);
}

void EngineQueryService::flushPingCache()
{
    m_engine.flushPingCache();
}

int EngineQueryService::pingCacheCount() const
{
    return m_engine.pingCacheCount();
}

// Counts the pool's workers that are busy now; parserCount() gives the total number of workers.
int EngineQueryService::busyParsers() const
{
    return m_pool.busyCount();
}

int EngineQueryService::parserCount() const
{
    return m_pool.threadCount();
}

QueryService::Counters EngineQueryService::takeCounters()
{
    const Counters now{std::uint64_t(m_engine.packetsSent()), std::uint64_t(m_engine.bytesSent()),
                       std::uint64_t(m_engine.packetsReceived()), std::uint64_t(m_engine.bytesReceived())};
    // Each field is the difference from the previous snapshot: 1500 bytes sent in all now and 1000
    // at the last call gives 500.
    const Counters since{now.packetsOut - m_last.packetsOut, now.bytesOut - m_last.bytesOut,
                         now.packetsIn - m_last.packetsIn, now.bytesIn - m_last.bytesIn};
    // Replacing the snapshot means consecutive calls never count the same packet or byte twice.
    m_last = now;
    return since;
}

} // namespace vantix
