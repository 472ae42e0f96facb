// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/JoinSession.h"
#include "JoinTestKit.h"
#include "join/GameLauncher.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantix;
using vantix::test::JoinKit;

namespace {

// Stores every payload sent, but only the host and port of the last one. flushes counts calls to
// flushPingCache.
class FakeSocket : public JoinQuerySender
{
public:
    void joinquery(const QByteArray &host, int port, const QByteArray &data) override
    {
        sent.append(data);
        lastHost = host;
        lastPort = port;
    }
    void flushPingCache() override { ++flushes; }
    QList<QByteArray> sent;
    QByteArray lastHost;
    int lastPort = 0;
    int flushes = 0;
};

// isRunning reports the running flag. start always counts the attempt, and by default it fails.
// The "not set up" reason is written only when a reason pointer is given.
class FakeAntiCheat : public AntiCheatClient
{
public:
    bool isRunning() override { return running; }
    void requestClose() override { ++closeRequests; }
    bool start(QString *reason) override
    {
        ++starts;
        if (!startWorks && reason)
            *reason = QStringLiteral("not set up");
        return startWorks;
    }
    bool running = false;
    bool startWorks = false;
    int closeRequests = 0;
    int starts = 0;
};

// Acts as both the filter and its source. compileActive snapshots outcome into a Copy, so changing
// outcome later does not change a filter that was already compiled.
class FakeFilter : public JoinFilter, public JoinFilterSource
{
public:
    JoinFilterOutcome run(const Tserverdata &) override { return outcome; }
    std::unique_ptr<JoinFilter> compileActive() override
    {
        class Copy : public JoinFilter
        {
        public:
            explicit Copy(JoinFilterOutcome o) : m_o(std::move(o)) {}
            JoinFilterOutcome run(const Tserverdata &) override { return m_o; }

        private:
            JoinFilterOutcome m_o;
        };
        return std::make_unique<Copy>(outcome);
    }
    JoinFilterOutcome outcome;
};

// A Quake 3 server whose answer is changed between replies.
Tserverdata reply(int current, int max, int reserved = 0, int passworded = 0)
{
    Tserverdata s;
    s.hostname = "Farm Server";
    s.modtype = "baseq3";
    s.gametype = "Q3";
    s.map = "q3dm17";
    s.actplayers = current;
    s.maxplayers = max;
    s.resplayers = reserved;
    s.passworded = passworded;
    s.ping = 12;
    s.serverver = "ioq3 1.36";
    // The single rule keeps the rules list non-empty. The override test clears it to show that a
    // session waits when rules are missing.
    s.rules.push_back({"sv_hostname", "Farm Server"});
    return s;
}

// Members are constructed in declaration order. launcher needs kit, and session needs socket, kit,
// launcher, antiCheat and filter, so these must all be declared above it.
struct Rig
{
    JoinKit kit;
    FakeSocket socket;
    FakeAntiCheat antiCheat;
    FakeFilter filter;
    GameLauncher launcher{kit.settings(), kit.games(), kit.path("install")};
    JoinSession session{socket, kit.settings(), kit.games(), launcher, antiCheat, &filter};
    QStringList log;

    Rig()
    {
        // Only the text of each log line is kept. The other two signal arguments are dropped.
        QObject::connect(&session, &JoinSession::logLine,
                         [this](const QString &, int, const QString &text) { log.append(text); });
    }
    Tserverdata selected(const char *code = "Q3")
    {
        // Both the query port and the game port are 27960, which is the Quake 3 rows' default port
        // in the kit's list.
        return JoinKit::server(code, "", "ioq3 1.36", 27960, 27960);
    }
};

} // namespace

TEST(JoinSession, PreparesQueriesAndSendsThemOnTheJoinSocket)
{
    Rig rig;
    rig.session.start(rig.selected());
    EXPECT_EQ(rig.log.value(0), QStringLiteral("<clRed>Gametype detected as \"Q3\"</>"));
    EXPECT_EQ(rig.log.value(1), QStringLiteral("<clGreen>Attempting to Connect...</>"));
    // The interval is 500 ms before the first tick and 1000 ms after it.
    EXPECT_EQ(rig.session.queryInterval(), 500);
    rig.session.queryTick();
    // One tick sends one status query to the server's address and port, and flushes the ping cache
    // once.
    ASSERT_EQ(rig.socket.sent.size(), 1);
    EXPECT_EQ(rig.socket.sent.at(0), QByteArray("\xFF\xFF\xFF\xFFgetstatus"));
    EXPECT_EQ(rig.socket.lastHost, QByteArray("127.0.0.1"));
    EXPECT_EQ(rig.socket.lastPort, 27960);
    EXPECT_EQ(rig.socket.flushes, 1);
    EXPECT_EQ(rig.log.last(), QStringLiteral("-> Status query sent"));
    EXPECT_EQ(rig.session.queryInterval(), 1000);
}

