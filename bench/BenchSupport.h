// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmarks measure alike: the process's resident memory, the
// machine's load next to every figure, and the engine set up to pace its
// sends with the pings it reports kept.
#pragma once

#include "engine/IdentifiedPacket.h"
#include "engine/TgameUDP1.h"

#include <QByteArray>
#include <QFile>
#include <vector>

namespace vantix::bench {

// Resident set size of this process in KiB, -1 if unknown.
inline long rssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The 1, 5 and 15 minute load averages as uptime shows them, "?" if unknown.
inline QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().split(' ').mid(0, 3).join(' ')
                                       : QByteArray("?");
}

// An engine on ephemeral ports sending `rate` packets/s, the byte rate out
// of the way and no anti-cheat arms.
inline UdpEngineConfig pacedEngineConfig(int rate)
{
    UdpEngineConfig config;
    config.basePort = 0;
    config.packetRate = rate;
    config.byteRate = 10'000'000;
    config.arms = false;
    return config;
}

// Keeps the ping of every reply the engine hands over.
class PingConsumer : public PacketConsumer
{
public:
    void consume(IdentifiedPacket packet) override { pings.push_back(packet.packet->ping); }
    std::vector<int> pings;
};

} // namespace vantix::bench
