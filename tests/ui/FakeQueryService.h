// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serverlist/QueryService.h"

#include <QHostAddress>
#include <QList>

// Records what the list asks of the engine; resolves only literal addresses.
struct FakeQueryService : vantix::QueryService
{
    // One entry per send_query call, kept in call order for tests to inspect.
    struct Sent
    {
        QByteArray host;
        int port;
        bool queued;
        QByteArray game;
    };
    QList<Sent> sent;
    // Counts queued sends only; clearbufferout zeroes it and counts flushes, which is how a test
    // sees that a stop emptied the queue.
    int queue = 0;
    bool suspended = false;
    bool massQuery = false;
    int flushes = 0;
    int pingFlushes = 0;
    QByteArray hint;
    Counters counters;

    void send_query(const QByteArray &host, int port, bool queued, const QByteArray &game) override
    {
        sent.append({host, port, queued, game});
        if (queued)
            ++queue;
    }
    QByteArray resolveHost(const QString &host) override
    {
        QHostAddress a;
        // setAddress only parses a literal address and never looks a name up, so any host name
        // yields an empty result; a literal comes back in QHostAddress's own text form.
        return a.setAddress(host) ? a.toString().toLatin1() : QByteArray();
    }
    int queueLength() const override { return queue; }
    void clearbufferout() override
    {
        queue = 0;
        ++flushes;
    }
    bool isSuspended() const override { return suspended; }
    void resume() override { suspended = false; }
    void setMassQuery(bool on) override { massQuery = on; }
    void setMasterHint(const QByteArray &h) override { hint = h; }
    void flushPingCache() override { ++pingFlushes; }
    // Fixed values keep any status text built from them predictable.
    int pingCacheCount() const override { return 3; }
    int busyParsers() const override { return 1; }
    int parserCount() const override { return 4; }
    // Hands out the counters a test stored and resets them, so a second read returns
    // value-initialised counters.
    Counters takeCounters() override
    {
        Counters c = counters;
        counters = {};
        return c;
    }
};
