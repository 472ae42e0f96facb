// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TgameUDP1.h"
#include "CollectingConsumer.h"
#include "FakeCatalog.h"
#include "FakeServer.h"
#include "services/DebugLog.h"
#include "support/TestData.h"

#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace vantix;
using test::FakeServer;

namespace {

// The four 0xFF bytes that start the connectionless requests and replies in these tests.
const QByteArray kFF4("\xFF\xFF\xFF\xFF", 4);

UdpEngineConfig loopbackConfig()
{
    UdpEngineConfig c;
    // With a base port of 0 each of the four sockets gets its own free port, so tests can run side
    // by side.
    c.basePort = 0; // free ports picked by the system
    c.adapter = -1;
    c.packetRate = 1000;
    c.byteRate = 1'000'000;
    c.installDir = QStringLiteral("/nonexistent");
    return c;
}

// Members are built in declaration order, so the catalog and consumer exist before the engine that
// gets the catalog's address, and they are destroyed after it.
struct Engine
{
    Engine() : engine(loopbackConfig(), &catalog)
    {
        engine.setConsumer(&consumer);
        started = engine.start();
    }
    test::FakeCatalog catalog;
    test::CollectingConsumer consumer;
    TgameUDP1 engine;
    bool started = false;
};

bool waitForPackets(const test::CollectingConsumer &c, int n)
{
    // Runs the event loop for up to 3000 ms until the consumer has seen at least n packets.
    return QTest::qWaitFor([&] { return c.count() >= n; }, 3000);
}

} // namespace

TEST(TgameUDP1, StartLogsItsSocketsAndBindsFourPorts)
{
    // The spy is created before the engine so that the start-up lines are caught; argument 1 of
    // each signal is the line text.
    QSignalSpy lines(&DebugLog::instance(), &DebugLog::line);
    Engine e;
    ASSERT_TRUE(e.started);
    QStringList texts;
    for (const auto &args : lines)
        texts.append(args[1].toString());
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first(), "VUDP initialising");
    EXPECT_EQ(texts.last(), "VUDP Sender and Parser Threads started");
    EXPECT_TRUE(texts.contains(QStringLiteral("VUDP Socket 1 configured : %1 (main query interface port)")
                                   .arg(e.engine.localPort(TgameUDP1::MainSocket))));
    EXPECT_TRUE(texts.contains(QStringLiteral("VUDP Socket 4 configured : %1 (RCON system port)")
                                   .arg(e.engine.localPort(TgameUDP1::RconSocket))));
    // Either loopback is named, or exactly one line names interface 0 with whatever address the
    // machine lists first.
    EXPECT_TRUE(texts.contains(QStringLiteral("VUDP is binding itself to interface 0 with IP : 127.0.0.1")) ||
                texts.filter("VUDP is binding itself to interface 0").size() == 1);
    QSet<int> ports;
    // Every socket must have a nonzero port and no two may share one.
    for (int s = 0; s < 4; ++s)
        ports.insert(e.engine.localPort(TgameUDP1::Socket(s)));
    EXPECT_EQ(ports.size(), 4);
    EXPECT_FALSE(ports.contains(0));
}

TEST(TgameUDP1, AReplyNobodyAskedForHasUnknownPing)
{
    Engine e;
    FakeServer server;
    const QByteArray reply = test::readData("captures/oa-getstatus.bin");
    // The engine never queried this server, so it has no send time to measure from: the ping is
    // kUnknownPing, and the main socket tags the packet as Queued.
    server.sendTo(e.engine.localPort(TgameUDP1::MainSocket), reply);
    ASSERT_TRUE(waitForPackets(e.consumer, 1));
    const auto seen = e.consumer.seen();
    EXPECT_EQ(seen[0].ping, kUnknownPing);
    EXPECT_EQ(seen[0].type, "q3");
    EXPECT_EQ(seen[0].source, PacketSource::Queued);
    EXPECT_EQ(seen[0].ip, "127.0.0.1");
    EXPECT_EQ(seen[0].port, server.port());
    EXPECT_EQ(seen[0].data, reply);
    EXPECT_EQ(e.engine.packetsReceived(), 1);
    EXPECT_EQ(e.engine.bytesReceived(), reply.size());
}

