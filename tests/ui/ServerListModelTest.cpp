// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/ServerListModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QThread>
#include <QTreeView>

using namespace vantix;
using Cat = ServerCategory;

namespace {

// Builds a record that looks like an answered server: nonzero replytime, the given ping, 1 of 8
// players and no reserved slots, so the status column starts from 01/08.
ServerPtr answered(const QByteArray &ip, int port, int ping = 50, const char *name = "srv")
{
    auto s = std::make_unique<Tserverdata>();
    s->ip = ip;
    s->port = port;
    s->hostname = name;
    s->replytime = 0.5;
    s->ping = ping;
    s->actplayers = 1;
    s->maxplayers = 8;
    s->resplayers = 0;
    s->gametype = "Q3";
    return s;
}

// Wraps masterPlaceholder, the not yet queried entry that listUpdate later finds and re-files by
// address and port.
ServerPtr placeholder(const QByteArray &ip, int port)
{
    return std::make_unique<Tserverdata>(Tserverdata::masterPlaceholder(ip, port, "Q3"));
}

// Returns the column 0 text of every row under one category in display order; for servers that
// text is "ip:port".
QStringList column0(const ServerListModel &m, Cat c)
{
    QStringList out;
    const QModelIndex parent = m.categoryIndex(c);
    for (int r = 0; r < m.rowCount(parent); ++r)
        out << m.index(r, 0, parent).data().toString();
    return out;
}

// Each test gets a fresh model watched by QAbstractItemModelTester in Fatal mode, so any
// inconsistent index, row count or signal aborts the test at once.
struct Fixture : ::testing::Test
{
    ServerListModel model;
    // Declared after model so it is built after the model and destroyed before it.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

} // namespace

// The top level holds exactly the three category rows in a fixed order, and column 1 of a category
// row summarizes its children.
TEST_F(Fixture, CategoriesAndTexts)
{
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("unfiltered"));
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("filtered"));
    EXPECT_EQ(model.index(2, 0).data().toString(), QStringLiteral("not queried"));
    EXPECT_EQ(model.index(1, 1).data().toString(), QString());
    // The summary shows "_space_" as a single space: three servers under this name give "3 servers
    // matching 'Fast Servers'".
    model.setFilterName(QStringLiteral("Fast_space_Servers"));
    for (int i = 0; i < 3; ++i)
        model.add_server_node(Cat::Filtered, answered("1.1.1." + QByteArray::number(i), 27960));
    EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("3 servers matching 'Fast Servers'"));
    EXPECT_EQ(model.headerData(6, Qt::Horizontal).toString(), QStringLiteral("Ping"));
    EXPECT_EQ(model.serverCount(), 3);
}

// The third argument of find_server_node is the category where the search starts; categories
// before it are skipped.
TEST_F(Fixture, FindUsesHintLikeTheWalk)
{
    model.add_server_node(Cat::Unfiltered, answered("1.0.0.1", 1));
    model.add_server_node(Cat::Filtered, answered("1.0.0.2", 2));
    model.add_server_node(Cat::NotQueried, placeholder("1.0.0.3", 3));
    EXPECT_NE(model.find_server_node("1.0.0.1", 1, 0), nullptr);
    EXPECT_EQ(model.find_server_node("1.0.0.1", 1, 1), nullptr); // placed before the start
    EXPECT_EQ(model.find_server_node("1.0.0.2", 2, 2), nullptr);
    EXPECT_NE(model.find_server_node("1.0.0.3", 3, 2), nullptr);
    EXPECT_EQ(model.find_server_node("1.0.0.1", 2, 0), nullptr); // port must match
    // A duplicate address: the first in display order from the start wins.
    auto *dup = model.add_server_node(Cat::NotQueried, placeholder("1.0.0.2", 2));
    // Starting at NotQueried (2) only that copy is visible; starting at 0 the Filtered copy comes
    // first in display order.
    EXPECT_EQ(model.find_server_node("1.0.0.2", 2, 2), dup);
    EXPECT_NE(model.find_server_node("1.0.0.2", 2, 0), dup);
}

