// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/Ttcp.h"
#include "FakeGameSpyMaster.h"
#include "masters/GameSpyIpList.h"
#include "services/DebugLog.h"
#include "support/TestData.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

using vantix::GameSpyIpList;
using vantix::Ttcp;
using vantix::test::FakeGameSpyMaster;

namespace {

// Keeps every log line written while a test runs.
class LogCapture
{
public:
    // Connects to the DebugLog singleton for the object's lifetime and stores each line with its
    // level, in arrival order.
    LogCapture()
    {
        m_connection =
            QObject::connect(&vantix::DebugLog::instance(), &vantix::DebugLog::line,
                             [this](int level, const QString &text) { lines.emplace_back(level, text); });
    }
    ~LogCapture() { QObject::disconnect(m_connection); }

    bool has(int level, const QString &text) const
    {
        // Level and text must both match exactly.
        return std::find(lines.begin(), lines.end(), std::pair(level, text)) != lines.end();
    }
    bool anyContains(const QString &text) const
    {
        // Searches texts only, at any level. Mostly used to prove something was never logged.
        return std::any_of(lines.begin(), lines.end(),
                           [&](const auto &l) { return l.second.contains(text); });
    }
    // Position of a line, or -1.
    int indexOf(const QString &text) const
    {
        // Returns the first exact match. The tests compare these positions to check the order in
        // which lines were written.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].second == text)
                return int(i);
        }
        return -1;
    }

    // Public so tests can count lines themselves.
    std::vector<std::pair<int, QString>> lines;

private:
    QMetaObject::Connection m_connection;
};

class DebugModeOn
{
public:
    // Debug mode turns on the wire echo. The destructor switches it off even when an ASSERT leaves
    // the test early, so later tests start without it.
    DebugModeOn() { vantix::DebugLog::instance().setDebugMode(true); }
    ~DebugModeOn() { vantix::DebugLog::instance().setDebugMode(false); }
};

// A key field whose odd positions 3 to 13 spell the key, with filler around.
QString keyFieldFor(const QByteArray &key, char filler = 'q')
{
    // With key "Z5Nfb0" and filler 'q' this builds "qqZq5qNqfqbq0": one leading filler, then
    // filler and key character alternately. That puts the key at positions 3, 5, ..., 13 of 13.
    QString field;
    field += QChar(filler);
    for (const char c : key) {
        field += QChar(filler);
        field += QChar(c);
    }
    return field;
}

// Three items and the end marker, 68 bytes. The fake sends it unchanged, so the reply can be
// compared byte for byte.
const QByteArray kList = "\\ip\\192.0.2.1:7777\\ip\\198.51.100.2:27960\\ip\\203.0.113.3:28000\\final\\";

struct ExchangeRun
{
    Ttcp::Result result;
    // Counts finished() emissions; the tests expect exactly one.
    int finishedCount = 0;
    QList<Ttcp::ProgressReport> reports;
    QStringList messages;
};

// Runs one exchange against the fake and waits (bounded) for its end.
ExchangeRun runExchange(Ttcp &tcp, FakeGameSpyMaster &master, const QString &keyField, const QString &game,
                        const QString &filter = {}, const QString &location = QStringLiteral("0"))
{
    ExchangeRun run;
    tcp.setMaster(QStringLiteral("127.0.0.1"), master.port());
    // All lambdas capture the local run by reference. The disconnect at the end keeps them from
    // writing to it after return.
    QObject::connect(&tcp, &Ttcp::progress, [&](const Ttcp::ProgressReport &r) { run.reports.append(r); });
    QObject::connect(&tcp, &Ttcp::userMessage, [&](const QString &m) { run.messages.append(m); });
    QSignalSpy spy(&tcp, &Ttcp::finished);
    QObject::connect(&tcp, &Ttcp::finished, [&](const Ttcp::Result &r) {
        run.result = r;
        ++run.finishedCount;
    });
    EXPECT_TRUE(tcp.fetch_gamespy_list(keyField, game, filter, location));
    // Bounded wait: a hung exchange fails the test after 15 s instead of blocking it.
    EXPECT_TRUE(spy.wait(15000)) << "exchange did not end";
    QCoreApplication::processEvents(); // late signals must not bring a second finished()
    // Dropping every connection from tcp also lets a test reuse the same Ttcp for another run
    // without doubled handlers.
    QObject::disconnect(&tcp, nullptr, nullptr, nullptr);
    return run;
}

