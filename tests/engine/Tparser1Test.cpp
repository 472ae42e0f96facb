// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Tparser1.h"
#include "CollectingConsumer.h"
#include "services/DebugLog.h"
#include "support/TestData.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vantix;

namespace {

PacketPtr packetOf(const QByteArray &data, int ping = 20, const char *ip = "10.0.0.1", int port = 27015)
{
    auto p = std::make_unique<Tpacket>();
    p->data = data;
    p->ip = ip;
    p->port = port;
    p->ping = ping;
    return p;
}

int hintsOf(const QSignalSpy &spy, int direction, int cause)
{
    int n = 0;
    for (const auto &args : spy)
        n += args[0].toInt() == direction && args[1].toInt() == cause;
    return n;
}

} // namespace

TEST(Tparser1, ShortDatagramsArePassedOnUntyped)
{
    test::CollectingConsumer consumer;
    Tparser1 parser;
    parser.setConsumer(&consumer);
    parser.identifyPacket(packetOf(QByteArray("\xFF\xFF\xFF", 3)), PacketSource::Direct);
    parser.identifyPacket(packetOf(QByteArray()), PacketSource::Direct);
    const auto seen = consumer.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].type.isEmpty());
    EXPECT_EQ(seen[0].source, PacketSource::Direct);
    EXPECT_EQ(parser.statsPacketCount(), 2);
    EXPECT_EQ(parser.statsByteCount(), 3);
}

TEST(Tparser1, SplitRepliesAreHandedOnWholeWithTheLowestPing)
{
    test::CollectingConsumer consumer;
    Tparser1 parser;
    parser.setConsumer(&consumer);
    parser.setPersistentStats(5'000'000'000, 7);
    const QByteArray p0 = test::readData("reference/goldsrc-cs16-1-rules-split-part0.bin");
    const QByteArray p1 = test::readData("reference/goldsrc-cs16-1-rules-split-part1.bin");
    // The first part first: the order the servers use, and one the old
    // order-dependent rebuild dropped.
    parser.identifyPacket(packetOf(p0, 80), PacketSource::Queued);
    EXPECT_EQ(consumer.count(), 0);
    parser.identifyPacket(packetOf(p1, 30), PacketSource::Queued);
    auto seen = consumer.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, "hl_rules");
    EXPECT_EQ(seen[0].ping, 30);
    EXPECT_EQ(seen[0].data, p0.mid(9) + p1.mid(9));
    EXPECT_EQ(parser.statsPacketCount(), 9);
    EXPECT_EQ(parser.statsByteCount(), 5'000'000'000 + p0.size() + p1.size());

    // And the other way round.
    parser.identifyPacket(packetOf(p1, 30), PacketSource::Direct);
    parser.identifyPacket(packetOf(p0, 80), PacketSource::Direct);
    seen = consumer.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].data, p0.mid(9) + p1.mid(9));
    EXPECT_EQ(seen[1].source, PacketSource::Direct);
}

TEST(Tparser1, GameSpyPartsBecomeOneReply)
{
    test::CollectingConsumer consumer;
    Tparser1 parser;
    parser.setConsumer(&consumer);
    QList<QByteArray> parts;
    for (int i = 1; i <= 3; ++i)
        parts.append(test::readData(QStringLiteral("reference/gamespy-bf1942-1-part%1.bin").arg(i)));
    // The final part in the middle: the old rebuild lost part 2 here.
    parser.identifyPacket(packetOf(parts[0]), PacketSource::Queued);
    parser.identifyPacket(packetOf(parts[2]), PacketSource::Queued);
    parser.identifyPacket(packetOf(parts[1]), PacketSource::Queued);
    const auto seen = consumer.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, "gamespy");
    EXPECT_EQ(seen[0].data, parts[0] + parts[1] + parts[2] + char(0xFF));
    EXPECT_EQ(parser.pendingGameSpySets(), 0);

    // A lone trailer is passed on untyped; a single datagram reply typed.
    parser.identifyPacket(packetOf("\\final\\\\queryid\\12.1"), PacketSource::Queued);
    parser.identifyPacket(packetOf(test::readData("reference/gamespy-ut-3-part1.bin")), PacketSource::Queued);
    const auto more = consumer.seen();
    ASSERT_EQ(more.size(), 3u);
    EXPECT_TRUE(more[1].type.isEmpty());
    EXPECT_EQ(more[2].type, "gamespy");
}