TEST(JoinSession, NoGameCodeComesFromThePort)
{
    Rig rig;
    // With no game code, the query port 7778 matches the ",7778," default ports of the Unreal
    // Tournament row.
    rig.session.start(JoinKit::server("", "", "", 7778, 7777));
    EXPECT_EQ(rig.session.record().gametype, "UT");
    EXPECT_EQ(rig.log.value(0), QStringLiteral("<clRed>Gametype detected as \"UT\"</>"));
    rig.session.stop();
    rig.log.clear();
    // Port 1 matches no row, so the session logs that it cannot join.
    rig.session.start(JoinKit::server("", "", "", 1, 1));
    EXPECT_EQ(rig.log.value(0),
              QStringLiteral(
                  "<clRed>We could not determine the gametype of this game and are unable to join it.</>"));
}

TEST(JoinSession, MatchKeyOverridesAnUnknownCode)
{
    Rig rig;
    // "bf1942" is not one of the list's codes, but it equals the Battlefield row's match key, so
    // the game type becomes that row's code.
    rig.session.start(rig.selected("bf1942"));
    EXPECT_EQ(rig.session.record().gametype, "BF1942");
    EXPECT_TRUE(rig.log.contains(QStringLiteral("<clRed>Gametype Overridden by gamelist.txt to BF1942</>")));
}

// The full server becomes free: the stand-in game is launched with +connect.
TEST(JoinSession, WaitsForAFreeSlotThenLaunches)
{
    Rig rig;
    QSignalSpy finished(&rig.session, &JoinSession::finished);
    QSignalSpy launched(&rig.launcher, &GameLauncher::launched);
    rig.session.start(rig.selected());
    rig.session.queryTick();

    // 16 of 16 with 2 reserved leaves 14 public slots. 14 players still fill them, and 13 leave
    // one free, which is when the launch happens.
    const Tserverdata full = reply(16, 16, 2);
    rig.session.handleReply(1, &full);
    EXPECT_TRUE(rig.session.wasFull());
    EXPECT_FALSE(rig.session.launching());
    // The players label is built from ping 12 and the current, maximum and reserved counts.
    EXPECT_EQ(rig.session.labels().players, QStringLiteral("12ms : 16 of 16 (2 reserved)"));
    EXPECT_EQ(rig.session.labels().game, QStringLiteral("Q3 / baseq3"));
    EXPECT_EQ(rig.session.labels().status, QStringLiteral("Farm Server"));

    const Tserverdata stillFull = reply(14, 16, 2);
    rig.session.handleReply(1, &stillFull);
    EXPECT_FALSE(rig.kit.hasRecord());

    const Tserverdata free = reply(13, 16, 2);
    rig.session.handleReply(1, &free);
    EXPECT_TRUE(rig.session.launching());
    ASSERT_EQ(launched.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(rig.session.active());
    const auto record = rig.kit.takeRecord();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->program, QStringLiteral("ioquake3"));
    // The command ends with +connect, address:gameport and +password. Nothing follows "+password"
    // when no password was given.
    EXPECT_EQ(record->arguments.mid(6), (QStringList{"+connect", "127.0.0.1:27960", "+password"}));
    // Replies after the launch started are ignored.
    rig.session.handleReply(1, &free);
    EXPECT_EQ(launched.count(), 1);
}