// Each test gets a fresh, empty install directory and a log capture that starts before the
// exchange.
class TtcpExchange : public ::testing::Test
{
protected:
    // An empty installation directory: the library comes from the program's
    // library directory, the second place searched.
    QTemporaryDir installdir;
    LogCapture log;
};

} // namespace

TEST_F(TtcpExchange, PublicVectorsEarnTheListFromTheMaster)
{
    struct Case
    {
        QByteArray greeting;
        QByteArray key;
        QByteArray game;
        QByteArray validate;
    };
    const QList<Case> cases = {
        {vantix::test::readData("reference/gamespy-master-tcp-greeting-epic-wookie.bin"), "Z5Nfb0", "ut",
         "2/TYFMRc"},
        {"\\basic\\\\secure\\TXKOAT", "d4kZca", "gamespy2", "UpkV3Mfn"},
        {"\\basic\\\\secure\\ABCDEF\\final\\", "kbeafe", "somegame", "iJbjNilG"},
    };
    for (const Case &c : cases) {
        // A fresh fake and a fresh Ttcp per case keep received lines and connection state apart
        // between cases.
        FakeGameSpyMaster master;
        master.greeting = c.greeting;
        master.expectedValidateLine =
            "\\gamename\\" + c.game + "\\location\\0\\validate\\" + c.validate + "\\final\\\r\n";
        master.list = kList;
        Ttcp tcp(installdir.path());
        const ExchangeRun run = runExchange(tcp, master, keyFieldFor(c.key), QString::fromLatin1(c.game));

        EXPECT_TRUE(master.validated()) << master.receivedLines().value(0).constData();
        ASSERT_EQ(master.receivedLines().size(), 2);
        // With no filter, the list request carries no gametype field.
        EXPECT_EQ(master.receivedLines().at(1), "\\list\\\\gamename\\" + c.game + "\\final\\\r\n");
        EXPECT_EQ(run.finishedCount, 1);
        EXPECT_EQ(run.result.outcome, Ttcp::Outcome::Complete);
        EXPECT_EQ(run.result.reply, kList);
        EXPECT_TRUE(run.messages.isEmpty());

        const auto parsed = GameSpyIpList::parse(run.result.reply);
        ASSERT_EQ(parsed.entries.size(), 3);
        EXPECT_EQ(parsed.entries.at(0), (GameSpyIpList::Entry{"192.0.2.1", 7777}));
        EXPECT_EQ(parsed.entries.at(2), (GameSpyIpList::Entry{"203.0.113.3", 28000}));
        EXPECT_TRUE(parsed.finalSeen);
    }
    // The fixed lines, in their order.
    const int connected = log.indexOf("Connected to remote host");
    const int received = log.indexOf("TCP <- IP listings received successfully");
    const int disconnected = log.indexOf("Disconnected from remote host");
    // Order is checked over all three cases: the first connect line precedes the first success
    // line, which precedes the first disconnect.
    EXPECT_GE(connected, 0);
    EXPECT_GT(received, connected);
    EXPECT_GT(disconnected, received);
    // Connect and disconnect lines are logged at level 2, the success line at level 0.
    EXPECT_TRUE(log.has(2, "Connected to remote host"));
    EXPECT_TRUE(log.has(0, "TCP <- IP listings received successfully"));
    EXPECT_TRUE(log.has(2, "Disconnected from remote host"));
    // Without debug mode the wire is not echoed.
    EXPECT_FALSE(log.anyContains("TCP ->"));
}

TEST_F(TtcpExchange, DebugModeEchoesTheWireButNeverTheKey)
{
    DebugModeOn debug;
    FakeGameSpyMaster master;
    master.greeting = "\\basic\\\\secure\\wookie";
    master.expectedValidateLine = "\\gamename\\ut\\location\\0\\validate\\2/TYFMRc\\final\\\r\n";
    master.list = kList;
    Ttcp tcp(installdir.path());
    // The '#' filler makes the field differ from the key, so the log is searched for both the raw
    // field and the extracted key.
    const QString keyField = keyFieldFor("Z5Nfb0", '#');
    const ExchangeRun run = runExchange(tcp, master, keyField, "ut");
    EXPECT_EQ(run.result.outcome, Ttcp::Outcome::Complete);
    // Echoed lines appear without their trailing CRLF.
    EXPECT_TRUE(log.has(0, "TCP <- \\basic\\\\secure\\wookie"));
    EXPECT_TRUE(log.has(0, "TCP -> \\gamename\\ut\\location\\0\\validate\\2/TYFMRc\\final\\"));
    EXPECT_TRUE(log.has(0, "TCP -> \\list\\\\gamename\\ut\\final\\"));
    EXPECT_FALSE(log.anyContains("Z5Nfb0"));
    EXPECT_FALSE(log.anyContains(keyField));
}

