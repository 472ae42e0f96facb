// SPDX-License-Identifier: GPL-3.0-or-later
// The wired program on loopback: fake Quake 3 servers answer with a captured
// reply, the list shows them, and closing writes the shutdown lines in order.
#include "app/ProgramWiring.h"
#include "app/AppTestKit.h"
#include "app/EngineQueryService.h"
#include "engine/TgameUDP1.h"
#include "join/gui/Tjoinform.h"
#include "masters/MenuCommandRunner.h"
#include "masters_http/LocalHttpServer.h"
#include "platform/SingleInstanceGuard.h"
#include "serverlist/gui/ServerListModel.h"
#include "serverlist/gui/ServerListView.h"
#include "serverlist/gui/TServers.h"
#include "services/DebugLog.h"
#include "services/InstallDir.h"
#include "services/Settings.h"
#include "ui/TForm1.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vantix {
namespace {

using test::FakeQ3Server;
using test::freeUdpBase;
using test::loopbackOptions;

class ProgramWiringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The temporary folder must exist before prepareProgramHome is handed the two game list
        // names; the corrupt game list tests below later overwrite gamelist.txt inside this same
        // home.
        ASSERT_TRUE(m_dir.isValid());
        installDir = test::prepareProgramHome(m_dir, {"gamelist.txt", "gamelist_fallback.txt"});
        ASSERT_TRUE(QDir(installDir).exists());
        // Replaced in every test, so each test searches its own LogLines object and never the
        // lines left by an earlier test.
        debugLines = std::make_unique<test::LogLines>();
    }
    // The log lines are released after each test; m_dir and its folder go with the fixture itself.
    void TearDown() override { debugLines.reset(); }

    // Index of the first line equal to text after 'from', or -1.
    int lineIndex(const QString &text, int from = 0) const
    {
        // A linear scan that starts at 'from'; a 'from' at or past the end returns -1 at once.
        // Example: with lines {"A","B","A"}, lineIndex("A", 1) skips index 0 and returns 2.
        for (int i = from; i < int(debugLines->lines.size()); ++i)
            if (debugLines->lines[std::size_t(i)] == text)
                return i;
        return -1;
    }
    // The expected lines must form an ordered subsequence of the log: other lines may sit between
    // them, but each one has to come after the match before it.
    void expectInOrder(const QStringList &expected) const
    {
        // The position just past the last match; the next search starts here.
        int at = 0;
        for (const QString &text : expected) {
            const int found = lineIndex(text, at);
            EXPECT_GE(found, 0) << "missing or out of order: " << text.toStdString();
            // A missing line leaves the position where it was, so each missing line fails once and
            // does not hide the lines after it. Example: expected {A,B,C} against the log {A,C}: B
            // fails, and C is still found at index 1.
            if (found >= 0)
                at = found + 1;
        }
    }

    // The program home path; tests write gamelist.txt, menu.txt and filter scripts into it before
    // they start the wiring.
    QString installDir;
    std::unique_ptr<test::LogLines> debugLines;

private:
    // Owns the program home; the folder is deleted when the fixture is destroyed.
    QTemporaryDir m_dir;
};