TEST(TgameUDP1, EmptyAndHugeDatagramsArriveWhole)
{
    Engine e;
    FakeServer server;
    QByteArray huge(65000, 'x');
    huge.replace(0, 5, "\xFF\xFF\xFF\xFFI");
    // An empty datagram on the join socket still reaches the consumer, with empty data and no
    // type.
    server.sendTo(e.engine.localPort(TgameUDP1::JoinSocket), QByteArray());
    server.sendTo(e.engine.localPort(TgameUDP1::JoinSocket), huge);
    ASSERT_TRUE(waitForPackets(e.consumer, 2));
    const auto seen = e.consumer.seen();
    EXPECT_TRUE(seen[0].data.isEmpty());
    EXPECT_TRUE(seen[0].type.isEmpty());
    EXPECT_EQ(seen[0].source, PacketSource::Join);
    // Nothing is cut at 8 KiB: the parser decides what it can use.
    EXPECT_EQ(seen[1].data, huge);
    EXPECT_EQ(seen[1].type, "sq_details");
}

TEST(TgameUDP1, AnsweredQueryGetsItsPingAndSourceTag)
{
    Engine e;
    const QByteArray reply = test::readData("captures/oa-getstatus.bin");
    FakeServer server([&](const QByteArray &) { return QList<QByteArray>{reply}; });
    // A query with false goes out on the direct socket; the reply gets a measured ping, and
    // pingCacheCount is 0 again afterwards.
    e.engine.send_query("127.0.0.1", server.port(), false, "Q3");
    ASSERT_TRUE(waitForPackets(e.consumer, 1));
    const auto seen = e.consumer.seen();
    EXPECT_EQ(server.received, QList<QByteArray>{kFF4 + "getstatus"});
    EXPECT_EQ(server.senderPorts[0], e.engine.localPort(TgameUDP1::DirectSocket));
    EXPECT_LT(seen[0].ping, kUnknownPing);
    EXPECT_GE(seen[0].ping, 0);
    EXPECT_EQ(seen[0].source, PacketSource::Direct);
    EXPECT_EQ(e.engine.pingCacheCount(), 0);
    EXPECT_EQ(e.engine.packetsSent(), 1);
}

TEST(TgameUDP1, HalfLifeQueriesTakeTheMiddleAndTheEndOfTheQueue)
{
    Engine e;
    // With sending suspended the queue can be read back; the four fillers q0 to q3 go at its end.
    e.engine.suspendSending();
    for (int i = 0; i < 4; ++i) {
        auto p = std::make_unique<Tpacket>();
        p->data = "q" + QByteArray::number(i);
        p->ip = "127.0.0.1";
        p->port = 9;
        e.engine.queueAtEnd(std::move(p));
    }
    // The first two Half-Life requests go into the middle of the four-entry queue, after q1, and
    // players and rules go at its end, as the expected list shows.
    e.engine.send_query("127.0.0.1", 27015, true, {});
    EXPECT_EQ(e.engine.bufferoutData(),
              (QList<QByteArray>{"q0", "q1", kFF4 + "TSource Engine Query", kFF4 + "details", "q2", "q3",
                                 kFF4 + "players", kFF4 + "rules"}));
}