// Feed calls only queue work, and flushUpdates applies it; the assertions always follow a flush.
TEST_F(Fixture, ListUpdateFilesServersAndDropsStrangers)
{
    for (int i = 0; i < 3; ++i)
        model.feed().addServer(Cat::NotQueried, placeholder("10.0.0." + QByteArray::number(i), 27960));
    model.flushUpdates();
    ASSERT_EQ(model.childCount(Cat::NotQueried), 3);

    model.feed().listUpdate(answered("10.0.0.1", 27960, 40, "one"), true, true);
    model.feed().listUpdate(answered("10.0.0.2", 27960, 40, "two"), false, true);
    model.feed().listUpdate(answered("10.9.9.9", 27960, 40, "stranger"), true, false);
    model.flushUpdates();
    EXPECT_EQ(column0(model, Cat::Filtered), QStringList{QStringLiteral("10.0.0.1:27960")});
    EXPECT_EQ(column0(model, Cat::Unfiltered), QStringList{QStringLiteral("10.0.0.2:27960")});
    EXPECT_EQ(column0(model, Cat::NotQueried), QStringList{QStringLiteral("10.0.0.0:27960")});
    EXPECT_EQ(model.serverCount(), 3);

    // Failing the filter later moves it; passing again where it is keeps it.
    model.feed().listUpdate(answered("10.0.0.1", 27960, 41, "one"), false, false);
    model.feed().listUpdate(answered("10.0.0.2", 27960, 42, "two"), false, false);
    model.flushUpdates();
    EXPECT_EQ(column0(model, Cat::Unfiltered),
              (QStringList{QStringLiteral("10.0.0.1:27960"), QStringLiteral("10.0.0.2:27960")}));
    EXPECT_EQ(model.index(1, 6, model.categoryIndex(Cat::Unfiltered)).data().toString(),
              QStringLiteral("042"));
}

// singleUpdate needs no placeholder: a new address goes straight into Filtered or Unfiltered
// according to the bool.
TEST_F(Fixture, SingleUpdateAddsNewServersAndRulesAndPlayersMerge)
{
    model.feed().singleUpdate(answered("10.0.0.1", 1), true);
    model.feed().singleUpdate(answered("10.0.0.2", 2), false);
    model.flushUpdates();
    EXPECT_EQ(model.childCount(Cat::Filtered), 1);
    EXPECT_EQ(model.childCount(Cat::Unfiltered), 1);

    // A rules-only record: publicslots 6 under sv_visiblemaxplayers with maxplayers 8 gives
    // resplayers 8 - 6 = 2 after the merge.
    auto rules = std::make_unique<Tserverdata>();
    rules->ip = "10.0.0.1";
    rules->port = 1;
    rules->publicslotskey = "sv_visiblemaxplayers";
    rules->publicslots = 6;
    rules->addRule("sv_visiblemaxplayers", "6");
    model.feed().rulesMerge(std::move(rules), false, false);
    Tplayerdata p;
    p.name = "bob";
    p.serverip = "10.0.0.1";
    p.serverport = 1;
    // The same player twice yields two player entries; merging does not drop duplicates.
    model.feed().playersMerge({p, p});
    model.flushUpdates();
    const Tserverdata *s = model.find_server_node("10.0.0.1", 1, 0)->data.server.get();
    EXPECT_EQ(s->resplayers, 2);
    ASSERT_EQ(s->rules.size(), 1u);
    EXPECT_EQ(s->players.size(), 2u);
    // Status column is actplayers/maxplayers zero-padded to two digits, then "-" and the reserved
    // count: 1, 8 and 2 give "01/08-2".
    EXPECT_EQ(model.index(0, 2, model.categoryIndex(Cat::Filtered)).data().toString(),
              QStringLiteral("01/08-2"));
}

