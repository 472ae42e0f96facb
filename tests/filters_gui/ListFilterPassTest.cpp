// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-list pass over the list model: categories, order, selection.
#include "filters/gui/ListFilterPass.h"
#include "serverlist/gui/ServerListModel.h"
#include "services/DebugLog.h"
#include "ui/TStatusWindow.h"

#include <QItemSelectionModel>
#include <gtest/gtest.h>

using namespace vantix;

namespace {

QString unit(const QString &body)
{
    return QStringLiteral("unit FilterServerlist;\n  function DoFilter: boolean;\n  begin\n") + body +
           QStringLiteral("\n  end;\nend.\n");
}

ServerPtr server(const QByteArray &name, int port, int ping)
{
    Tpacket p;
    p.ip = "127.0.0.1";
    p.port = port;
    p.ping = ping;
    p.time = QDateTime::currentDateTime();
    auto s = std::make_unique<Tserverdata>(Tserverdata::fromPacket(p));
    s->hostname = name;
    s->maxplayers = 16;
    return s;
}

// Hostnames of one category in model order, so the tests can check both membership and position
// after a pass.
QStringList names(const ServerListModel &m, ServerCategory c)
{
    QStringList out;
    for (const auto *n : m.serverNodes(c))
        out << QString::fromLatin1(n->data.server->hostname.bytes());
    return out;
}

// With the ping < 100 filter, fast1 (20) and fast3 (60) stay in Filtered, fast2 (40) moves up from
// Unfiltered, slow1 (300) moves down and slow2 (500) stays. The NotQueried master placeholder
// counts towards the six in the progress text but is not among the five evaluated.
struct List
{
    ServerListModel model;
    List()
    {
        model.create_categories();
        model.add_server_node(ServerCategory::Filtered, server("fast1", 1, 20));
        model.add_server_node(ServerCategory::Filtered, server("slow1", 2, 300));
        model.add_server_node(ServerCategory::Unfiltered, server("fast2", 3, 40));
        model.add_server_node(ServerCategory::Unfiltered, server("slow2", 4, 500));
        model.add_server_node(ServerCategory::Filtered, server("fast3", 5, 60));
        model.add_server_node(
            ServerCategory::NotQueried,
            std::make_unique<Tserverdata>(Tserverdata::masterPlaceholder("10.0.0.1", 27960, "Q3")));
    }
};

const QString kLowPing = unit(QStringLiteral("    result := ping < 100;"));

} // namespace

TEST(ListFilterPass, RefilesInTheOrderMovedAndKeepsTheSelection)
{
    List l;
    QItemSelectionModel selection(&l.model);
    const auto *slow1 = l.model.find_server_node("127.0.0.1", 2);
    const auto *fast2 = l.model.find_server_node("127.0.0.1", 3);
    // Both the current row and the extra selected row are servers that change category, so the
    // checks below prove that indexes follow a moved node.
    selection.setCurrentIndex(l.model.indexForNode(slow1), QItemSelectionModel::SelectCurrent);
    selection.select(l.model.indexForNode(fast2), QItemSelectionModel::Select);

    std::vector<TStatusWindow> reports;
    // The callback records every status-window state the pass pushes, from the first progress
    // message to the final hidden one.
    const FilterPassReport r = ListFilterPass::run(l.model, QStringLiteral("Low ping"), kLowPing, false,
                                                   [&](const TStatusWindow &w) { reports.push_back(w); });
    EXPECT_EQ(r.status, FilterPassReport::Status::Done);
    EXPECT_EQ(r.evaluated, 5);
    // Each moved server became the first child in turn; those that stayed keep their order.
    EXPECT_EQ(names(l.model, ServerCategory::Filtered), (QStringList{"fast2", "fast1", "fast3"}));
    EXPECT_EQ(names(l.model, ServerCategory::Unfiltered), (QStringList{"slow1", "slow2"}));
    EXPECT_EQ(l.model.childCount(ServerCategory::NotQueried), 1);

    // The current row and the selection stayed on their servers.
    EXPECT_EQ(l.model.nodeFromIndex(selection.currentIndex()), slow1);
    EXPECT_TRUE(selection.isSelected(l.model.indexForNode(fast2)));

    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front().title, QStringLiteral("Filtering - please wait"));
    EXPECT_EQ(reports.front().lines, QStringList{QStringLiteral("Filtering 0/6 servers")});
    EXPECT_FALSE(reports.back().shown); // cleared at the end
}

// Each row gets a fresh fixture. An unknown filter name runs no script and puts every server in
// Filtered, with the Unfiltered servers placed in front in reverse of their old order. A busy
// queue, or a script that fails to compile, leaves the categories untouched.
TEST(ListFilterPass, NoFilterBusyQueueAndBrokenFilter)
{
    struct Row
    {
        const char *name;
        QString text;
        bool busy;
        FilterPassReport::Status status;
        QStringList filtered;
    };
    const QList<Row> rows = {
        {"No-Filter",
         QStringLiteral("not even pascal"),
         false,
         FilterPassReport::Status::Done,
         {"slow2", "fast2", "fast1", "slow1", "fast3"}},
        {"Low ping", kLowPing, true, FilterPassReport::Status::QueueBusy, {"fast1", "slow1", "fast3"}},
        {"Broken",
         unit(QStringLiteral("    result := ;")),
         false,
         FilterPassReport::Status::CompileFailed,
         {"fast1", "slow1", "fast3"}},
    };
    for (const Row &row : rows) {
        List l;
        // Called without a status callback, so the pass must cope with no progress reporting.
        const auto r = ListFilterPass::run(l.model, QString::fromLatin1(row.name), row.text, row.busy);
        EXPECT_EQ(r.status, row.status) << row.name;
        EXPECT_EQ(names(l.model, ServerCategory::Filtered), row.filtered) << row.name;
    }
}

// Traced: fast1 gives 100 div -20 = -5, and slow1 and slow2 give 0, all below 5, so they pass.
// fast3 gives 100 div 20 = 5 and fails. fast2 divides by zero, counts as one runtime error and is
// treated like a failed server.
TEST(ListFilterPass, RunTimeErrorSendsThatServerToUnfilteredAndIsReported)
{
    List l;
    std::vector<QString> lines;
    auto c = QObject::connect(&DebugLog::instance(), &DebugLog::line,
                              [&](int, const QString &t) { lines.push_back(t); });
    // Only the server with ping 40 divides by zero.
    const auto r = ListFilterPass::run(l.model, QStringLiteral("Odd"),
                                       unit(QStringLiteral("    result := 100 div (ping - 40) < 5;")), false);
    QObject::disconnect(c);
    EXPECT_EQ(r.runtimeErrors, 1);
    // fast3 was moved to the front, while fast2, already in Unfiltered, keeps its place behind it.
    EXPECT_EQ(names(l.model, ServerCategory::Unfiltered), (QStringList{"fast3", "fast2"}));
    EXPECT_EQ(names(l.model, ServerCategory::Filtered), (QStringList{"slow2", "fast1", "slow1"}));
    // The error summary must name the server count and the unit line where the fault happened.
    const bool reported = std::any_of(lines.begin(), lines.end(), [](const QString &t) {
        return t.startsWith(QStringLiteral("Filter error on 1 server(s)")) &&
               t.contains(QStringLiteral("Line 4"));
    });
    EXPECT_TRUE(reported);
    EXPECT_NE(std::find(lines.begin(), lines.end(), QStringLiteral("Filter Finished.")), lines.end());
}