TEST(TgameUDP1, SuspendKeepsTheQueueAndResumeSendsItInOrder)
{
    Engine e;
    FakeServer server;
    e.engine.suspendSending();
    // The three game types, trailing comma included, make three queries; none of them leaves while
    // sending is suspended.
    e.engine.send_query("127.0.0.1", server.port(), true, "Q3,Q2,UT,");
    QTest::qWait(100);
    EXPECT_TRUE(server.received.isEmpty());
    EXPECT_EQ(e.engine.bufferoutCount(), 3);
    // The spy starts after suspending, so its first line must be the resume message.
    QSignalSpy lines(&DebugLog::instance(), &DebugLog::line);
    e.engine.resumeSending();
    ASSERT_TRUE(server.waitForCount(3));
    // Each new query took the middle of the queue: [Q3], [Q2 Q3], [Q2 UT Q3].
    EXPECT_EQ(server.received,
              (QList<QByteArray>{kFF4 + "status", "\\basic\\\\info\\\\players\\", kFF4 + "getstatus"}));
    for (int port : server.senderPorts)
        EXPECT_EQ(port, e.engine.localPort(TgameUDP1::MainSocket));
    EXPECT_EQ(e.engine.bufferoutCount(), 0);
    ASSERT_GE(lines.count(), 1);
    EXPECT_EQ(lines[0][1].toString(), "VUDP sending has been resumed");
}

TEST(TgameUDP1, ClearingTheQueueDropsItAndEndsIdleParsers)
{
    Engine e;
    e.engine.suspendSending();
    e.engine.send_query("127.0.0.1", 27015, true, "HL");
    // Clearing a non-empty queue emits the termination request once; clearing it again when it is
    // empty emits nothing more.
    QSignalSpy ended(&e.engine.identifier(), &Tparser1::idleParsersTerminationRequested);
    e.engine.clearbufferout();
    EXPECT_EQ(e.engine.bufferoutCount(), 0);
    EXPECT_EQ(ended.count(), 1);
    e.engine.clearbufferout(); // nothing to clear
    EXPECT_EQ(ended.count(), 1);
}

TEST(TgameUDP1, PlayerRequestWithoutChallengeLeavesAsW)
{
    Engine e;
    FakeServer server;
    // Without a stored challenge, a "U" request passed to send leaves as "W", while the rcon path
    // sends "U" unchanged.
    e.engine.send("127.0.0.1", server.port(), kFF4 + "U");
    e.engine.joinquery("127.0.0.1", server.port(), kFF4 + "V");
    e.engine.sendRcon("127.0.0.1", server.port(), kFF4 + "U");
    ASSERT_TRUE(server.waitForCount(3));
    EXPECT_EQ(server.received, (QList<QByteArray>{kFF4 + "W", kFF4 + "W", kFF4 + "U"}));
}

TEST(TgameUDP1, ChallengeOnTheDirectSocketBringsChallengedRequests)
{
    Engine e;
    const QByteArray challenge("\x4B\xA1\xD5\x22", 4);
    ASSERT_EQ(test::readData("reference/source-challenge-wiki.bin"), kFF4 + 'A' + challenge);
    const QByteArray info = test::readData("reference/source-info-wiki-css.bin");
    // A server from before 2020: info without challenge, "W" answered.
    FakeServer server([&](const QByteArray &request) -> QList<QByteArray> {
        if (request == kFF4 + "TSource Engine Query")
            return {info};
        if (request == kFF4 + "W")
            return {kFF4 + 'A' + challenge};
        return {};
    });
    QSignalSpy lines(&DebugLog::instance(), &DebugLog::line);
    e.engine.setShowUdpIn(true);
    e.engine.send_query("127.0.0.1", server.port(), false, "SQ");
    // Five requests come: info, "W", and "U" with four 0xFF bytes, then "U" and "V" carrying the
    // challenge the server returned for "W".
    ASSERT_TRUE(server.waitForCount(5));
    EXPECT_EQ(server.received.mid(0, 3),
              (QList<QByteArray>{kFF4 + "TSource Engine Query", kFF4 + "W", kFF4 + "U\xFF\xFF\xFF\xFF"}));
    EXPECT_EQ(server.received.mid(3, 2), (QList<QByteArray>{kFF4 + 'U' + challenge, kFF4 + 'V' + challenge}));
    for (int port : server.senderPorts)
        EXPECT_EQ(port, e.engine.localPort(TgameUDP1::DirectSocket));
    // The challenge reply itself is never typed or parsed.
    ASSERT_TRUE(waitForPackets(e.consumer, 1));
    EXPECT_EQ(e.consumer.seen()[0].type, "sq_details");
    // One challenge is stored, and with incoming echo on, the challenge reply is logged under the
    // SQ_CHALLENGEREPLY type without reaching the consumer.
    EXPECT_EQ(e.engine.challengeCount(), 1);
    bool echoed = false;
    for (const auto &args : lines)
        echoed |= args[1].toString().startsWith(
            QStringLiteral("UDP in from 127.0.0.1:%1 type [SQ_CHALLENGEREPLY] ").arg(server.port()));
    EXPECT_TRUE(echoed);
    // Later requests carry the stored challenge.
    e.engine.send("127.0.0.1", server.port(), kFF4 + "V");
    ASSERT_TRUE(server.waitForCount(6));
    EXPECT_EQ(server.received.last(), kFF4 + 'V' + challenge);
}

