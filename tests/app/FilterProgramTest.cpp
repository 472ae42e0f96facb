// SPDX-License-Identifier: GPL-3.0-or-later
// Filters in the running program: the list re-filed when the selected filter
// changes and after a list loads, and the join-time filter's VX_commandline
// reaching a stand-in game's arguments. Fake Quake 3 servers on loopback.
#include "app/AppTestKit.h"
#include "app/EngineQueryService.h"
#include "app/FilterWiring.h"
#include "app/ProgramWiring.h"
#include "filters/gui/FilterMenu.h"
#include "join/gui/Tjoinform.h"
#include "serverlist/gui/ServerListModel.h"
#include "serverlist/gui/ServerListView.h"
#include "serverlist/gui/TServers.h"
#include "services/DebugLog.h"
#include "services/Settings.h"
#include "ui/TForm1.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace vantix {
namespace {

using test::FakeQ3Server;

// Wraps a filter body in the unit text the program loads from a ".flt" file, with CRLF line ends.
// The body sets result, and may also set the command-line variables.
QString filterUnit(const QString &body)
{
    return QStringLiteral("unit FilterServerlist;\r\n  function DoFilter: boolean;\r\n  begin\r\n") + body +
           QStringLiteral("\r\n  end;\r\nend.\r\n");
}

class FilterProgramTest : public ::testing::Test
{
protected:
    // Each test gets its own install folder and settings store, and only the shipped gamelist.txt
    // is copied in.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        installDir = test::prepareProgramHome(m_dir, {"gamelist.txt"});
        ASSERT_TRUE(QDir(installDir).exists());
    }

    // Returns null when no four free ports are found or the program fails to start, so callers
    // must ASSERT on the result. Texts the program would show to the user are collected in
    // messages, so a test can expect there were none.
    std::unique_ptr<ProgramWiring> startProgram()
    {
        const int base = test::freeUdpBase();
        if (base == 0)
            return nullptr;
        ProgramWiring::Options options = test::loopbackOptions(base);
        options.message = [this](const QString &text) { messages << text; };
        auto wiring = std::make_unique<ProgramWiring>(options);
        if (!wiring->start())
            return nullptr;
        wiring->window()->lastFormCreated();
        wiring->window()->servers()->setHoldoffTicks(0);
        return wiring;
    }