TEST_F(Fixture, PlacementWithAndWithoutLiveSort)
{
    for (const char *ip : {"1.0.0.1", "1.0.0.2", "1.0.0.3"})
        model.add_server_node(Cat::NotQueried, placeholder(ip, 1));
    // Without live sorting a re-filed server goes first.
    model.feed().listUpdate(answered("1.0.0.1", 1, 30), true, true);
    model.feed().listUpdate(answered("1.0.0.2", 1, 10), true, true);
    model.flushUpdates();
    EXPECT_EQ(column0(model, Cat::Filtered),
              (QStringList{QStringLiteral("1.0.0.2:1"), QStringLiteral("1.0.0.1:1")}));

    ServerListOptions opt;
    opt.liveSort = true;
    model.setOptions(opt);
    model.setSortState(ColumnPing, Qt::DescendingOrder);
    // With live sorting on ping descending the new arrival lands by its key; the expected order is
    // ping 30, 20, 10.
    model.feed().listUpdate(answered("1.0.0.3", 1, 20), true, true);
    model.flushUpdates();
    EXPECT_EQ(
        column0(model, Cat::Filtered),
        (QStringList{QStringLiteral("1.0.0.1:1"), QStringLiteral("1.0.0.3:1"), QStringLiteral("1.0.0.2:1")}));
}