TEST(TgameUDP1, CurrentSourceServersGetTheirInfoQueryAgainWithTheChallenge)
{
    Engine e;
    const QByteArray challenge("\x55\x6F\xCB\x6D", 4);
    const QByteArray info = test::readData("reference/source-info-csgo.bin");
    const QByteArray players = test::readData("reference/source-players-wiki.bin");
    // A server since 2020: info only with the challenge, "W" ignored.
    FakeServer server([&](const QByteArray &request) -> QList<QByteArray> {
        const QByteArray query = kFF4 + "TSource Engine Query";
        if (request == query || request == kFF4 + "U\xFF\xFF\xFF\xFF")
            return {kFF4 + 'A' + challenge};
        if (request == query + '\0' + challenge)
            return {info};
        if (request == kFF4 + 'U' + challenge)
            return {players};
        return {};
    });
    // The engine must resend the info query with a NUL and the challenge to get info, and must
    // send "U" with the challenge to get players.
    e.engine.send_query("127.0.0.1", server.port(), true, "SQ");
    ASSERT_TRUE(waitForPackets(e.consumer, 2));
    QSet<QByteArray> types;
    for (const auto &s : e.consumer.seen())
        types.insert(s.type);
    EXPECT_TRUE(types.contains("sq_details"));
    EXPECT_TRUE(types.contains("hl_players"));
}

TEST(TgameUDP1, ChallengeOnTheMainSocketQueuesTheChallengedRequests)
{
    Engine e;
    const QByteArray challenge("\x04\xFC\xE2\x0E", 4);
    FakeServer server;
    // The engine first sends to this server so that the challenge below counts as from a peer it
    // asked; suspending keeps the follow-up requests in the queue.
    e.engine.send("127.0.0.1", server.port(), kFF4 + 'W'); // the engine asked this server
    ASSERT_TRUE(server.waitForCount(1));
    e.engine.suspendSending();
    server.sendTo(e.engine.localPort(TgameUDP1::MainSocket),
                  test::readData("reference/source-challenge-xpaw.bin"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.engine.bufferoutCount() == 2; }, 3000));
    // Queued plain; the challenge goes on when they leave.
    EXPECT_EQ(e.engine.bufferoutData(), (QList<QByteArray>{kFF4 + "U", kFF4 + "V"}));
    e.engine.resumeSending();
    ASSERT_TRUE(server.waitForCount(3));
    EXPECT_EQ(server.received.mid(1), (QList<QByteArray>{kFF4 + 'U' + challenge, kFF4 + 'V' + challenge}));
    // The challenge alone never reaches the consumer.
    EXPECT_EQ(e.consumer.count(), 0);
}

TEST(TgameUDP1, AChallengeFromAPeerNeverAskedIsNotFollowed)
{
    Engine e;
    FakeServer stranger;
    e.engine.suspendSending();
    stranger.sendTo(e.engine.localPort(TgameUDP1::MainSocket),
                    test::readData("reference/source-challenge-xpaw.bin"));
    // A reply behind it on the same path shows the challenge was read.
    stranger.sendTo(e.engine.localPort(TgameUDP1::MainSocket), test::readData("captures/oa-getinfo.bin"));
    ASSERT_TRUE(waitForPackets(e.consumer, 1));
    EXPECT_EQ(e.consumer.seen()[0].type, "q3_infostring");
    // The challenge from a peer never sent to queues nothing, stores nothing, and gets no reply.
    EXPECT_EQ(e.engine.bufferoutCount(), 0);
    EXPECT_EQ(e.engine.challengeCount(), 0);
    EXPECT_TRUE(stranger.received.isEmpty());
}