    // An ASSERT inside this void helper returns only from the helper; the test records the failure
    // and keeps running.
    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(installDir + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Both servers answered and the send queue drained.
    static bool answered(ProgramWiring &wiring, const std::vector<int> &ports)
    {
        for (int port : ports)
            if (!test::answeredInList(*wiring.window()->serverListModel(), port))
                return false;
        // The empty queue keeps a test from going on while queries it sent are still unanswered.
        return wiring.queryService()->queueLength() == 0;
    }

    static ServerCategory categoryOf(ProgramWiring &wiring, int port)
    {
        const auto *node = wiring.window()->serverListModel()->find_server_node("127.0.0.1", port);
        // A port that is not in the list reads as NotQueried, so a missing server fails any
        // category expectation.
        return node ? ServerListModel::categoryOf(node) : ServerCategory::NotQueried;
    }

    QString installDir;
    QStringList messages;

private:
    QTemporaryDir m_dir;
};

// Accepts a server only when its host name contains "Bravo", because pos gives 0 when the text is
// absent.
const QByteArray kBravoOnly =
    filterUnit(QStringLiteral("    result := pos('Bravo', hostname) > 0;")).toLatin1();

TEST_F(FilterProgramTest, SelectingAFilterRefilesTheListAndKeepsTheCurrentServer)
{
    auto wiring = startProgram();
    ASSERT_TRUE(wiring);
    TForm1 *window = wiring->window();
    FakeQ3Server alpha("Loopback Alpha"), bravo("Loopback Bravo");
    ASSERT_TRUE(alpha.valid() && bravo.valid());
    ASSERT_NE(window->servers()->add_singleserver(QStringLiteral("127.0.0.1"), alpha.port()), nullptr);
    ASSERT_NE(window->servers()->add_singleserver(QStringLiteral("127.0.0.1"), bravo.port()), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered(*wiring, {alpha.port(), bravo.port()}); }, 10000));
    // With no filter chosen, every server that answered is filed as Filtered.
    EXPECT_EQ(categoryOf(*wiring, alpha.port()), ServerCategory::Filtered);
    EXPECT_EQ(categoryOf(*wiring, bravo.port()), ServerCategory::Filtered);

    ServerListModel *model = window->serverListModel();
    // Both the view's current row and the servers' current server are set to Alpha, so the checks
    // below can tell whether each one followed Alpha through the re-filing.
    window->serverList()->setCurrentIndex(
        model->indexForNode(model->find_server_node("127.0.0.1", alpha.port())));
    window->servers()->set_current_server("127.0.0.1", alpha.port());

    writeFile(QStringLiteral("Bravo only.flt"), kBravoOnly);
    FilterMenu *menu = wiring->filters()->menu();
    ASSERT_NE(menu, nullptr);
    // The file must be in the menu's list before selectFilter can find it by name.
    menu->build_filter_list();
    ASSERT_TRUE(wiring->selectFilter(QStringLiteral("Bravo only")));
    // Re-filed at once, by the whole-list pass, not by later replies.
    EXPECT_EQ(categoryOf(*wiring, alpha.port()), ServerCategory::Unfiltered);
    EXPECT_EQ(categoryOf(*wiring, bravo.port()), ServerCategory::Filtered);
    ASSERT_TRUE(wiring->filters()->lastPass().has_value());
    // Two: the one pass ran the filter on both servers in the list.
    EXPECT_EQ(wiring->filters()->lastPass()->evaluated, 2);
    EXPECT_EQ(menu->selector()->currentText(), QStringLiteral("Bravo only"));
    EXPECT_EQ(model->filterName(), QStringLiteral("Bravo only"));
    EXPECT_EQ(Settings::instance().string(SettingKey::lastfilter), QStringLiteral("Bravo only"));
    // The current row and server moved with their server.
    const auto *current = model->nodeFromIndex(window->serverList()->currentIndex());
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->data.server->port, alpha.port());
    ASSERT_NE(window->servers()->currentServer(), nullptr);
    EXPECT_EQ(window->servers()->currentServer()->port, alpha.port());

    // F6 on an unchanged filter moves nothing; "No-Filter" files everything as filtered.
    menu->action("filter_menu_refilter")->trigger();
    EXPECT_TRUE(wiring->filters()->lastPass()->toFiltered.empty());
    EXPECT_TRUE(wiring->filters()->lastPass()->toUnfiltered.empty());
    ASSERT_TRUE(wiring->selectFilter(QStringLiteral("No-Filter")));
    EXPECT_EQ(categoryOf(*wiring, alpha.port()), ServerCategory::Filtered);
    // No step above showed a message to the user.
    EXPECT_TRUE(messages.isEmpty());
    wiring->close();
}

TEST_F(FilterProgramTest, ALoadedListIsRefiledByTheSelectedFilter)
{
    // The servers outlive both runs, so the list saved by the first run still points at live ports
    // in the second.
    FakeQ3Server alpha("Loopback Alpha"), bravo("Loopback Bravo");
    ASSERT_TRUE(alpha.valid() && bravo.valid());
    {
        // First run without a filter: both answer, both filtered, and the
        // list is saved when the program closes.
        auto wiring = startProgram();
        ASSERT_TRUE(wiring);
        wiring->window()->servers()->add_singleserver(QStringLiteral("127.0.0.1"), alpha.port());
        wiring->window()->servers()->add_singleserver(QStringLiteral("127.0.0.1"), bravo.port());
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered(*wiring, {alpha.port(), bravo.port()}); }, 10000));
        EXPECT_EQ(categoryOf(*wiring, alpha.port()), ServerCategory::Filtered);
        wiring->close();
    }
    // The filter is written and selected between the runs, so the second start loads it as the
    // active filter.
    writeFile(QStringLiteral("Bravo only.flt"), kBravoOnly);
    Settings::instance().setString(SettingKey::lastfilter, QStringLiteral("Bravo only"));

    // Second run: the saved list loads with both servers filtered; the pass
    // after the load moves Alpha out without asking either server anything.
    auto wiring = startProgram();
    ASSERT_TRUE(wiring);
    EXPECT_EQ(wiring->filters()->active().name(), QStringLiteral("Bravo only"));
    ASSERT_TRUE(wiring->filters()->lastPass().has_value());
    // The pass after the load has already finished when start returns, so the categories below are
    // checked without waiting for any reply.
    EXPECT_EQ(wiring->filters()->lastPass()->status, FilterPassReport::Status::Done);
    EXPECT_EQ(categoryOf(*wiring, alpha.port()), ServerCategory::Unfiltered);
    EXPECT_EQ(categoryOf(*wiring, bravo.port()), ServerCategory::Filtered);
    wiring->close();
}

