// SPDX-License-Identifier: GPL-3.0-or-later
// Captured replies through the real parser pool into the list, the way the
// program wires them.
#include "serverlist/gui/ServerListSink.h"
#include "parsing/ParserPool.h"
#include "serverlist/gui/ServerListModel.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

using namespace vantix;

namespace {

// Builds a packet as the parser pool receives it: raw payload, sender address, measured ping and
// the parser type and source tags.
IdentifiedPacket typed(const char *type, const QByteArray &data, PacketSource source, const char *ip,
                       int port, int ping)
{
    IdentifiedPacket p;
    p.packet = std::make_unique<Tpacket>();
    p.packet->data = data;
    p.packet->ip = ip;
    p.packet->port = port;
    p.packet->ping = ping;
    p.packet->time = QDateTime::currentDateTime();
    p.type = type;
    p.source = source;
    return p;
}

// Runs the event loop for up to five seconds until done() holds, so queued deliveries to the model
// get applied; after the deadline it returns done() one last time.
template <typename Pred> bool pumpUntil(Pred done)
{
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (done())
            return true;
        QThread::msleep(2);
    }
    return done();
}

// Members are built in order model, tester, target, sink, because target and sink are given the
// model (and sink the target) at construction.
struct Wiring
{
    ServerListModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    ServerListRecordTarget target{model};
    ServerListSink sink{model, target};
};

} // namespace

TEST(ServerListSink, CapturedRepliesFillTheList)
{
    Wiring w;
    w.model.setBatchInterval(10);
    for (int port : {27960, 27961, 27962})
        w.model.add_server_node(
            ServerCategory::NotQueried,
            std::make_unique<Tserverdata>(Tserverdata::masterPlaceholder("127.0.0.1", port, "Q3")));
    {
        // The pool exists only inside this block, so it is destroyed before the assertions below
        // run.
        ParserPool pool(w.sink);
        pool.consume(typed("q3", test::readData("captures/oa-getstatus.bin"), PacketSource::MassQuery,
                           "127.0.0.1", 27960, 23));
        pool.consume(typed("q3", test::readData("captures/q3p68-getstatus.bin"), PacketSource::Queued,
                           "127.0.0.1", 27961, 140));
        // Not in the list and not a direct reply: dropped.
        pool.consume(typed("q3", test::readData("captures/oa-getstatus.bin"), PacketSource::Queued,
                           "127.0.0.9", 27960, 5));
        // A direct reply adds a server of its own.
        pool.consume(typed("q3", test::readData("captures/oa-empty-getstatus.bin"), PacketSource::Direct,
                           "127.0.0.2", 27960, 300));
        // Two of the three placeholders get replies, leaving one in NotQueried; the direct reply
        // adds a fourth server, and the queued stranger adds none.
        ASSERT_TRUE(pumpUntil([&] {
            return w.model.childCount(ServerCategory::NotQueried) == 1 && w.model.serverCount() == 4;
        }));
    }
    const auto *oa = w.model.find_server_node("127.0.0.1", 27960, 0);
    ASSERT_NE(oa, nullptr);
    const QModelIndex row = w.model.indexForNode(oa);
    EXPECT_EQ(row.siblingAtColumn(ColumnName).data().toString(), QStringLiteral("Peer OA 27960"));
    EXPECT_EQ(row.siblingAtColumn(ColumnStatus).data().toString(), QStringLiteral("03/12"));
    // The packet's ping of 23 is shown as "023".
    EXPECT_EQ(row.siblingAtColumn(ColumnPing).data().toString(), QStringLiteral("023"));
    EXPECT_EQ(row.siblingAtColumn(ColumnMap).data().toString(), QStringLiteral("oasago2"));
    EXPECT_EQ(oa->data.server->players.size(), 3u);
    // Without a filter compiler everything passes.
    EXPECT_EQ(ServerListModel::categoryOf(oa), ServerCategory::Filtered);
    EXPECT_EQ(w.model.find_server_node("127.0.0.9", 27960, 0), nullptr);
    const auto *direct = w.model.find_server_node("127.0.0.2", 27960, 0);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(w.model.indexForNode(direct, ColumnPing).data().toString(), QStringLiteral("300"));
    // The two replied placeholders and the direct server all pass, since no filter is compiled.
    EXPECT_EQ(w.model.childCount(ServerCategory::Filtered), 3);
}

TEST(ServerListSink, RulesMergeIsAppliedAfterPendingRepliesAndReturnsTheListedRecord)
{
    Wiring w;
    // The long interval keeps the timer from applying the queued reply, so only mergeRules can
    // bring it in.
    w.model.setBatchInterval(60000); // only the rules merge may flush
    w.model.add_server_node(
        ServerCategory::NotQueried,
        std::make_unique<Tserverdata>(Tserverdata::masterPlaceholder("10.0.0.1", 27015, "HL")));
    auto reply = std::make_unique<Tserverdata>();
    reply->ip = "10.0.0.1";
    reply->port = 27015;
    reply->hostname = "hl";
    reply->replytime = 0.2;
    reply->actplayers = 5;
    reply->maxplayers = 20;
    // A queued reply that passes the filter; it is still waiting in the model's queue when the
    // rules arrive.
    w.sink.updateServerList(std::move(reply), PacketSource::Queued, true);

    auto rules = std::make_unique<Tserverdata>();
    rules->ip = "10.0.0.1";
    rules->port = 27015;
    rules->publicslotskey = "sv_visiblemaxplayers";
    rules->publicslots = 16;
    rules->addRule("sv_visiblemaxplayers", "16");
    ServerPtr merged;
    // mergeRules runs on a worker thread while the main thread pumps events below, so the model
    // can apply the merge there.
    QThread *worker = QThread::create([&] {
        merged = w.sink.mergeRules(std::move(rules), PacketSource::MassQuery,
                                   [](const Tserverdata &s) { return s.resplayers == 0; });
    });
    worker->start();
    ASSERT_TRUE(pumpUntil([&] { return worker->isFinished(); }));
    worker->wait();
    delete worker;
    ASSERT_NE(merged, nullptr);
    // resplayers is 20 - 16 = 4, and hostname "hl" comes from the pending reply, which shows that
    // reply was applied before the rules.
    EXPECT_EQ(merged->resplayers, 4);
    EXPECT_EQ(merged->hostname.bytes(), QByteArray("hl"));
    // The filter saw the merged record and re-filed it.
    const auto *node = w.model.find_server_node("10.0.0.1", 27015, 0);
    ASSERT_NE(node, nullptr);
    // The merged record has 4 reserved slots, so the filter fails and the server moves to
    // Unfiltered.
    EXPECT_EQ(ServerListModel::categoryOf(node), ServerCategory::Unfiltered);
    // A record whose address is not listed has nothing to merge into and gives nullptr.
    EXPECT_EQ(w.sink.mergeRules(std::make_unique<Tserverdata>(), PacketSource::Direct, {}), nullptr);
}
