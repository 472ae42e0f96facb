// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/AppMessages.h"
#include "engine/Tpacket.h"
#include "services/DebugLog.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <thread>

using namespace vantix;

// Checks that AppMessages signals emitted on a worker thread reach a receiver on the test thread
// only once its event loop runs. One test carries a shared packet and another a ListResult value.
// Both join the worker before processing events, so the emission is complete and queued before
// delivery is checked. The third test needs no event processing because its spy sees the debug
// signal during the debugLog call itself.
TEST(AppMessages, PayloadsCrossThreadsOwned)
{
    QObject receiver;
    std::shared_ptr<const Tpacket> received;
    std::thread::id deliveredOn;
    QObject::connect(&AppMessages::instance(), &AppMessages::rconReply, &receiver,
                     [&](const std::shared_ptr<const Tpacket> &packet) {
                         received = packet;
                         deliveredOn = std::this_thread::get_id();
                     });
    std::thread worker([] {
        // The packet is created and moved into the signal on the worker, so the receiver can reach
        // it only through the shared pointer it is handed.
        auto packet = std::make_shared<Tpacket>();
        packet->data = "rcon reply";
        emit AppMessages::instance().rconReply(std::move(packet));
    });
    worker.join();
    // Queued to the receiver's thread: nothing arrives until events run.
    EXPECT_FALSE(received);
    QCoreApplication::processEvents();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->data, "rcon reply");
    // The handler must run on the test thread's id, which shows the connection was queued to the
    // receiver's thread rather than called on the worker.
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
}

TEST(AppMessages, ListResultIsAValue)
{
    QObject receiver;
    ListResult got;
    QObject::connect(&AppMessages::instance(), &AppMessages::listResult, &receiver,
                     [&](const ListResult &r) { got = r; });
    std::thread worker([] {
        // This ListResult lives on the worker's stack and is gone after join, so matching values
        // on the receiver show it travelled as a copy.
        ListResult r;
        r.kind = ListResultKind::ParseErrorText;
        r.text = "bad list";
        emit AppMessages::instance().listResult(r);
    });
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(got.kind, ListResultKind::ParseErrorText);
    EXPECT_EQ(got.text, "bad list");
}

TEST(AppMessages, DebugLinesAreMirrored)
{
    QSignalSpy spy(&AppMessages::instance(), &AppMessages::debug);
    debugLog(2, "milestone");
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 2);
    EXPECT_EQ(spy[0][1].toString(), "milestone");
}
