// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/MasterListQuery.h"
#include "MasterListBytes.h"
#include "masters/MasterCommand.h"
#include "parsing/MasterListParser.h"
#include "services/DebugLog.h"

#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::test;

namespace {

// Everything a query hands to the rest of the program.
struct Recorder
{
    // One call of the send hook: where the datagram went and its bytes.
    struct Sent
    {
        QByteArray host;
        int port;
        QByteArray datagram;
    };
    std::vector<Sent> sent;
    // Placeholders handed over through addPlaceholders, kept in arrival order.
    std::vector<ServerPtr> placeholders;
    QList<QByteArray> queried; // "ip:port gametype"
    QList<QByteArray> appended;
    int refreshes = 0;
    int merged = 0;
    bool holding = false;

    // Each hook captures this, so the Recorder must outlive the query. Every test declares it
    // before the query for that reason.
    MasterListQuery::Hooks hooks()
    {
        MasterListQuery::Hooks h;
        h.send = [this](const QByteArray &host, int port, const QByteArray &d) {
            sent.push_back({host, port, d});
        };
        h.addPlaceholders = [this](std::vector<ServerPtr> batch) {
            for (auto &p : batch)
                placeholders.push_back(std::move(p));
        };
        h.queueQuery = [this](const QByteArray &ip, int port, const QByteArray &gametype) {
            queried << ip + ':' + QByteArray::number(port) + ' ' + gametype;
        };
        h.queueDatagram = [this](const QByteArray &ip, int port, const QByteArray &d) {
            appended << ip + ':' + QByteArray::number(port) + ' ' + d;
        };
        // The query asks this on demand. Tests set holding to make the rest of the program hold
        // off.
        h.holdingOff = [this] { return holding; };
        h.refreshWholeList = [this] { ++refreshes; };
        h.listMerged = [this](ListResultKind) { ++merged; };
        return h;
    }
};

// Short timers keep timeout tests to tens of milliseconds. Three attempts lets the retry path run
// twice.
MasterListQuery::Options quick()
{
    MasterListQuery::Options o;
    o.replyTimeoutMs = 20;
    o.settleMs = 20;
    o.idleTimeoutMs = 60;
    o.attempts = 3;
    return o;
}

// Parses a master command line. On a parse error it fails the test and returns a default request.
MasterRequest request(const char *command)
{
    auto r = MasterCommand::parse(command);
    EXPECT_TRUE(r.has_value()) << command;
    return r.value_or(MasterRequest());
}

// Decodes a datagram as if it came from ip:port, failing the test when no list results.
Tserverlist decode(const char *type, const QByteArray &data, const QByteArray &ip = "127.0.0.1",
                   int port = 27011)
{
    auto parsed = MasterListParser::parse(type, data, ip, port);
    EXPECT_TRUE(parsed.list.has_value());
    return parsed.list.value_or(Tserverlist());
}

// Waits only while the query runs, since handleList may already have finished it and emitted
// finished. Either way the outcome is returned after at most five seconds.
MasterListQuery::Outcome waitForEnd(MasterListQuery &q)
{
    if (q.isRunning()) {
        QSignalSpy spy(&q, &MasterListQuery::finished);
        spy.wait(5000);
    }
    return q.outcome();
}

// Captures log lines for the duration of a test.
struct LogCapture
{
    QStringList lines;
    QMetaObject::Connection connection;
    bool wasDebug = debugMode();
    LogCapture()
    {
        DebugLog::instance().setDebugMode(true);
        connection = QObject::connect(&DebugLog::instance(), &DebugLog::line,
                                      [this](int, const QString &text) { lines << text; });
    }
    ~LogCapture()
    {
        QObject::disconnect(connection);
        DebugLog::instance().setDebugMode(wasDebug);
    }
};

// The "-68" in the command becomes the protocol number in the first getservers request, followed
// by "empty full". Two replies of 112 and 10 entries, the second ending in EOT, finish the list
// with 122 entries.
TEST(MasterListQuery, Quake3StreamEndsAfterTheEndMarker)
{
    LogCapture log;
    Recorder rec;
    MasterListQuery q(request("idmaster-127.0.0.1:27950-68"), rec.hooks(), quick());
    q.start();
    ASSERT_EQ(rec.sent.size(), 1u);
    EXPECT_EQ(rec.sent[0].datagram, oob4() + "getservers 68 empty full");

    EXPECT_TRUE(q.handleList(decode("q3_serverlist", q3Reply(0, 112, false))));
    EXPECT_TRUE(q.handleList(decode("q3_serverlist", q3Reply(112, 10, true))));
    EXPECT_EQ(waitForEnd(q), MasterListQuery::Outcome::Complete);

    ASSERT_EQ(rec.placeholders.size(), 122u);
    // A placeholder is not yet queried, its game port equals its port, and its gametype is the
    // list's family code.
    const Tserverdata &first = *rec.placeholders.front();
    EXPECT_EQ(first.hostname, kNotQueried);
    EXPECT_EQ(first.ip, "10.0.0.1");
    EXPECT_EQ(first.port, 27960);
    EXPECT_EQ(first.gameport, 27960);
    EXPECT_EQ(first.gametype, "Q3");
    EXPECT_EQ(rec.queried.size(), 122);
    EXPECT_EQ(rec.queried.front(), "10.0.0.1:27960 Q3");
    // One log line per datagram gives that datagram's count (112), and the closing line gives the
    // total (122).
    EXPECT_TRUE(log.lines.contains("processing Q3 master server list with 112 entries"));
    EXPECT_TRUE(log.lines.contains("Master 127.0.0.1:27950 listed 122 servers"));
}

// The "*ET*" suffix replaces the family code as the gametype of every listed server and every
// queued query.
TEST(MasterListQuery, MasterHintBecomesEveryGametype)
{
    Recorder rec;
    MasterListQuery q(request("idmaster-127.0.0.1:27950-84*ET*"), rec.hooks(), quick());
    q.start();
    q.handleList(decode("q3_serverlist", q3Reply(0, 3, true)));
    EXPECT_EQ(waitForEnd(q), MasterListQuery::Outcome::Complete);
    for (const auto &p : rec.placeholders)
        EXPECT_EQ(p->gametype, "ET");
    EXPECT_EQ(rec.queried.front(), "10.0.0.1:27960 ET");
}

// Servers 0 to 49 arrive twice, then servers 40 to 59, so 60 are unique. The 60 left out are the
// 50 repeats plus the 10 overlapping servers 40 to 49.
TEST(MasterListQuery, RepeatedDatagramsListEachServerOnce)
{
    LogCapture log;
    Recorder rec;
    MasterListQuery q(request("idmaster-127.0.0.1:27950-68"), rec.hooks(), quick());
    q.start();
    q.handleList(decode("q3_serverlist", q3Reply(0, 50, false)));
    q.handleList(decode("q3_serverlist", q3Reply(0, 50, false))); // answer to a retry
    q.handleList(decode("q3_serverlist", q3Reply(40, 20, true)));
    EXPECT_EQ(waitForEnd(q), MasterListQuery::Outcome::Complete);
    EXPECT_EQ(q.listed(), 60);
    EXPECT_EQ(rec.placeholders.size(), 60u);
    EXPECT_EQ(rec.queried.size(), 60);
    EXPECT_TRUE(log.lines.contains(
        "Master 127.0.0.1:27950 listed 60 servers (left out: 60 listed twice, 0 not servers)"));
}

// Without EOT the timers close the list. The outcome says the marker was missing, but the 20
// servers are kept.
TEST(MasterListQuery, NoEndMarkerClosesTheListAndKeepsIt)
{
    LogCapture log;
    Recorder rec;
    MasterListQuery q(request("idmaster-127.0.0.1:27950-68"), rec.hooks(), quick());
    q.start();
    q.handleList(decode("q3_serverlist", q3Reply(0, 20, false)));
    EXPECT_EQ(waitForEnd(q), MasterListQuery::Outcome::NoEndMarker);
    EXPECT_EQ(rec.placeholders.size(), 20u);
    EXPECT_TRUE(
        log.lines.contains("Master 127.0.0.1:27950 sent no end marker - list closed after 20 servers"));
}

TEST(MasterListQuery, SilentMasterIsAskedABoundedNumberOfTimes)
{
    LogCapture log;
    Recorder rec;
    MasterListQuery q(request("steammaster-3:127.0.0.1:27011"), rec.hooks(), quick());
    q.start();
    EXPECT_EQ(waitForEnd(q), MasterListQuery::Outcome::NoAnswer);
    ASSERT_EQ(rec.sent.size(), 3u);
    for (const auto &s : rec.sent)
        EXPECT_EQ(s.datagram, QByteArray("1\x03"
                                         "0.0.0.0:0\0\0",
                                         13));
    EXPECT_TRUE(log.lines.contains("Master 127.0.0.1:27011 did not answer - asking again (attempt 2 of 3)"));
    EXPECT_TRUE(log.lines.contains(
        "Master 127.0.0.1:27011 did not answer after 3 attempts - list closed after 0 servers"));
    EXPECT_TRUE(rec.placeholders.empty());
}

// A 231-entry Steam page is full, so another page is asked for. Pages of 231, 231 and 50 entries,
// the last with a terminator, give 512 servers from two follow-up requests.
TEST(MasterListQuery, SteamPagesFollowTheSeed)
{
    Recorder rec;
    MasterListQuery q(request("steammaster-steamfilter:\\gamedir\\tf:1:master.example:27011"), rec.hooks(),
                      quick());
    q.start();
    q.handleList(decode("steam_serverlist", steamReply(0, 231, false), "127.0.0.9", 27012));
    ASSERT_EQ(rec.sent.size(), 2u);
    // Next pages go to the address the page came from, seeded with its last entry.
    EXPECT_EQ(rec.sent[1].host, "127.0.0.9");
    EXPECT_EQ(rec.sent[1].port, 27012);
    // Entry 230 of the first page has address nthAddress(230) and port 27015 + 230 % 5 = 27015,
    // the same formula steamReply uses.
    const QByteArray seed = MasterListEntry{nthAddress(230), quint16(27015 + 230 % 5)}.text();
    EXPECT_EQ(rec.sent[1].datagram, QByteArray("1\x01", 2) + seed + '\0' + "\\gamedir\\tf" + '\0');

    q.handleList(decode("steam_serverlist", steamReply(231, 231, false), "127.0.0.9", 27012));
    ASSERT_EQ(rec.sent.size(), 3u);
    q.handleList(decode("steam_serverlist", steamReply(462, 50, true), "127.0.0.9", 27012));
    EXPECT_EQ(q.outcome(), MasterListQuery::Outcome::Complete);
    EXPECT_EQ(q.listed(), 512);
    EXPECT_EQ(rec.queried.size(), 512);
    EXPECT_EQ(rec.queried.front(), "10.0.0.1:27015 HL");
    EXPECT_EQ(q.pagesRequested(), 2);
}

// A 232-entry page brings a request of "1", the four page bytes, the 16-byte filter and a NUL (21
// + 1 bytes). A following 10-entry page ends the list at 242.
TEST(MasterListQuery, HalfLifePagesCarryPageBytesAndFilter)
{
    Recorder rec;
    MasterListQuery q(request("wonmaster-wonfilter:\\gamedir\\cstrike:127.0.0.1:27010"), rec.hooks(),
                      quick());
    q.start();
    q.handleList(decode("hl_serverlist", hlReply("\x05\x06\x07\x08", 0, 232, false)));
    ASSERT_EQ(rec.sent.size(), 2u);
    EXPECT_EQ(rec.sent[1].datagram, QByteArray("1\x05\x06\x07\x08\\gamedir\\cstrike", 21) + '\0');
    q.handleList(decode("hl_serverlist", hlReply("\x05\x06\x07\x09", 232, 10, false)));
    EXPECT_EQ(q.outcome(), MasterListQuery::Outcome::Complete);
    EXPECT_EQ(q.listed(), 242);

    // Without a filter the follow-up is only "1" and the page bytes, with no NUL. stop ends this
    // query while it still waits for page two.
    Recorder plain;
    MasterListQuery p(request("wonmaster-127.0.0.1:27010"), plain.hooks(), quick());
    p.start();
    p.handleList(decode("hl_serverlist", hlReply("\x05\x06\x07\x08", 0, 231, false)));
    ASSERT_EQ(plain.sent.size(), 2u);
    EXPECT_EQ(plain.sent[1].datagram, QByteArray("1\x05\x06\x07\x08", 5));
    p.stop();
}

// The page bytes never change here, yet pages of 231, 231 and 3 entries still advance to 465 with
// three sends. Pages are told apart by their entries, not by the page bytes.
TEST(MasterListQuery, HalfLifePagesWithUnchangedPageBytesStillAdvance)
{
    Recorder rec;
    MasterListQuery q(request("wonmaster-127.0.0.1:27010"), rec.hooks(), quick());
    q.start();
    const QByteArray same("\0\0\0\0", 4);
    q.handleList(decode("hl_serverlist", hlReply(same, 0, 231, false)));
    q.handleList(decode("hl_serverlist", hlReply(same, 231, 231, false)));
    q.handleList(decode("hl_serverlist", hlReply(same, 462, 3, false)));
    EXPECT_EQ(q.outcome(), MasterListQuery::Outcome::Complete);
    EXPECT_EQ(q.listed(), 465);
    EXPECT_EQ(rec.sent.size(), 3u);

    // Here the third reply repeats the first page, so the list ends as Looping and keeps the 462
    // already read.
    Recorder again;
    MasterListQuery r(request("wonmaster-127.0.0.1:27010"), again.hooks(), quick());
    r.start();
    r.handleList(decode("hl_serverlist", hlReply(same, 0, 231, false)));
    r.handleList(decode("hl_serverlist", hlReply(same, 231, 231, false)));
    r.handleList(decode("hl_serverlist", hlReply(same, 0, 231, false)));
    EXPECT_EQ(r.outcome(), MasterListQuery::Outcome::Looping);
    EXPECT_EQ(r.listed(), 462);
}

// The third reply equals page one. No fourth request goes out, and both earlier pages stay listed.
TEST(MasterListQuery, PageLoopingBackEndsTheListWithoutLosingIt)
{
    LogCapture log;
    Recorder rec;
    MasterListQuery q(request("steammaster-0:127.0.0.1:27011"), rec.hooks(), quick());
    q.start();
    q.handleList(decode("steam_serverlist", steamReply(0, 231, false)));
    q.handleList(decode("steam_serverlist", steamReply(231, 231, false)));
    q.handleList(decode("steam_serverlist", steamReply(0, 231, false))); // back to page one
    EXPECT_EQ(q.outcome(), MasterListQuery::Outcome::Looping);
    EXPECT_EQ(rec.placeholders.size(), 462u);
    EXPECT_EQ(rec.sent.size(), 3u);
    EXPECT_TRUE(log.lines.contains("Master 127.0.0.1:27011 pages loop back to a page already read"));
}

// A copy of the page just read is treated as a late answer to a retry. It neither asks for another
// page nor ends the list, and the next real page (5 entries) completes it at 236.
TEST(MasterListQuery, CopyOfTheLastPageDoesNotTriggerAnotherRequest)
{
    Recorder rec;
    MasterListQuery q(request("steammaster-0:127.0.0.1:27011"), rec.hooks(), quick());
    q.start();
    q.handleList(decode("steam_serverlist", steamReply(0, 231, false)));
    q.handleList(decode("steam_serverlist", steamReply(0, 231, false))); // late answer to a retry
    EXPECT_TRUE(q.isRunning());
    EXPECT_EQ(rec.sent.size(), 2u);
    q.handleList(decode("steam_serverlist", steamReply(231, 5, true)));
    EXPECT_EQ(q.outcome(), MasterListQuery::Outcome::Complete);
    EXPECT_EQ(q.listed(), 236);
}

// The same first page arrives three more times. The query gives up as Looping, once its timers run
// if it is still running, and keeps the 231 entries.
TEST(MasterListQuery, MasterRepeatingOnePageGivesUpAsLooping)
{
    Recorder rec;
    MasterListQuery q(request("steammaster-0:127.0.0.1:27011"), rec.hooks(), quick());
    q.start();
    q.handleList(decode("steam_serverlist", steamReply(0, 231, false)));
    for (int i = 0; i < 3; ++i)
        q.handleList(decode("steam_serverlist", steamReply(0, 231, false)));
    EXPECT_EQ(waitForEnd(q), MasterListQuery::Outcome::Looping);
    EXPECT_EQ(q.listed(), 231);
}

// Four replies carry 448 entries, but only 300 are listed, placed and queried. After the cap,
// handleList refuses further replies and adds nothing.
TEST(MasterListQuery, EntryCapBoundsAHostileStream)
{
    LogCapture log;
    Recorder rec;
    auto options = quick();
    options.maxEntries = 300;
    MasterListQuery q(request("idmaster-127.0.0.1:27950-68"), rec.hooks(), options);
    q.start();
    for (int i = 0; i < 4; ++i)
        q.handleList(decode("q3_serverlist", q3Reply(i * 112, 112, false)));
    EXPECT_EQ(q.outcome(), MasterListQuery::Outcome::Capped);
    EXPECT_EQ(q.listed(), 300);
    EXPECT_EQ(rec.placeholders.size(), 300u);
    EXPECT_EQ(rec.queried.size(), 300);
    EXPECT_TRUE(log.lines.contains("Master 127.0.0.1:27950 lists more than 300 servers - list cut at 300"));
    EXPECT_FALSE(q.handleList(decode("q3_serverlist", q3Reply(1000, 5, true))));
    EXPECT_EQ(rec.placeholders.size(), 300u);
}

// With waitForMasterFinish no server is queried while pages arrive. The short 20-entry page ends
// the list, and only then is the whole list refreshed, once.
TEST(MasterListQuery, WaitForMasterFinishQueriesOnlyAtTheEnd)
{
    Recorder rec;
    auto options = quick();
    options.waitForMasterFinish = true;
    MasterListQuery q(request("steammaster-0:127.0.0.1:27011"), rec.hooks(), options);
    q.start();
    q.handleList(decode("steam_serverlist", steamReply(0, 231, false)));
    EXPECT_EQ(rec.refreshes, 0);
    q.handleList(decode("steam_serverlist", steamReply(231, 20, false)));
    EXPECT_EQ(q.outcome(), MasterListQuery::Outcome::Complete);
    EXPECT_TRUE(rec.queried.isEmpty());
    EXPECT_EQ(rec.refreshes, 1);
    EXPECT_EQ(rec.placeholders.size(), 251u);
}

// Holding off still adds the page's placeholders, but it queries none and sends no follow-up
// request, and the query ends as Stopped.
TEST(MasterListQuery, HoldOffQueriesNothingAndStopsPaging)
{
    Recorder rec;
    rec.holding = true;
    MasterListQuery q(request("steammaster-0:127.0.0.1:27011"), rec.hooks(), quick());
    q.start();
    q.handleList(decode("steam_serverlist", steamReply(0, 231, false)));
    EXPECT_EQ(q.outcome(), MasterListQuery::Outcome::Stopped);
    EXPECT_EQ(rec.placeholders.size(), 231u);
    EXPECT_TRUE(rec.queried.isEmpty());
    EXPECT_EQ(rec.sent.size(), 1u);
}

// With autoQuery off the servers are listed but never queued for a query.
TEST(MasterListQuery, DontAutoQueryStillLists)
{
    Recorder rec;
    auto options = quick();
    options.autoQuery = false;
    MasterListQuery q(request("idmaster-127.0.0.1:27950-68"), rec.hooks(), options);
    q.start();
    q.handleList(decode("q3_serverlist", q3Reply(0, 7, true)));
    EXPECT_EQ(waitForEnd(q), MasterListQuery::Outcome::Complete);
    EXPECT_EQ(rec.placeholders.size(), 7u);
    EXPECT_TRUE(rec.queried.isEmpty());
}

// A Doom 3 entry gets its getInfo datagram through queueDatagram, which puts it at the end of the
// queue, instead of through queueQuery.
TEST(MasterListQuery, Doom3EntriesGetAGetInfoAtTheEndOfTheQueue)
{
    Recorder rec;
    MasterListQuery q(request("idd3master-127.0.0.1:27650-base-41"), rec.hooks(), quick());
    q.start();
    q.handleList(decode("d3_serverlist",
                        QByteArray("\xFF\xFFservers\0", 10) + entry(addr(192, 0, 2, 7), 27666, true)));
    EXPECT_EQ(waitForEnd(q), MasterListQuery::Outcome::Complete);
    ASSERT_EQ(rec.appended.size(), 1);
    EXPECT_EQ(rec.appended[0], QByteArray("192.0.2.7:27666 \xFF\xFFgetInfo"));
    EXPECT_EQ(rec.placeholders.front()->gametype, "D3");
    EXPECT_TRUE(rec.queried.isEmpty());
}

TEST(MasterListQuery, BogusEntriesAreLoggedOnceAndLeftOut)
{
    LogCapture log;
    Recorder rec;
    MasterListQuery q(request("idmaster-127.0.0.1:27950-68"), rec.hooks(), quick());
    q.start();
    const QByteArray bogus = oob4() + "getserversResponse\\" + entry(0, 27960) + '\\' +
                             entry(addr(1, 2, 3, 4), 0) + '\\' + entry(addr(1, 2, 3, 4), 27960);
    q.handleList(decode("q3_serverlist", bogus));
    q.handleList(decode("q3_serverlist", bogus + QByteArray("\\EOT\0\0\0", 7)));
    EXPECT_EQ(waitForEnd(q), MasterListQuery::Outcome::Complete);
    EXPECT_EQ(rec.placeholders.size(), 1u);
    EXPECT_EQ(
        log.lines.count("Master 127.0.0.1:27950 sent 2 entries of address 0.0.0.0 or port 0 - not servers, "
                        "left out"),
        1);
}

// stop emits finished at once, exactly once, keeps the five listed servers and refuses the later
// reply.
TEST(MasterListQuery, StopKeepsWhatIsListedAndIgnoresLateReplies)
{
    Recorder rec;
    MasterListQuery q(request("idmaster-127.0.0.1:27950-68"), rec.hooks(), quick());
    q.start();
    q.handleList(decode("q3_serverlist", q3Reply(0, 5, false)));
    QSignalSpy spy(&q, &MasterListQuery::finished);
    q.stop();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(q.outcome(), MasterListQuery::Outcome::Stopped);
    EXPECT_FALSE(q.handleList(decode("q3_serverlist", q3Reply(5, 5, true))));
    EXPECT_EQ(rec.placeholders.size(), 5u);
}

// handleDatagram refuses a type that is not a list type. Replies that fail to parse are refused
// too, and their codes -55 and -56 are reported through DebugLog::error.
TEST(MasterListQuery, HandleDatagramDecodesAndRejectsOtherTypes)
{
    Recorder rec;
    MasterListQuery q(request("idmaster-127.0.0.1:27950-68"), rec.hooks(), quick());
    q.start();
    Tpacket packet;
    packet.ip = "127.0.0.1";
    packet.port = 27950;
    packet.data = q3Reply(0, 4, true);
    EXPECT_FALSE(q.handleDatagram("q3", packet));
    EXPECT_TRUE(q.handleDatagram("q3_serverlist", packet));
    EXPECT_EQ(rec.placeholders.size(), 4u);

    QList<int> codes;
    const auto connection = QObject::connect(&DebugLog::instance(), &DebugLog::error,
                                             [&codes](int code, const QString &) { codes << code; });
    packet.data = oob4() + "statusResponse";
    EXPECT_FALSE(q.handleDatagram("q3_serverlist", packet));
    packet.data = oob4() + "d";
    EXPECT_FALSE(q.handleDatagram("hl_serverlist", packet));
    QObject::disconnect(connection);
    EXPECT_EQ(codes, (QList<int>{-55, -56}));
    EXPECT_EQ(rec.placeholders.size(), 4u);
    q.stop();
}

} // namespace
