// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/IdentifiedPacket.h"
#include "parsing/ParseSupport.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

namespace vantix::test {

// Runs every typed reply the engine hands over through the real parsers and
// keeps, per server (ip:port), what the farm's replies said about it.
class FarmRecords : public PacketConsumer
{
public:
    struct Server
    {
        QByteArray hostname;    // from a full record ("farm ip:port pK")
        int listedPlayers = -1; // players in the full record (Quake family)
        int playerCount = -1;   // players in the record's count field
        int playersReply = -1;  // players in a separate players reply (A2S)
        QByteArray farmAddr;    // the rules reply's "farm_addr"
        int rulesCount = -1;
        int ping = -1;
    };

    void consume(IdentifiedPacket packet) override;

    const Server *find(const QByteArray &ip, int port) const;
    // Master-list replies: every entry ("a.b.c.d:port"), the pages, whether
    // a list's end marker came, and the last entry of the last page (the
    // Steam master's next seed).
    QSet<QByteArray> masterEntries;
    int masterPages = 0;
    bool masterEnd = false;
    QByteArray lastEntry;

    int replies = 0;  // typed replies seen
    int failures = 0; // replies a parser refused
    int untyped = 0;  // replies nothing parses

private:
    ParseContext m_context;
    QHash<QByteArray, Server> m_servers;
};

// K from a host name "farm <ip>:<port> p<K>" naming this server, or -1.
int farmPlayersFromName(const QByteArray &hostname, const QByteArray &ip, int port);

} // namespace vantix::test