TEST_F(Fixture, SortRulesAndNotQueriedKeepsArrivalOrder)
{
    struct Row
    {
        const char *ip;
        int ping;
        const char *name;
    };
    // The arrival order differs from the order of every key tested below, so each sort has to move
    // rows.
    const Row rows[] = {{"10.0.0.2", 90, "beta"}, {"9.0.0.1", 20, "Alpha"}, {"10.0.0.10", 50, "gamma"}};
    for (const auto &r : rows)
        model.add_server_node(Cat::Filtered, answered(r.ip, 1, r.ping, r.name));
    for (const char *ip : {"5.0.0.1", "3.0.0.1", "4.0.0.1"})
        model.add_server_node(Cat::NotQueried, placeholder(ip, 1));

    struct Case
    {
        int column;
        Qt::SortOrder order;
        QStringList expected;
    };
    const Case cases[] = {
        {ColumnIp, Qt::AscendingOrder, {"9.0.0.1:1", "10.0.0.2:1", "10.0.0.10:1"}},
        {ColumnIp, Qt::DescendingOrder, {"10.0.0.10:1", "10.0.0.2:1", "9.0.0.1:1"}},
        {ColumnName, Qt::AscendingOrder, {"9.0.0.1:1", "10.0.0.2:1", "10.0.0.10:1"}},
        {ColumnPing, Qt::AscendingOrder, {"9.0.0.1:1", "10.0.0.10:1", "10.0.0.2:1"}},
        {ColumnPing, Qt::DescendingOrder, {"10.0.0.2:1", "10.0.0.10:1", "9.0.0.1:1"}},
        // Equal keys keep their current order in both directions.
        {ColumnStatus, Qt::DescendingOrder, {"10.0.0.2:1", "10.0.0.10:1", "9.0.0.1:1"}},
    };
    for (const auto &c : cases) {
        model.sort(c.column, c.order);
        EXPECT_EQ(column0(model, Cat::Filtered), c.expected) << c.column << " " << int(c.order);
        // NotQueried is never reordered: it keeps its arrival order 5, 3, 4 after every sort.
        EXPECT_EQ(column0(model, Cat::NotQueried),
                  (QStringList{QStringLiteral("5.0.0.1:1"), QStringLiteral("3.0.0.1:1"),
                               QStringLiteral("4.0.0.1:1")}));
    }
    // The sort column is painted.
    EXPECT_TRUE(
        model.index(0, ColumnStatus, model.categoryIndex(Cat::Filtered)).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(
        model.index(0, ColumnPing, model.categoryIndex(Cat::Filtered)).data(Qt::BackgroundRole).isValid());
}

// Checks every adjacent pair after each sort with compareServers, so equal keys may sit side by
// side but no pair may be inverted.
TEST_F(Fixture, SortAgreesWithPairwiseRuleOnEveryColumn)
{
    // Many rows with random-ish values: the model's keyed sort must give an
    // order the three-way rule accepts.
    for (int i = 0; i < 300; ++i) {
        // i % 7 and i % 13 give repeated and multi-digit octets; names and countries differ only
        // in case, and maxplayers takes the values 10, 1000 or 1990.
        auto s = answered(QByteArray::number(i % 7) + ".1." + QByteArray::number(i % 13) + ".5", 1000 + i,
                          (i * 37) % 400, i % 3 ? "Name" : "name");
        s->hostname = QByteArray("h") + QByteArray::number((i * 7919) % 101);
        s->actplayers = (i * 13) % 20;
        s->maxplayers = 10 + (i % 3) * 990;
        s->map = QByteArray(1, char('a' + i % 26));
        s->country = i % 2 ? "de" : "FR";
        if (i == 150)
            s->actplayers = 2000000; // beyond the numeric status key
        model.add_server_node(Cat::Unfiltered, std::move(s));
    }
    for (int column = 0; column < ServerListColumnCount; ++column) {
        for (auto order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            model.sort(column, order);
            const auto nodes = model.serverNodes(Cat::Unfiltered);
            for (std::size_t i = 1; i < nodes.size(); ++i) {
                const int c = compareServers(*nodes[i - 1]->data.server, *nodes[i]->data.server, column);
                EXPECT_TRUE(order == Qt::AscendingOrder ? c <= 0 : c >= 0)
                    << "column " << column << " row " << i;
            }
        }
    }
}

TEST_F(Fixture, DeleteMoveAndClear)
{
    std::vector<ServerListModel::Node *> nodes;
    for (int i = 0; i < 6; ++i)
        nodes.push_back(model.add_server_node(Cat::Filtered, answered("2.0.0." + QByteArray::number(i), 1)));
    // A persistent index on the last node tracks it through deletes and moves.
    QPersistentModelIndex keep = model.indexForNode(nodes[5], 3);
    model.deleteNodes({nodes[1], nodes[2], nodes[4]});
    EXPECT_EQ(
        column0(model, Cat::Filtered),
        (QStringList{QStringLiteral("2.0.0.0:1"), QStringLiteral("2.0.0.3:1"), QStringLiteral("2.0.0.5:1")}));
    // Three of the rows before it were deleted… correction: two rows before it (rows 1 and 2) were
    // deleted, so row 5 becomes row 5 - 3 + 1 = 2, since row 4 also went.
    EXPECT_EQ(keep.row(), 2);
    EXPECT_EQ(model.find_server_node("2.0.0.1", 1), nullptr);

    // Drop on "unfiltered": nothing. Drop on "not queried": to its front.
    model.moveServerNodes({nodes[3], nodes[5]}, model.categoryNode(Cat::Unfiltered),
                          ServerListModel::DropPosition::Before);
    EXPECT_EQ(model.childCount(Cat::Filtered), 3);
    model.add_server_node(Cat::NotQueried, placeholder("7.7.7.7", 7));
    model.moveServerNodes({nodes[3], nodes[5]}, model.categoryNode(Cat::NotQueried),
                          ServerListModel::DropPosition::Before);
    EXPECT_EQ(
        column0(model, Cat::NotQueried),
        (QStringList{QStringLiteral("2.0.0.3:1"), QStringLiteral("2.0.0.5:1"), QStringLiteral("7.7.7.7:7")}));
    // The persistent index followed nodes[5] into its new category.
    EXPECT_EQ(keep.row(), 1);
    EXPECT_EQ(keep.parent().row(), int(Cat::NotQueried));
    // Below a row.
    model.moveServerNodes({nodes[0]}, nodes[5], ServerListModel::DropPosition::After);
    EXPECT_EQ(column0(model, Cat::NotQueried),
              (QStringList{QStringLiteral("2.0.0.3:1"), QStringLiteral("2.0.0.5:1"),
                           QStringLiteral("2.0.0.0:1"), QStringLiteral("7.7.7.7:7")}));
    // Filtered is already empty here, since all three of its nodes were moved, so the count stays
    // at the four NotQueried rows.
    model.clearCategory(Cat::Filtered);
    EXPECT_EQ(model.serverCount(), 4);
    model.clear_list();
    EXPECT_EQ(model.serverCount(), 0);
    // clear_list also empties the address lookup, not only the rows.
    EXPECT_EQ(model.find_server_node("7.7.7.7", 7), nullptr);
}

TEST_F(Fixture, FloodIsAppliedInFewSignals)
{
    for (int i = 0; i < 1000; ++i)
        model.feed().addServer(
            Cat::NotQueried,
            placeholder("3.0." + QByteArray::number(i / 250) + "." + QByteArray::number(i % 250), 27960));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.flushUpdates();
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.childCount(Cat::NotQueried), 1000);

    inserted.clear();
    changed.clear();
    // Every placeholder is re-filed and half of them pass the filter; the whole batch moves as one
    // layoutChanged with no inserts and at most six dataChanged signals.
    for (int i = 0; i < 1000; ++i)
        model.feed().listUpdate(
            answered("3.0." + QByteArray::number(i / 250) + "." + QByteArray::number(i % 250), 27960,
                     i % 300),
            i % 2 == 0, true);
    model.flushUpdates();
    EXPECT_EQ(layout.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_LE(changed.count(), 6);
    EXPECT_EQ(model.childCount(Cat::Filtered), 500);
    EXPECT_EQ(model.childCount(Cat::Unfiltered), 500);
    EXPECT_EQ(model.childCount(Cat::NotQueried), 0);
    // Newest first without live sorting.
    EXPECT_EQ(model.index(0, 0, model.categoryIndex(Cat::Filtered)).data().toString(),
              QStringLiteral("3.0.3.248:27960"));
}

// The view is expanded so grab() paints server rows while another thread feeds replies.
TEST_F(Fixture, ThreadedFloodWhilePainting)
{
    // Records are replaced while a view keeps painting them; run under the
    // sanitizer build this catches any read of a freed record.
    QTreeView view;
    view.setModel(&model);
    view.resize(800, 400);
    view.expandAll();
    for (int i = 0; i < 200; ++i)
        model.add_server_node(Cat::NotQueried, placeholder("4.0.0." + QByteArray::number(i), 1));
    // A short batch interval lets the event loop apply batches while the producer is still
    // running.
    model.setBatchInterval(5);
    // feed() is called from the producer thread while the main thread flushes and paints.
    QThread *producer = QThread::create([this] {
        for (int round = 0; round < 20; ++round)
            for (int i = 0; i < 200; ++i)
                model.feed().listUpdate(answered("4.0.0." + QByteArray::number(i), 1, round), (i + round) % 2,
                                        false);
    });
    producer->start();
    while (!producer->isFinished()) {
        QCoreApplication::processEvents();
        view.grab();
    }
    // The loop ends on isFinished, but wait() is still needed before deleting the thread object;
    // the last flush applies what remains queued.
    producer->wait();
    delete producer;
    model.flushUpdates();
    view.grab();
    EXPECT_EQ(model.serverCount(), 200);
    EXPECT_EQ(model.childCount(Cat::Filtered) + model.childCount(Cat::Unfiltered), 200);
    // The last round is 19, so each of the 200 servers must show ping 19 and none may be lost or
    // duplicated.
    const auto nodes = model.serverNodes();
    for (auto *n : nodes)
        EXPECT_EQ(n->data.server->ping, 19);
}
