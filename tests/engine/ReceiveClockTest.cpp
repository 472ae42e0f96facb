// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ReceiveClock.h"
#include "CollectingConsumer.h"
#include "FakeServer.h"
#include "engine/TgameUDP1.h"

#include <QTest>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace vantix;

TEST(ReceiveClock, AStampBecomesItsAgeOffTheMonotonicClock)
{
    // stamp (wall clock), now (wall clock), now (monotonic) -> arrival
    struct Row
    {
        qint64 stamp, realNow, monoNow, expected;
    } rows[] = {
        {1'000'000'000'000, 1'000'030'000'000, 5'000'000'000, 4'970'000'000}, // 30 ms old
        {1'000'000'000'000, 1'000'000'000'000, 5'000'000'000, 5'000'000'000}, // just now
        {1'000'040'000'000, 1'000'000'000'000, 5'000'000'000,
         5'000'000'000}, // from the future: clock stepped
        {1'000'000'000'000, 1'020'000'000'000, 5'000'000'000, 5'000'000'000}, // 20 s old: not believed
        {0, 1'000'000'000'000, 5'000'000'000, 5'000'000'000},                 // no stamp
    };
    for (const Row &r : rows)
        EXPECT_EQ(ReceiveClock::arrivalFromStamp(r.stamp, r.realNow, r.monoNow), r.expected) << r.stamp;
}

TEST(ReceiveClock, APingEndsWhenTheReplyArrivedNotWhenTheEngineGotToIt)
{
    UdpEngineConfig config;
    config.basePort = 0;
    config.installDir = QStringLiteral("/nonexistent");
    TgameUDP1 engine(config);
    test::CollectingConsumer consumer;
    engine.setConsumer(&consumer);
    ASSERT_TRUE(engine.start());
    test::FakeServer server([](const QByteArray &) {
        return QList<QByteArray>{QByteArray("\xFF\xFF\xFF\xFFstatusResponse\n\\sv_hostname\\x\n")};
    });
    QElapsedTimer sinceSend;
    sinceSend.start();
    engine.send("127.0.0.1", server.port(), "\xFF\xFF\xFF\xFFgetstatus");
    ASSERT_TRUE(server.waitForCount(1)); // answered in the same step
    const qint64 roundTrip = sinceSend.elapsed();
    // The reply is waiting in the engine's socket while this thread is held
    // up far longer than any round trip on loopback. The ping may not count
    // the hold (however slow a loaded machine made the round trip itself).
    QThread::msleep(400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return consumer.count() >= 1; }, 3000));
    EXPECT_LT(consumer.seen().front().ping, roundTrip + 200);
}