TEST(RecentPeers, RemembersPeersAndBroadcastPortsForABoundedTime)
{
    RecentPeers peers;
    // note takes address, port and time in milliseconds; a kBroadcast entry matches any address
    // answering on that port.
    peers.note(0x7f000001, 27015, 0);
    peers.note(RecentPeers::kBroadcast, 27016, 0);
    EXPECT_TRUE(peers.contains(0x7f000001, 27015));
    EXPECT_FALSE(peers.contains(0x7f000001, 27017));
    EXPECT_TRUE(peers.contains(0x0a000005, 27016)); // any LAN server answering the broadcast
    // One generation later still known, two generations later forgotten.
    peers.note(0x7f000002, 1, RecentPeers::kGenerationMs);
    EXPECT_TRUE(peers.contains(0x7f000001, 27015));
    peers.note(0x7f000002, 1, 2 * RecentPeers::kGenerationMs);
    EXPECT_FALSE(peers.contains(0x7f000001, 27015));
    // However many peers, at most two full generations are kept.
    for (quint32 i = 0; i < 3 * quint32(RecentPeers::kGenerationSize); ++i)
        peers.note(0x0b000000 + i, 1, 2 * RecentPeers::kGenerationMs);
    EXPECT_LE(peers.count(), 2 * RecentPeers::kGenerationSize);
    EXPECT_TRUE(peers.contains(0x0b000000 + 3 * quint32(RecentPeers::kGenerationSize) - 1, 1));
}

TEST(TgameUDP1, BindsToOneAdapterByIndex)
{
    const QList<QHostAddress> all = QNetworkInterface::allAddresses();
    QList<QHostAddress> v4;
    for (const QHostAddress &a : all)
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            v4.append(a);
    // The test uses the position of loopback among the listed IPv4 addresses as the adapter index.
    const qsizetype loopback = v4.indexOf(QHostAddress(QHostAddress::LocalHost));
    if (loopback < 0)
        GTEST_SKIP() << "no IPv4 loopback address listed";
    UdpEngineConfig config = loopbackConfig();
    config.adapter = int(loopback);
    TgameUDP1 engine(config);
    test::CollectingConsumer consumer;
    engine.setConsumer(&consumer);
    QSignalSpy lines(&DebugLog::instance(), &DebugLog::line);
    ASSERT_TRUE(engine.start());
    bool logged = false;
    for (const auto &args : lines)
        logged |= args[1].toString() == "VUDP binding to specific interface : 127.0.0.1";
    EXPECT_TRUE(logged);
    const QByteArray reply = test::readData("captures/oa-getinfo.bin");
    FakeServer server([&](const QByteArray &) { return QList<QByteArray>{reply}; });
    engine.send("127.0.0.1", server.port(), "\xFF\xFF\xFF\xFFgetinfo");
    ASSERT_TRUE(waitForPackets(consumer, 1));
    EXPECT_EQ(consumer.seen()[0].type, "q3_infostring");

    // An adapter that does not exist: error -3, nothing bound.
    QSignalSpy errors(&DebugLog::instance(), &DebugLog::error);
    // An index past the list fails, logging a single error with code -3.
    EXPECT_FALSE(engine.bindSockets(int(v4.size()) + 5, 0));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][0].toInt(), -3);
}