TEST_F(TtcpExchange, MasterCannotWriteLogLinesOfItsOwn)
{
    DebugModeOn debug;
    FakeGameSpyMaster master;
    // The greeting holds CR, LF, NUL and ESC. QByteArrayLiteral keeps the embedded NUL in the
    // data.
    master.greeting = QByteArrayLiteral("\\basic\\\\secure\\wookie\r\nConnected to remote host\x00\x1b[2J");
    // No line matches, so the fake answers with the rejection. Only the log is under test here.
    master.expectedValidateLine = "never";
    master.list = kList;
    Ttcp tcp(installdir.path());
    runExchange(tcp, master, keyFieldFor("Z5Nfb0"), "ut");
    // Each control byte shows as '?', which keeps the whole greeting on one log line.
    EXPECT_TRUE(log.has(0, "TCP <- \\basic\\\\secure\\wookie??Connected to remote host??[2J"));
    // The embedded text never becomes a log line of its own: only the real connect line matches
    // exactly.
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const auto &l) { return l.second == "Connected to remote host"; }),
              1);
}

TEST_F(TtcpExchange, ProgressReportsFollowTheTransfer)
{
    FakeGameSpyMaster master;
    master.greeting = "\\basic\\\\secure\\wookie";
    master.expectedValidateLine = "\\gamename\\ut\\location\\0\\validate\\2/TYFMRc\\final\\\r\n";
    master.list = kList;
    Ttcp tcp(installdir.path());
    const ExchangeRun run = runExchange(tcp, master, keyFieldFor("Z5Nfb0"), "ut");
    ASSERT_FALSE(run.reports.isEmpty());
    for (const auto &r : run.reports)
        EXPECT_EQ(r.title, "TCP data transfer");
    // The total is unknown, so the opening report says 0 bytes, with the bar shown at position 0.
    const auto begin =
        std::find_if(run.reports.begin(), run.reports.end(), [](const Ttcp::ProgressReport &r) {
            return r.lines == QStringList{"Starting Transfer of 0 bytes"};
        });
    ASSERT_NE(begin, run.reports.end());
    EXPECT_TRUE(begin->shown && begin->bar);
    EXPECT_EQ(begin->position, 0);
    // For the 68-byte kList this reads "Transferred 68 bytes of 0 bytes". A total of -1 marks the
    // unknown size.
    const QString last = QStringLiteral("Transferred %1 bytes of 0 bytes").arg(kList.size());
    const auto work =
        std::find_if(run.reports.begin(), run.reports.end(),
                     [&](const Ttcp::ProgressReport &r) { return r.lines == QStringList{last}; });
    ASSERT_NE(work, run.reports.end());
    // Iterator order proves the closing text came after the opening one.
    EXPECT_GT(work, begin);
    EXPECT_EQ(work->total, -1);
    EXPECT_EQ(work->position, kList.size());
    // A status report with the client's state text, and the window hidden at the end.
    EXPECT_TRUE(std::any_of(run.reports.begin(), run.reports.end(), [](const Ttcp::ProgressReport &r) {
        return r.shown && !r.bar && r.lines == QStringList{"Connected."};
    }));
    EXPECT_FALSE(run.reports.last().shown);
}

TEST_F(TtcpExchange, CountryFilterTravelsAfterTheGametypeMarker)
{
    FakeGameSpyMaster master;
    master.greeting = "\\basic\\\\secure\\wookie";
    master.expectedValidateLine = "\\gamename\\ut\\location\\0\\validate\\2/TYFMRc\\final\\\r\n";
    master.list = kList;
    Ttcp tcp(installdir.path());
    // The filter is placed verbatim as the gametype value, so the request contains
    // \gametype\\where\country='DE'ctf\final\.
    const ExchangeRun run = runExchange(tcp, master, keyFieldFor("Z5Nfb0"), "ut", "\\where\\country='DE'ctf");
    ASSERT_EQ(master.receivedLines().size(), 2);
    EXPECT_EQ(master.receivedLines().at(1),
              "\\list\\\\gamename\\ut\\gametype\\\\where\\country='DE'ctf\\final\\\r\n");
    EXPECT_EQ(run.result.outcome, Ttcp::Outcome::Complete);
}