TEST_F(ProgramWiringTest, ServersAnswerOnLoopbackAndShowInTheList)
{
    const int base = freeUdpBase();
    // A zero base ends the test before any wiring or socket is created.
    ASSERT_NE(base, 0);
    const ProgramWiring::Options options = loopbackOptions(base);
    auto wiring = std::make_unique<ProgramWiring>(options);
    ASSERT_TRUE(wiring->start());
    TForm1 *window = wiring->window();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(wiring->engine(), nullptr);
    // The main socket sits on the base port and the rcon socket three above it. Example: a base of
    // 40000 gives 40000 and 40003.
    EXPECT_EQ(wiring->engine()->localPort(TgameUDP1::MainSocket), base);
    EXPECT_EQ(wiring->engine()->localPort(TgameUDP1::RconSocket), base + 3);
    // Startup has to leave a non-empty game database built from the seeded game list.
    EXPECT_FALSE(wiring->games().current()->games().empty());
    window->show();
    // Called directly to run the window's second startup stage, which the menu bar test below
    // relies on to load the menu.
    window->lastFormCreated();

    const QByteArrayList names = {"Loopback Alpha", "Loopback Bravo", "Loopback Charlie"};
    std::vector<std::unique_ptr<FakeQ3Server>> servers;
    // Each fake server binds its own port and is added to the list as a single loopback server; a
    // null return from add_singleserver ends the test.
    for (const QByteArray &name : names) {
        servers.push_back(std::make_unique<FakeQ3Server>(name));
        ASSERT_TRUE(servers.back()->valid());
        ASSERT_NE(window->servers()->add_singleserver(QStringLiteral("127.0.0.1"), servers.back()->port()),
                  nullptr);
    }
    ServerListModel *model = window->serverListModel();
    // True only once the port of every fake server shows as answered in the model; one late server
    // keeps the wait going.
    auto allAnswered = [&] {
        for (const auto &s : servers)
            if (!test::answeredInList(*model, s->port()))
                return false;
        return true;
    };
    // Up to ten seconds for all three first replies.
    ASSERT_TRUE(QTest::qWaitFor(allAnswered, 10000));

    // Refresh all goes through the paced send queue and the same parsers.
    std::vector<int> before;
    // The query counts are saved so that the wait below requires a new status query from each
    // server, and not the queries of the first round.
    for (const auto &s : servers)
        before.push_back(s->statusQueries());
    // Loading the last list at startup pressed Stop; its hold-off is not
    // what this test is about.
    window->servers()->setHoldoffTicks(0);
    // The refresh is requested only after the hold-off is cleared, so its queries go out at once.
    window->servers()->refreshAll();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Every server must have seen more queries than before, and the query service's queue
            // must be empty, so no send is still waiting in the paced queue.
            for (std::size_t i = 0; i < servers.size(); ++i)
                if (servers[i]->statusQueries() <= before[i])
                    return false;
            return wiring->queryService()->queueLength() == 0;
        },
        10000));
    QTest::qWait(200);
    // The rows are read only after flushUpdates, so each check sees the model with its pending
    // changes applied.
    model->flushUpdates();

    for (std::size_t i = 0; i < servers.size(); ++i) {
        // Each node is found by address and port. All values except the hostname come from the
        // captured reply that every fake server shares.
        const auto *node = model->find_server_node("127.0.0.1", servers[i]->port());
        ASSERT_NE(node, nullptr);
        const Tserverdata &s = *node->data.server;
        EXPECT_EQ(s.hostname.bytes(), names[int(i)]);
        EXPECT_EQ(s.map.bytes(), QByteArray("oasago2"));
        EXPECT_EQ(s.actplayers, 3);
        EXPECT_EQ(s.maxplayers, 12);
        // Only bounds are checked, because loopback round trips vary from run to run.
        EXPECT_GE(s.ping, 0);
        EXPECT_LT(s.ping, 9999);
        // What the user sees in the row.
        const QModelIndex row = model->indexForNode(node, ColumnName);
        // The Name cell only needs to contain the hostname, so extra text in the cell does not
        // fail the check.
        EXPECT_TRUE(model->data(row).toString().contains(QString::fromLatin1(names[int(i)])));
        EXPECT_EQ(model->data(model->indexForNode(node, ColumnMap)).toString(), QStringLiteral("oasago2"));
        // No-Filter: every answered server is filtered.
        EXPECT_EQ(ServerListModel::categoryOf(node), ServerCategory::Filtered);
    }

    // A picture of the window for people to look at (not compared).
    if (const QString shots = qEnvironmentVariable("VANTIX_SCREENSHOT_DIR"); !shots.isEmpty()) {
        // Size and expanded tree are fixed before the grab, and the image is written only when the
        // environment variable names a folder.
        window->resize(1280, 800);
        window->serverList()->expandAll();
        QTest::qWait(300);
        window->grab().save(shots + QStringLiteral("/vantix4-window.png"));
    }

    window->close();
    // Closing the window already tears the engine down, before the wiring object itself is
    // destroyed.
    EXPECT_EQ(wiring->engine(), nullptr);
    wiring.reset();
    // Checked after the wiring is reset, so lines written during its teardown are included.
    // Startup and shutdown lines must keep this order with any other lines between them.
    expectInOrder(
        {QStringLiteral("Checking Primary Command line options"),
         QStringLiteral("Binding to all available network adapters"),
         QStringLiteral("Startup Variables initiated OK"), QStringLiteral("Helper Classes initiated OK"),
         QStringLiteral("VUDP initiated OK"), QStringLiteral("Secondary Helper Classes initiated OK"),
         QStringLiteral("Nodes initiated OK"),
         QStringLiteral("Initiating subsystem variables and interfaces"),
         QStringLiteral("Building Game Database"),
         QStringLiteral("Primary Startup Procedures Complete.. Activating Interfaces"),
         QStringLiteral("Restoring State..."), QStringLiteral("State Loading Finished."),
         QStringLiteral("Checking Tertiary Command line options"),
         QStringLiteral("Starting Shutdown Procedures..."), QStringLiteral("State Saving Finished."),
         QStringLiteral("Running Secondary Shutdown Procedures..."), QStringLiteral("Closing VUDP..."),
         QStringLiteral("Shutdown Complete. Exiting.")});
    // The last line is the last one written.
    ASSERT_FALSE(debugLines->lines.empty());
    // No line may follow the final shutdown line.
    EXPECT_EQ(debugLines->lines.back(), QStringLiteral("Shutdown Complete. Exiting."));
    // Traffic totals survive the run.
    EXPECT_GT(Settings::instance().string(SettingKey::stats_packetcount).toLongLong(), 0);
    EXPECT_GT(Settings::instance().string(SettingKey::stats_bytecount).toLongLong(), 0);
}