TEST_F(FilterProgramTest, JoinTimeFilterArgumentsReachTheLaunchedGame)
{
    // One game, a stand-in that records its arguments.
    const QString record = installDir + QStringLiteral("/record");
    const QString exe = installDir + QStringLiteral("/ioquake3");
    // The script writes one argument per line to a ".tmp" file and then renames it, so the wait
    // below sees the record only when it is complete.
    writeFile(QStringLiteral("ioquake3"), "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                              record.toLocal8Bit() + ".tmp'\nmv '" + record.toLocal8Bit() +
                                              ".tmp' '" + record.toLocal8Bit() + "'\n");
    QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // One game-list line with its fields joined by char(0xFF). "exe_q3" names the setting that is
    // pointed at the script below.
    QList<QByteArray> fields{"Quake 3", "Q3", "", "1", "2", "exe_q3", "par_q3", "",
                             ",27960,", "",   "", "",  "",  "",       "",       ""};
    writeFile(QStringLiteral("gamelist.txt"), fields.join(char(0xFF)) + "\n");
    Settings::instance().setRawString(QStringLiteral("exe_q3"), exe);
    // The filter accepts no server but sets text to put before the arguments (the server's mod)
    // and after them (its player count).
    writeFile(
        QStringLiteral("Launch args.flt"),
        filterUnit(QStringLiteral("    VX_commandline := '+set fs_game ' + modtype;\r\n"
                                  "    VX_commandline_append := '+set cl_ping ' + IntToStr(actplayers);\r\n"
                                  "    result := false;"))
            .toLatin1());
    Settings::instance().setString(SettingKey::lastfilter, QStringLiteral("Launch args"));

    auto wiring = startProgram();
    ASSERT_TRUE(wiring);
    TForm1 *window = wiring->window();
    FakeQ3Server server("Loopback Join");
    ASSERT_TRUE(server.valid());
    window->servers()->add_singleserver(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered(*wiring, {server.port()}); }, 10000));
    // On failure the collected messages are printed.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    // "No-Filter" keeps the text, and the join window still runs it.
    ASSERT_TRUE(wiring->selectFilter(QStringLiteral("No-Filter")));

    window->servers()->set_current_server("127.0.0.1", server.port());
    QAction *join = nullptr;
    // The join action is found by its object name among the list's context-menu actions.
    for (QAction *a : window->serverList()->contextMenu()->actions())
        if (a->objectName() == QStringLiteral("serverlist_popup_join"))
            join = a;
    ASSERT_NE(join, nullptr);
    join->trigger();
    // If the game never starts, the join window's log is printed to explain why.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 10000))
        << wiring->joinForm()->logText().toStdString();
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One argument per line; SkipEmptyParts drops the empty piece after the last newline.
    const QStringList args = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // At least seven: three prepended words, "+connect" and its address, then three appended
    // words.
    ASSERT_GE(args.size(), 7) << args.join(QLatin1Char(' ')).toStdString();
    // From the captured reply: its mod is "baseoa", and its 3 players become the appended value
    // "3".
    EXPECT_EQ(args.mid(0, 3), (QStringList{"+set", "fs_game", "baseoa"}));
    EXPECT_EQ(args.mid(args.size() - 3), (QStringList{"+set", "cl_ping", "3"}));
    const qsizetype connect = args.indexOf(QStringLiteral("+connect"));
    // The connect part must come after the three prepended words.
    ASSERT_GE(connect, 3);
    EXPECT_EQ(args.at(connect + 1), QStringLiteral("127.0.0.1:") + QString::number(server.port()));
    wiring->close();
}

} // namespace
} // namespace vantix