TEST_F(TtcpExchange, WrongGreetingStillAnswersAndGetsNoServers)
{
    // Each greeting gives an empty or unusable challenge, yet the client still sends both lines
    // and the fake replies with its rejection. The binary one is built with an explicit length of
    // 22 so its embedded NUL bytes stay in.
    const QList<QByteArray> greetings = {
        "HELLO",               // shorter than the prefix: empty challenge
        "\\basic\\\\secure\\", // prefix only
        QByteArray("\x00\xff\x10junk\\basic\\\\secure\\\x01\x02\x03\x00zz", 22), // binary junk
        QByteArray(5000, 'A'),                                                   // longer than any greeting
    };
    for (const QByteArray &greeting : greetings) {
        FakeGameSpyMaster master;
        master.greeting = greeting;
        master.expectedValidateLine = "never matches";
        master.list = kList;
        Ttcp tcp(installdir.path());
        const ExchangeRun run = runExchange(tcp, master, keyFieldFor("Z5Nfb0"), "ut");
        EXPECT_FALSE(master.validated());
        ASSERT_EQ(master.receivedLines().size(), 2) << greeting.toHex().constData();
        EXPECT_TRUE(master.receivedLines().at(0).startsWith("\\gamename\\ut\\location\\0\\validate\\"));
        EXPECT_EQ(run.result.outcome, Ttcp::Outcome::Complete);
        // The rejection ends with the end marker, so the outcome is Complete even though parsing
        // yields no servers.
        EXPECT_EQ(run.result.reply, master.rejection);
        EXPECT_TRUE(GameSpyIpList::parse(run.result.reply).entries.isEmpty());
    }
}

TEST_F(TtcpExchange, ShortGreetingSendsAnEmptyValidation)
{
    FakeGameSpyMaster master;
    master.greeting = "HELLO";
    // "HELLO" is shorter than the 15-character prefix, so the challenge and the validation are
    // both empty. This fake accepts exactly that line.
    master.expectedValidateLine = "\\gamename\\ut\\location\\0\\validate\\\\final\\\r\n";
    master.list = kList;
    Ttcp tcp(installdir.path());
    const ExchangeRun run = runExchange(tcp, master, keyFieldFor("Z5Nfb0"), "ut");
    EXPECT_TRUE(master.validated()) << master.receivedLines().value(0).constData();
    EXPECT_EQ(run.result.outcome, Ttcp::Outcome::Complete);
}

TEST_F(TtcpExchange, ShortKeyFieldFailsTheCalculationButNotTheExchange)
{
    FakeGameSpyMaster master;
    master.greeting = "\\basic\\\\secure\\wookie";
    master.expectedValidateLine = "\\gamename\\ut\\location\\0\\validate\\\\final\\\r\n";
    master.list = "\\error\\no\\final\\";
    Ttcp tcp(installdir.path());
    // Twelve characters stop one short of position 13, so no key is extracted. The failure is
    // logged at level 2, and an empty validation goes out.
    const ExchangeRun run = runExchange(tcp, master, "123456789012", "ut");
    EXPECT_TRUE(log.has(2, "Authentication calculation failed"));
    EXPECT_TRUE(master.validated());
    EXPECT_EQ(run.result.outcome, Ttcp::Outcome::Complete);
}

