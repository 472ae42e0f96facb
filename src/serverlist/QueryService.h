// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace vantix {

// What the server list and the main window need from the UDP engine:
// sending queries, controlling the send queue, and its figures for the
// status bar. The engine implements it; the list never sees a socket.
class QueryService
{
public:
    struct Counters
    {
        std::uint64_t packetsOut = 0;
        std::uint64_t bytesOut = 0;
        std::uint64_t packetsIn = 0;
        std::uint64_t bytesIn = 0;
    };

    virtual ~QueryService() = default;

    // A query to host:port for a game code (empty: unknown game). Queued
    // queries go through the rate-limited send queue, direct ones leave now.
    // Port 0 means "no port": the engine probes the game's usual ports.
    virtual void send_query(const QByteArray &host, int port, bool queued, const QByteArray &gametype) = 0;
    // The address a host name resolves to (dotted quad), empty on failure.
    virtual QByteArray resolveHost(const QString &host) = 0;

    // Send queue (bufferout)
    virtual int queueLength() const = 0;
    virtual void clearbufferout() = 0;
    virtual bool isSuspended() const = 0;
    virtual void resume() = 0;
    virtual void setMassQuery(bool on) = 0;
    virtual void setMasterHint(const QByteArray &gameCode) = 0;

    // Status figures
    virtual void flushPingCache() = 0;
    virtual int pingCacheCount() const = 0;
    virtual int busyParsers() const = 0;
    virtual int parserCount() const = 0;
    // Datagrams and bytes since the last call; the counters restart at 0.
    virtual Counters takeCounters() = 0;
};

} // namespace vantix
