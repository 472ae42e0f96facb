// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/IdentifiedPacket.h"
#include "engine/ParserPoolLoad.h"

#include <QMutex>
#include <vector>

namespace vantix::test {

// Keeps every typed reply; safe when the engine runs on another thread.
class CollectingConsumer : public PacketConsumer
{
public:
    void consume(IdentifiedPacket packet) override
    {
        QMutexLocker lock(&m_mutex);
        m_packets.push_back(std::move(packet));
    }
    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return int(m_packets.size());
    }
    // Copies of what arrived: data, type, source, ping, ip, port.
    struct Seen
    {
        QByteArray data;
        QByteArray type;
        PacketSource source;
        int ping;
        QByteArray ip;
        int port;
    };
    std::vector<Seen> seen() const
    {
        QMutexLocker lock(&m_mutex);
        std::vector<Seen> out;
        for (const auto &p : m_packets)
            out.push_back(
                {p.packet->data, p.type, p.source, p.packet->ping, p.packet->ip.bytes(), p.packet->port});
        return out;
    }

private:
    mutable QMutex m_mutex;
    std::vector<IdentifiedPacket> m_packets;
};

class FixedLoad : public ParserPoolLoad
{
public:
    int busyParsers() const override { return busy; }
    int existingParsers() const override { return existing; }
    int busy = 0;
    int existing = 8;
};

} // namespace vantix::test