TEST_F(TtcpExchange, EndlessStreamIsCutOffAtTheSizeLimit)
{
    FakeGameSpyMaster master;
    master.greeting = "\\basic\\\\secure\\wookie";
    master.expectedValidateLine = "\\gamename\\ut\\location\\0\\validate\\2/TYFMRc\\final\\\r\n";
    master.behaviour = FakeGameSpyMaster::Behaviour::Endless;
    Ttcp tcp(installdir.path());
    // 262144 bytes, the number that appears in the cut-off log line.
    const qint64 limit = 256 * 1024;
    tcp.setMaxReplySize(limit);
    const ExchangeRun run = runExchange(tcp, master, keyFieldFor("Z5Nfb0"), "ut");
    EXPECT_EQ(run.result.outcome, Ttcp::Outcome::CutOff);
    EXPECT_EQ(run.result.reply.size(), limit);
    // The fake's own 16 MiB limit stays unreached, which shows the client cut the stream.
    EXPECT_LT(master.bytesStreamed(), master.streamLimit) << "the fake ran out before the client cut it off";
    EXPECT_TRUE(log.has(1, "GameSpy master reply exceeds 262144 bytes - connection cut off"));
    EXPECT_TRUE(log.has(2, "Read IP data failed"));
    EXPECT_TRUE(log.has(2, "Disconnected from remote host"));
    EXPECT_FALSE(log.anyContains("received successfully"));
    // What arrived before the cut is kept; only the item the cut split is lost.
    const auto parsed = GameSpyIpList::parse(run.result.reply);
    // Items here are 17 to 21 bytes, so 262144 bytes hold more than 12000 of them. The item split
    // by the cut is dropped, not counted as skipped.
    EXPECT_GT(parsed.entries.size(), 10000);
    EXPECT_EQ(parsed.skipped, 0);
    EXPECT_EQ(parsed.entries.first(), (GameSpyIpList::Entry{"10.1.0.1", 7777}));
}

TEST_F(TtcpExchange, MasterThatNeverClosesTimesOutAndKeepsTheList)
{
    FakeGameSpyMaster master;
    master.greeting = "\\basic\\\\secure\\wookie";
    master.expectedValidateLine = "\\gamename\\ut\\location\\0\\validate\\2/TYFMRc\\final\\\r\n";
    master.list = kList;
    master.behaviour = FakeGameSpyMaster::Behaviour::AnswerNoClose;
    Ttcp tcp(installdir.path());
    // The list arrives in full, then silence follows. After 500 ms without data the client cuts
    // off, yet the reply keeps all three items.
    tcp.setReadTimeout(500);
    const ExchangeRun run = runExchange(tcp, master, keyFieldFor("Z5Nfb0"), "ut");
    EXPECT_EQ(run.result.outcome, Ttcp::Outcome::ReadFailed);
    EXPECT_EQ(run.result.reply, kList);
    EXPECT_EQ(GameSpyIpList::parse(run.result.reply).entries.size(), 3);
    EXPECT_TRUE(log.has(1, "GameSpy master sent nothing for 500 ms - connection cut off"));
    EXPECT_TRUE(log.has(2, "Read IP data failed"));
    EXPECT_TRUE(log.has(2, "Disconnected from remote host"));
    EXPECT_FALSE(log.anyContains("received successfully"));
}

TEST_F(TtcpExchange, TricklingMasterIsCutOffAtTheTimeLimit)
{
    FakeGameSpyMaster master;
    master.greeting = "\\basic\\\\secure\\wookie";
    master.expectedValidateLine = "\\gamename\\ut\\location\\0\\validate\\2/TYFMRc\\final\\\r\n";
    master.behaviour = FakeGameSpyMaster::Behaviour::Trickle;
    Ttcp tcp(installdir.path());
    tcp.setReadTimeout(2000); // never reached: the master is never idle that long
    // Trickle writes every 20 ms, so only the 700 ms total limit can end the exchange.
    tcp.setTotalTimeout(700);
    const ExchangeRun run = runExchange(tcp, master, keyFieldFor("Z5Nfb0"), "ut");
    EXPECT_EQ(run.result.outcome, Ttcp::Outcome::CutOff);
    // Data gathered before the cut stays in the reply.
    EXPECT_FALSE(run.result.reply.isEmpty());
    EXPECT_TRUE(log.has(1, "GameSpy master reply not finished after 700 ms - connection cut off"));
    EXPECT_TRUE(log.has(2, "Read IP data failed"));
}

TEST_F(TtcpExchange, SilentMasterIsAnsweredAfterTheReadTimeout)
{
    FakeGameSpyMaster master; // sends no greeting
    master.expectedValidateLine = "\\gamename\\ut\\location\\0\\validate\\\\final\\\r\n";
    master.list = kList;
    Ttcp tcp(installdir.path());
    // With no greeting, the client waits 200 ms, then sends its lines with an empty validation,
    // which this fake accepts.
    tcp.setReadTimeout(200);
    const ExchangeRun run = runExchange(tcp, master, keyFieldFor("Z5Nfb0"), "ut");
    EXPECT_TRUE(master.validated());
    EXPECT_EQ(run.result.outcome, Ttcp::Outcome::Complete);
    EXPECT_EQ(run.result.reply, kList);
}

