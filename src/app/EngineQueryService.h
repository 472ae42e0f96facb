// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serverlist/QueryService.h"

namespace vantix {

class ParserPool;
class TgameUDP1;

// The server list's view of the UDP engine and the parser pool. Both live on
// the GUI thread's side of the program (the engine's sockets are read on the
// GUI thread, the pool's workers hand their records back through the list's
// sink), so every call here is a plain call.
class EngineQueryService final : public QueryService
{
public:
    EngineQueryService(TgameUDP1 &engine, const ParserPool &pool);

    void send_query(const QByteArray &host, int port, bool queued, const QByteArray &gametype) override;
    QByteArray resolveHost(const QString &host) override;

    int queueLength() const override;
    void clearbufferout() override;
    bool isSuspended() const override;
    void resume() override;
    void setMassQuery(bool on) override;
    // The engine composes queries from game codes and ports only; the hint
    // is for master-list processing, which reads it back from here.
    void setMasterHint(const QByteArray &gameCode) override { m_masterHint = gameCode; }
    const QByteArray &masterHint() const { return m_masterHint; }

    void flushPingCache() override;
    int pingCacheCount() const override;
    int busyParsers() const override;
    int parserCount() const override;
    Counters takeCounters() override;

private:
    TgameUDP1 &m_engine;
    const ParserPool &m_pool;
    QByteArray m_masterHint;
    Counters m_last;
};

} // namespace vantix