TEST(Tparser1, IncomingEchoLine)
{
    test::CollectingConsumer consumer;
    Tparser1 parser;
    parser.setConsumer(&consumer);
    parser.setShowUdpIn(true);
    QSignalSpy lines(&DebugLog::instance(), &DebugLog::line);
    parser.identifyPacket(packetOf(QByteArray("\xFF\xFF\xFF\xFFstatusResponse\n", 19), 5, "10.9.8.7", 27960),
                          PacketSource::Queued);
    ASSERT_EQ(lines.count(), 1);
    EXPECT_EQ(lines[0][0].toInt(), LevelUdpIn);
    EXPECT_EQ(lines[0][1].toString(), QStringLiteral("UDP in from 10.9.8.7:27960 type [q3] ") +
                                          QString::fromLatin1("\xFF\xFF\xFF\xFFstatusResponse\n"));
}

TEST(Tparser1, ArmsHintsFromPingsAndLoad)
{
    test::FixedLoad load;
    Tparser1 parser;
    parser.setParserLoad(&load);
    QSignalSpy hints(&parser, &Tparser1::rateHint);
    const QByteArray reply("\xFF\xFF\xFF\xFFstatusResponse\n", 19);

    // Eleven slow replies close a ping window: slow down for PING.
    for (int i = 0; i < 11; ++i)
        parser.identifyPacket(packetOf(reply, 300), PacketSource::Queued);
    EXPECT_EQ(hintsOf(hints, -1, 1), 1);
    // A fast one in the next window keeps the rate.
    parser.identifyPacket(packetOf(reply, 20), PacketSource::Queued);
    for (int i = 0; i < 10; ++i)
        parser.identifyPacket(packetOf(reply, 300), PacketSource::Queued);
    EXPECT_EQ(hintsOf(hints, -1, 1), 1);
    // Every 21st reply asks for more speed.
    EXPECT_EQ(hintsOf(hints, 1, 0), 1);

    // Replies on the direct and join sockets give no hints.
    hints.clear();
    for (int i = 0; i < 50; ++i) {
        parser.identifyPacket(packetOf(reply, 300), PacketSource::Direct);
        parser.identifyPacket(packetOf(reply, 300), PacketSource::Join);
    }
    EXPECT_EQ(hints.count(), 0);

    // Four busy parsers: every fifth reply slows down for CPU, and the next
    // speed-up is put off by 50 replies (the counter stood at 1: 1 - 50 + 70 > 20).
    load.busy = 4;
    for (int i = 0; i < 5; ++i)
        parser.identifyPacket(packetOf(reply, 20), PacketSource::MassQuery);
    EXPECT_EQ(hintsOf(hints, -1, 0), 1);
    load.busy = 0;
    hints.clear();
    for (int i = 0; i < 69; ++i)
        parser.identifyPacket(packetOf(reply, 20), PacketSource::Queued);
    EXPECT_EQ(hintsOf(hints, 1, 0), 0);
    parser.identifyPacket(packetOf(reply, 20), PacketSource::Queued);
    EXPECT_EQ(hintsOf(hints, 1, 0), 1);

    // ARMS off: no hints at all.
    parser.setArms(false);
    hints.clear();
    for (int i = 0; i < 100; ++i)
        parser.identifyPacket(packetOf(reply, 300), PacketSource::Queued);
    EXPECT_EQ(hints.count(), 0);
    EXPECT_EQ(parser.parserStatusText(), "0 of 8 parsers busy");
}