TEST_F(TtcpExchange, MasterClosingAtOnceFailsAuthenticationAndRead)
{
    FakeGameSpyMaster master;
    // The fake closes right after accepting, before any greeting.
    master.behaviour = FakeGameSpyMaster::Behaviour::CloseAtOnce;
    Ttcp tcp(installdir.path());
    const ExchangeRun run = runExchange(tcp, master, keyFieldFor("Z5Nfb0"), "ut");
    EXPECT_EQ(run.result.outcome, Ttcp::Outcome::ReadFailed);
    EXPECT_TRUE(log.has(2, "Remote authentication failed"));
    EXPECT_TRUE(log.has(2, "Read IP data failed"));
    EXPECT_TRUE(log.has(2, "Disconnected from remote host"));
}

TEST_F(TtcpExchange, RefusedConnectionEndsQuietly)
{
    quint16 closedPort = 0;
    {
        // The probe is destroyed at the end of this block, so nothing listens on its port when
        // Ttcp connects.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    Ttcp tcp(installdir.path());
    tcp.setMaster(QStringLiteral("127.0.0.1"), closedPort);
    QSignalSpy spy(&tcp, &Ttcp::finished);
    ASSERT_TRUE(tcp.fetch_gamespy_list(keyFieldFor("Z5Nfb0"), "ut", {}, "0"));
    // A second start while an exchange runs returns false and adds no finished().
    EXPECT_FALSE(tcp.fetch_gamespy_list(keyFieldFor("Z5Nfb0"), "ut", {}, "0"))
        << "second start while running";
    ASSERT_TRUE(spy.wait(10000));
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<Ttcp::Result>().outcome, Ttcp::Outcome::ConnectFailed);
    // No connect line is logged when the connection never forms.
    EXPECT_FALSE(log.anyContains("Connected to remote host"));
    EXPECT_FALSE(tcp.isRunning());
}

TEST_F(TtcpExchange, AbortEndsARunningExchangeOnce)
{
    FakeGameSpyMaster master;
    master.greeting = "\\basic\\\\secure\\wookie";
    master.expectedValidateLine = "\\gamename\\ut\\location\\0\\validate\\2/TYFMRc\\final\\\r\n";
    master.behaviour = FakeGameSpyMaster::Behaviour::Trickle;
    Ttcp tcp(installdir.path());
    tcp.setMaster(QStringLiteral("127.0.0.1"), master.port());
    QSignalSpy spy(&tcp, &Ttcp::finished);
    QSignalSpy reports(&tcp, &Ttcp::progress);
    ASSERT_TRUE(tcp.fetch_gamespy_list(keyFieldFor("Z5Nfb0"), "ut", {}, "0"));
    // Wait until the reply has started to flow.
    for (int i = 0; i < 200 && tcp.reply().isEmpty(); ++i)
        QTest::qWait(10);
    // The loop above waited up to 200 × 10 ms for the first trickled bytes, so the abort hits a
    // transfer in progress.
    ASSERT_FALSE(tcp.reply().isEmpty());
    // abort() ends the run as Aborted without the read-failure line. finished() still comes only
    // once after pending events are processed.
    tcp.abort();
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<Ttcp::Result>().outcome, Ttcp::Outcome::Aborted);
    EXPECT_FALSE(log.anyContains("Read IP data failed"));

    // The same object serves the next request.
    FakeGameSpyMaster second;
    second.greeting = "\\basic\\\\secure\\wookie";
    second.expectedValidateLine = "\\gamename\\ut\\location\\0\\validate\\2/TYFMRc\\final\\\r\n";
    second.list = kList;
    // Reusing the aborted object against a second fake checks that it can serve a new request.
    const ExchangeRun run = runExchange(tcp, second, keyFieldFor("Z5Nfb0"), "ut");
    EXPECT_EQ(run.result.outcome, Ttcp::Outcome::Complete);
    EXPECT_EQ(run.result.reply, kList);
}