TEST_F(ProgramWiringTest, LastSelectedFilterSortsTheReplies)
{
    // The script's DoFilter passes only servers with more than 100 players. It is written into the
    // home and chosen as the last filter before start, so the wiring picks it up at startup.
    QFile script(installDir + QStringLiteral("/Nobody.flt"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("unit FilterServerlist;\r\n  function DoFilter: boolean;\r\n  begin\r\n"
                 "    result := actplayers > 100;\r\n  end;\r\nend.\r\n");
    script.close();
    Settings::instance().setString(SettingKey::lastfilter, QStringLiteral("Nobody"));

    const int base = freeUdpBase();
    ASSERT_NE(base, 0);
    const ProgramWiring::Options options = loopbackOptions(base);
    ProgramWiring wiring(options);
    ASSERT_TRUE(wiring.start());
    TForm1 *window = wiring.window();
    window->lastFormCreated();
    ServerListModel *model = window->serverListModel();
    // Confirms the model took the filter saved in Settings.
    EXPECT_EQ(model->filterName(), QStringLiteral("Nobody"));

    FakeQ3Server server("Loopback Filtered Out");
    ASSERT_TRUE(server.valid());
    ASSERT_NE(window->servers()->add_singleserver(QStringLiteral("127.0.0.1"), server.port()), nullptr);
    auto answered = [&] { return test::answeredInList(*model, server.port()); };
    // The first reply only lists the server; the category check waits for the reply that follows
    // refreshAll.
    ASSERT_TRUE(QTest::qWaitFor(answered, 10000));
    // Loading the last list at startup pressed Stop; its hold-off is not
    // what this test is about.
    window->servers()->setHoldoffTicks(0);
    window->servers()->refreshAll();
    // Three players is not more than a hundred: the list reply moves it out.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // flushUpdates runs inside the poll, and the node is looked up again each time, so a
            // category change still waiting in the model's updates is seen.
            model->flushUpdates();
            const auto *node = model->find_server_node("127.0.0.1", server.port());
            // Unfiltered is the opposite of the No-Filter result in the first test, where every
            // answered server ended up as Filtered.
            return node && ServerListModel::categoryOf(node) == ServerCategory::Unfiltered;
        },
        10000));
    // Closed explicitly while the fake server, declared after the wiring and destroyed before it,
    // still exists.
    wiring.close();
}