TEST(JoinSession, NotifyAsksBeforeJoiningAFreedServer)
{
    Rig rig;
    // With join_notify on, a freed server raises a notice instead of launching.
    rig.kit.settings().setBoolean(SettingKey::join_notify, true);
    QSignalSpy notice(&rig.session, &JoinSession::spaceAvailable);
    QSignalSpy balloon(&rig.session, &JoinSession::balloonRequested);
    QSignalSpy launched(&rig.launcher, &GameLauncher::launched);
    rig.session.start(rig.selected());
    const Tserverdata full = reply(16, 16);
    const Tserverdata free = reply(15, 16);
    rig.session.handleReply(1, &full);
    rig.session.handleReply(1, &free);
    ASSERT_EQ(notice.count(), 1);
    EXPECT_EQ(balloon.last().at(0).toString(), QStringLiteral("Vantix 4 :// Space Now Available"));
    EXPECT_EQ(balloon.last().at(1).toString(),
              QStringLiteral("Do you still want to join Q3/baseq3/127.0.0.1:27960 ?"));
    rig.session.handleReply(1, &free);
    // While the notice is still unanswered, more free replies neither repeat it nor launch.
    EXPECT_EQ(notice.count(), 1); // shown once, not once per reply
    EXPECT_EQ(launched.count(), 0);
    // Once the user accepts, the next free reply launches.
    rig.session.notifyAccepted();
    rig.session.handleReply(1, &free);
    EXPECT_EQ(launched.count(), 1);
    EXPECT_TRUE(rig.kit.takeRecord().has_value());
}

TEST(JoinSession, OverrideLaunchesAFullServerWithRulesMissing)
{
    Rig rig;
    QSignalSpy launched(&rig.launcher, &GameLauncher::launched);
    Tserverdata selected = JoinKit::server("HL", "", "1.1.2.7", 27015, 27015);
    rig.session.start(selected);
    Tserverdata info = reply(20, 20);
    info.gametype = "HL";
    info.modtype = "cstrike";
    info.rules.clear();
    info.serverver = "1.1.2.7";
    // The reply is full at 20 of 20 and has no rules, and two replies in a row do not launch.
    rig.session.handleReply(1, &info);
    rig.session.handleReply(1, &info);
    EXPECT_EQ(launched.count(), 0); // the rules never came
    // After setOverride, the next reply launches even though the server is full and the rules are
    // missing.
    rig.session.setOverride();
    rig.session.handleReply(1, &info);
    EXPECT_EQ(launched.count(), 1);
    const auto record = rig.kit.takeRecord();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->program, QStringLiteral("hl_linux"));
}

TEST(JoinSession, RulesReplyClearsTheRulesQuery)
{
    Rig rig;
    rig.session.start(JoinKit::server("HL", "", "", 27015, 27015));
    // An HL session prepares a rules query along with the status query.
    EXPECT_FALSE(rig.session.queries().rules.isEmpty());
    Tserverdata rules;
    rules.rules.push_back({"mp_timelimit", "30"});
    // A reply given with 3 and a rule list clears only the rules query. The status query stays.
    rig.session.handleReply(3, &rules);
    EXPECT_TRUE(rig.session.queries().rules.isEmpty());
    EXPECT_FALSE(rig.session.queries().status.isEmpty());
}

TEST(JoinSession, SavedPasswordLaunchesWithoutPrompt)
{
    Rig rig;
    // Saved passwords are looked up by "ip:port" under the Servers kind.
    rig.kit.settings().setPassword(PasswordKind::Servers, QStringLiteral("127.0.0.1:27960"),
                                   QStringLiteral("hunter2"));
    QSignalSpy prompt(&rig.session, &JoinSession::passwordPromptRequested);
    rig.session.start(rig.selected());
    const Tserverdata locked = reply(1, 16, 0, 1);
    rig.session.handleReply(1, &locked);
    EXPECT_EQ(prompt.count(), 0);
    EXPECT_EQ(rig.session.labels().password, QStringLiteral("PASSWORDED"));
    const auto record = rig.kit.takeRecord();
    ASSERT_TRUE(record.has_value());
    // The saved password is the last argument, after +password. The checks below make sure it
    // never shows up in the log.
    EXPECT_EQ(record->arguments.last(), QStringLiteral("hunter2"));
    for (const QString &line : rig.log)
        EXPECT_FALSE(line.contains(QStringLiteral("hunter2")));
}