TEST(TgameUDP1, RconRepliesAreSignalledNotIdentified)
{
    Engine e;
    FakeServer server;
    QSignalSpy replies(&e.engine, &TgameUDP1::rconReply);
    server.sendTo(e.engine.localPort(TgameUDP1::RconSocket), kFF4 + "print\nhello");
    ASSERT_TRUE(replies.wait(3000));
    // Rcon replies arrive as a shared_ptr<Tpacket> argument of rconReply, and the consumer gets
    // nothing.
    const auto packet = replies[0][0].value<std::shared_ptr<Tpacket>>();
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->data, kFF4 + "print\nhello");
    EXPECT_EQ(packet->port, server.port());
    EXPECT_EQ(e.consumer.count(), 0);
}

TEST(TgameUDP1, RateSettersAndArmsHoldOff)
{
    Engine e;
    QSignalSpy lines(&DebugLog::instance(), &DebugLog::line);
    e.engine.setPacketRate(100);
    e.engine.setByteRate(30000);
    e.engine.setPacketRate(90, true);
    // setPacketRate with true logs nothing, so only two lines are logged.
    ASSERT_EQ(lines.count(), 2);
    EXPECT_EQ(lines[0][1].toString(), "VUDP packet rate has been set to 100 packets/second");
    EXPECT_EQ(lines[1][1].toString(), "VUDP data rate has been set to 30000 bytes/second");
    lines.clear();
    // The first hint lowers the packet rate from 90 to 85 and logs at level 10; the two hints
    // straight after it change nothing.
    e.engine.rateHint(-1, 1);
    e.engine.rateHint(-1, 1); // held off
    e.engine.rateHint(1, 0);  // held off
    EXPECT_EQ(e.engine.packetRate(), 85);
    ASSERT_EQ(lines.count(), 1);
    EXPECT_EQ(lines[0][0].toInt(), 10);
    EXPECT_EQ(lines[0][1].toString(), "Auto-Rate Adjust : decreasing to 85 packets per second due to PING");
}

TEST(TgameUDP1, OutgoingEchoShowsNulAsBlank)
{
    Engine e;
    FakeServer server;
    e.engine.setShowUdpOut(true);
    QSignalSpy lines(&DebugLog::instance(), &DebugLog::line);
    // Eleven bytes including a NUL: the echo at level 5 shows the NUL as a space, on the line for
    // the join path.
    e.engine.joinquery("127.0.0.1", server.port(), QByteArray("\xFF\xFFgetInfo\0x", 11));
    ASSERT_EQ(lines.count(), 1);
    EXPECT_EQ(lines[0][0].toInt(), 5);
    EXPECT_EQ(lines[0][1].toString(), QStringLiteral("UDP3 out to 127.0.0.1:%1 data: ").arg(server.port()) +
                                          QString::fromLatin1("\xFF\xFFgetInfo x"));
}

TEST(TgameUDP1, WorksOnAThreadOfItsOwn)
{
    test::CollectingConsumer consumer;
    QThread thread;
    // The engine is built without a catalog and moved to its own thread; start runs there through
    // a blocking queued call, so started and directPort are set before the test reads them.
    auto *engine = new TgameUDP1(loopbackConfig());
    engine->setConsumer(&consumer);
    engine->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, engine, &QObject::deleteLater);
    thread.start();
    bool started = false;
    int directPort = 0;
    QMetaObject::invokeMethod(
        engine,
        [&] {
            started = engine->start();
            directPort = engine->localPort(TgameUDP1::DirectSocket);
        },
        Qt::BlockingQueuedConnection);
    ASSERT_TRUE(started);
    const QByteArray reply = test::readData("reference/quake2-status-1.bin");
    FakeServer server([&](const QByteArray &) { return QList<QByteArray>{reply}; });
    const int port = server.port();
    // A queued call runs send_query on the engine's thread; the port is captured by value.
    QMetaObject::invokeMethod(engine, [engine, port] { engine->send_query("127.0.0.1", port, false, "Q2"); });
    EXPECT_TRUE(waitForPackets(consumer, 1));
    const auto seen = consumer.seen();
    // The results are copied before the thread quits, because finishing the thread deletes the
    // engine.
    thread.quit();
    thread.wait();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, "q2");
    EXPECT_LT(seen[0].ping, kUnknownPing);
    EXPECT_EQ(server.senderPorts.value(0), directPort);
}
