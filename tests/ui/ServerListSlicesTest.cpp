// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/ServerListModel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

using namespace vantix;

namespace {

QByteArray ipOf(int i)
{
    return "10.1." + QByteArray::number(i / 256) + '.' + QByteArray::number(i % 256);
}

ServerPtr reply(int i, int ping)
{
    auto s = std::make_unique<Tserverdata>();
    s->ip = ipOf(i);
    s->port = 27960;
    s->hostname = "srv";
    s->replytime = 0.5;
    s->ping = ping;
    s->actplayers = 1;
    s->maxplayers = 8;
    s->gametype = "Q3";
    return s;
}

} // namespace

// A flood bigger than one slice reaches the list whole and in its order
// through the timer, and a clear drops what was still waiting.
TEST(ServerListSlices, BigInboxAppliedInOrderThroughTheEventLoop)
{
    constexpr int kServers = 6000;
    ServerListModel model;
    model.setBatchInterval(0);
    for (int i = 0; i < kServers; ++i)
        model.feed().addServer(
            ServerCategory::NotQueried,
            std::make_unique<Tserverdata>(Tserverdata::masterPlaceholder(ipOf(i), 27960, "Q3")));
    for (int i = 0; i < kServers; ++i)
        model.feed().listUpdate(reply(i, 100), i % 2 == 0, true);
    model.feed().listUpdate(reply(0, 9), true, false); // the later reply wins
    QElapsedTimer clock;
    clock.start();
    auto lastApplied = [&model] {
        const auto *n = model.find_server_node(ipOf(0), 27960, 0);
        return n && n->data.server->ping == 9;
    };
    // Bounded wait: the slices follow each other through queued calls.
    while (!lastApplied() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(model.childCount(ServerCategory::Filtered), kServers / 2);
    EXPECT_EQ(model.childCount(ServerCategory::Unfiltered), kServers / 2);
    const auto *first = model.find_server_node(ipOf(0), 27960, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->data.server->ping, 9);

    for (int i = 0; i < kServers; ++i)
        model.feed().listUpdate(reply(i, 200), true, false);
    QCoreApplication::processEvents(); // the wake-up, then at most a slice
    QCoreApplication::processEvents();
    model.clear_list();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(model.serverCount(), 0);
}