TEST(JoinSession, PasswordPromptThenSavedPassword)
{
    Rig rig;
    QSignalSpy prompt(&rig.session, &JoinSession::passwordPromptRequested);
    QSignalSpy launched(&rig.launcher, &GameLauncher::launched);
    rig.session.start(rig.selected());
    const Tserverdata locked = reply(1, 16, 0, 1);
    rig.session.handleReply(1, &locked);
    rig.session.handleReply(1, &locked);
    // Two locked replies raise the prompt only once, and nothing is launched while it is open.
    EXPECT_EQ(prompt.count(), 1);
    EXPECT_EQ(launched.count(), 0);
    // Passing true saves the entered password under the server's "ip:port", and the next locked
    // reply launches with it.
    rig.session.passwordEntered(QStringLiteral("open sesame"), true);
    EXPECT_EQ(rig.kit.settings().password(PasswordKind::Servers, QStringLiteral("127.0.0.1:27960")),
              QStringLiteral("open sesame"));
    rig.session.handleReply(1, &locked);
    EXPECT_EQ(launched.count(), 1);
    EXPECT_TRUE(rig.kit.takeRecord().has_value());
}

TEST(JoinSession, KeepFromJoiningHolds)
{
    Rig rig;
    // The hold is set before start, so even a free server is not launched.
    rig.session.setKeepFromJoining(true);
    rig.session.start(rig.selected());
    const Tserverdata free = reply(1, 16);
    rig.session.handleReply(1, &free);
    EXPECT_FALSE(rig.session.launching());
}

TEST(JoinSession, AntiCheatRequiredAndMissing)
{
    Rig rig;
    QSignalSpy failed(&rig.session, &JoinSession::failed);
    rig.session.start(rig.selected());
    Tserverdata cd = reply(1, 16);
    // The server requires the anti-cheat program. The fake is not running and its start fails, so
    // the join stops.
    cd.anticheat = "Cheating Death Required";
    rig.session.handleReply(1, &cd);
    EXPECT_TRUE(rig.log.contains(QStringLiteral("[!] Cheating-Death not found running")));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(),
              QStringLiteral("Unable to start Cheating Death\nPlease check you have entered the proper "
                             "program location in SETUP"));
    // The failure signal carries the message, the kind "anticheat" and the program's name, and
    // nothing is started.
    EXPECT_EQ(failed.at(0).at(1).toString(), QStringLiteral("anticheat"));
    EXPECT_EQ(failed.at(0).at(2).toString(), QStringLiteral("Cheating-Death"));
    EXPECT_FALSE(rig.kit.hasRecord());
}

TEST(JoinSession, AntiCheatNotWantedIsClosed)
{
    Rig rig;
    // The anti-cheat program is running but the server does not ask for it, so the session asks it
    // to close once and still launches.
    rig.antiCheat.running = true;
    rig.session.start(rig.selected());
    const Tserverdata free = reply(1, 16);
    rig.session.handleReply(1, &free);
    EXPECT_EQ(rig.antiCheat.closeRequests, 1);
    EXPECT_TRUE(rig.log.contains(QStringLiteral("[!] Terminating Cheating-Death")));
    EXPECT_TRUE(rig.kit.takeRecord().has_value());
}

TEST(JoinSession, FilterValuesSurviveToTheNextJoin)
{
    Rig rig;
    rig.filter.outcome.commandline = QStringLiteral("+set r_fullscreen 0");
    rig.session.start(rig.selected());
    const Tserverdata free = reply(1, 16);
    rig.session.handleReply(1, &free);
    auto record = rig.kit.takeRecord();
    ASSERT_TRUE(record.has_value());
    // The filter's command line comes first in the game's arguments.
    EXPECT_EQ(record->arguments.mid(0, 3), (QStringList{"+set", "r_fullscreen", "0"}));

    // The filter's outcome is cleared before the second join. The same arguments still appear, so
    // the session keeps the earlier filter values.
    rig.filter.outcome = {};
    rig.session.start(rig.selected());
    rig.session.handleReply(1, &free);
    record = rig.kit.takeRecord();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->arguments.mid(0, 3), (QStringList{"+set", "r_fullscreen", "0"}));
}

TEST(JoinSession, ElapsedTimeWrapsIntoMinutes)
{
    Rig rig;
    rig.session.start(rig.selected());
    // Each tick is one second, so 61 ticks read as 01 minute and 01 second.
    for (int i = 0; i < 61; ++i)
        rig.session.elapsedTick();
    EXPECT_EQ(rig.session.elapsedMinutes(), QStringLiteral("01"));
    EXPECT_EQ(rig.session.elapsedSeconds(), QStringLiteral("01"));
}