TEST_F(ProgramWiringTest, JoinServerFromTheContextMenuOpensTheJoinWindow)
{
    const int base = freeUdpBase();
    ASSERT_NE(base, 0);
    const ProgramWiring::Options options = loopbackOptions(base);
    auto wiring = std::make_unique<ProgramWiring>(options);
    ASSERT_TRUE(wiring->start());
    TForm1 *window = wiring->window();
    ASSERT_NE(window, nullptr);
    window->show();
    window->lastFormCreated();

    // The action is looked up by object name, first as a child of the context menu and then among
    // its actions, since a QAction added to a menu need not be the menu's child.
    auto *join =
        window->serverList()->contextMenu()->findChild<QAction *>(QStringLiteral("serverlist_popup_join"));
    if (join == nullptr) {
        for (QAction *a : window->serverList()->contextMenu()->actions())
            if (a->objectName() == QStringLiteral("serverlist_popup_join"))
                join = a;
    }
    ASSERT_NE(join, nullptr);
    // The join action must carry Ctrl+J as its shortcut.
    EXPECT_EQ(join->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_J));

    FakeQ3Server server("Loopback Join");
    ASSERT_TRUE(server.valid());
    ASSERT_NE(window->servers()->add_singleserver(QStringLiteral("127.0.0.1"), server.port()), nullptr);
    ServerListModel *model = window->serverListModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::answeredInList(*model, server.port()); }, 10000));

    ASSERT_NE(wiring->joinForm(), nullptr);
    // The join form exists from startup and starts hidden.
    EXPECT_FALSE(wiring->joinForm()->isVisible());
    // Without a current server the action does nothing.
    join->trigger();
    EXPECT_FALSE(wiring->joinForm()->isVisible());
    // Makes the fake server current; only after this does triggering the action open the join
    // form.
    window->servers()->set_current_server("127.0.0.1", server.port());
    ASSERT_NE(window->servers()->currentServer(), nullptr);
    join->trigger();
    EXPECT_TRUE(wiring->joinForm()->isVisible());
    // Nothing is launched here: the join ends before any reply is handled.
    wiring->joinForm()->cancel();
    window->close();
    wiring.reset();
}

TEST_F(ProgramWiringTest, MenuBarHoldsTheMasterServerMenu)
{
    const QString shipped = InstallDir::shippedDataDir();
    // The shipped menu.txt is copied into the home before start, so the master server menu has
    // entries to load.
    ASSERT_TRUE(QFile::copy(shipped + QStringLiteral("/menu.txt"), installDir + QStringLiteral("/menu.txt")));
    const int base = freeUdpBase();
    ASSERT_NE(base, 0);
    const ProgramWiring::Options options = loopbackOptions(base);
    auto wiring = std::make_unique<ProgramWiring>(options);
    ASSERT_TRUE(wiring->start());
    TForm1 *window = wiring->window();
    ASSERT_NE(window, nullptr);
    window->lastFormCreated(); // the menu is loaded at the second stage
    QCoreApplication::sendPostedEvents(); // and shown once the window handles its events
    // The debug log must record that the menu was loaded.
    EXPECT_GE(lineIndex(QStringLiteral("Loading Master Server Menu...")), 0);

    // Found by object name among the menu bar's children.
    auto *menu = window->menuBar()->findChild<QMenu *>(QStringLiteral("menu_MasterServers"));
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->actions().isEmpty());
    // The menu must also hang off one of the bar's actions, not merely exist as a child of the
    // bar.
    bool inBar = false;
    for (QAction *a : window->menuBar()->actions())
        inBar = inBar || a->menu() == menu;
    EXPECT_TRUE(inBar);
    window->close();
    wiring.reset();
}

TEST_F(ProgramWiringTest, CorruptGameListCancelEndsStartup)
{
    QFile bad(installDir + QStringLiteral("/gamelist.txt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The length is given because the literal holds zero bytes, which would cut a length taken
    // from the C string short.
    bad.write(QByteArray("\x00\x01\x02garbage\x00", 11));
    bad.close();
    int asked = 0;
    ProgramWiring::Options options;
    // Options are built by hand here instead of with loopbackOptions: only -udpbase with a free
    // base, plus -notimers.
    options.arguments = {QStringLiteral("-udpbase"), QString::number(freeUdpBase()),
                         QStringLiteral("-notimers")};
    // The callback counts its calls and answers Quit; start must then fail after exactly one
    // prompt.
    options.askCorruptGameList = [&](const QString &) {
        ++asked;
        return CorruptGameListChoice::Quit;
    };
    ProgramWiring wiring(options);
    EXPECT_FALSE(wiring.start());
    EXPECT_EQ(asked, 1);
}

TEST_F(ProgramWiringTest, CorruptGameListIgnoreLoadsTheFallback)
{
    QFile bad(installDir + QStringLiteral("/gamelist.txt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write(QByteArray("\x00\x01\x02garbage\x00", 11));
    bad.close();
    ProgramWiring::Options options;
    options.arguments = {QStringLiteral("-udpbase"), QString::number(freeUdpBase()),
                         QStringLiteral("-notimers")};
    // With UseDefaultCopy, start must succeed with a non-empty game database;
    // gamelist_fallback.txt, seeded in SetUp, is the only other list in the home.
    options.askCorruptGameList = [](const QString &) { return CorruptGameListChoice::UseDefaultCopy; };
    ProgramWiring wiring(options);
    ASSERT_TRUE(wiring.start());
    EXPECT_FALSE(wiring.games().current()->games().empty());
    wiring.close();
}

TEST_F(ProgramWiringTest, BadUdpBaseEndsStartup)
{
    ProgramWiring::Options options;
    // A -udpbase that is not a number makes start fail before any engine is created.
    options.arguments = {QStringLiteral("-udpbase"), QStringLiteral("notanumber")};
    ProgramWiring wiring(options);
    EXPECT_FALSE(wiring.start());
    EXPECT_EQ(wiring.engine(), nullptr);
}

TEST(SingleInstance, SecondClaimInTheSameRuntimeFolderIsSecondary)
{
    // A private runtime folder with owner-only permissions is put into XDG_RUNTIME_DIR, so both
    // guards claim inside it; the old value is put back at the end.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    {
        SingleInstanceGuard first(QStringLiteral("vantix4-test.instance"));
        ASSERT_EQ(first.claim(), SingleInstanceGuard::Role::Primary);
        int raised = 0;
        // Counts the raise requests received by the primary guard.
        QObject::connect(&first, &SingleInstanceGuard::raiseRequested, [&] { ++raised; });
        SingleInstanceGuard second(QStringLiteral("vantix4-test.instance"));
        // A second claim under the same name must be Secondary, and the primary must see one raise
        // request within five seconds.
        EXPECT_EQ(second.claim(), SingleInstanceGuard::Role::Secondary);
        EXPECT_TRUE(QTest::qWaitFor([&] { return raised == 1; }, 5000));
    }
    qputenv("XDG_RUNTIME_DIR", saved);
}

} // namespace
} // namespace vantix

namespace vantix {
namespace {

// The servers of a web list fetched by a menu command reach the list and are
// queried: a loopback HTTP server hands out the address of a fake server.
TEST_F(ProgramWiringTest, WebListFromTheMenuIsListedAndQueried)
{
    const int base = freeUdpBase();
    ASSERT_NE(base, 0);
    const ProgramWiring::Options options = loopbackOptions(base);
    ProgramWiring wiring(options);
    ASSERT_TRUE(wiring.start());
    TForm1 *window = wiring.window();
    window->lastFormCreated();
    // The hold-off is cleared before the web list arrives, so the servers it brings in are queried
    // at once.
    window->servers()->setHoldoffTicks(0);
    ASSERT_NE(wiring.menuRunner(), nullptr);

    FakeQ3Server server("Loopback From The Web");
    ASSERT_TRUE(server.valid());
    test::LocalHttpServer http;
    http.route(QStringLiteral("/servers.txt"), "127.0.0.1:" + QByteArray::number(server.port()) + "\r\n");
    // The menu command is "webmaster-", then the list's URL, then "*Q3*", encoded as Latin-1.
    wiring.menuRunner()->runCommand(("webmaster-" + http.url(QStringLiteral("/servers.txt")) + "*Q3*").toLatin1());

    ServerListModel *model = window->serverListModel();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return test::answeredInList(*model, server.port()) && server.statusQueries() > 0; }, 10000));
    wiring.close();
}

} // namespace
} // namespace vantix
