// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/QueryComposer.h"
#include "FakeCatalog.h"
#include "services/DebugLog.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vantix;

namespace {

// One recorded send. queued is false for direct sends, and those always keep the default End
// position.
struct Sent
{
    QByteArray data;
    QByteArray ip;
    int port = 0;
    bool queued = false;
    QueuePosition position = QueuePosition::End;
};

// Records queued and direct sends together in one list, in the order the composer made them, so
// tests can check both order and route.
class RecordingSink : public QuerySink
{
public:
    void queueQuery(PacketPtr packet, QueuePosition position) override
    {
        sent.push_back({packet->data, packet->ip.bytes(), packet->port, true, position});
    }
    void sendQueryDirect(const QByteArray &address, int port, const QByteArray &data) override
    {
        sent.push_back({data, address, port, false, QueuePosition::End});
    }
    // Only the payloads, in send order, for comparing against expected datagram lists.
    QList<QByteArray> datagrams() const
    {
        QList<QByteArray> out;
        for (const auto &s : sent)
            out.append(s.data);
        return out;
    }
    std::vector<Sent> sent;
};

QByteArray ff(const char *text)
{
    return QByteArray("\xFF\xFF\xFF\xFF") + text;
}

// The exact query datagrams each protocol is expected to send, compared byte for byte.
const QByteArray kDetails = ff("details");
const QByteArray kInfo = ff("TSource Engine Query");
const QByteArray kPlayers = ff("players");
const QByteArray kRules = ff("rules");
const QByteArray kUt = "\\basic\\\\info\\\\players\\";
const QByteArray kD3 = QByteArray("\xFF\xFFgetInfo");
const QByteArray kQ3 = ff("getstatus");
const QByteArray kQ2 = ff("status");
const QByteArray kWarsow = ff("getinfo 7 full empty");
// The explicit lengths keep the embedded zero bytes that a C-string constructor would stop at.
const QByteArray kSv = QByteArray("\x9E\x4C\x23\x00\x00\xCE\x18\x00\x00", 9);
const QByteArray kGs = QByteArray("\xFE\xFD\x00\x04\x05\x06\x07\xFF\xFF\xFF", 10);
const QByteArray kTr = "b**";

} // namespace

// Each code in the table is queried in queued mode, and the test checks the datagrams, their queue
// positions, the address and the port. The final count ties the table to queryProtocols(), so
// every protocol needs a row here.
TEST(QueryComposer, EveryProtocolRowQueuesItsExactDatagrams)
{
    constexpr auto M = QueuePosition::Middle;
    constexpr auto E = QueuePosition::End;
    struct Row
    {
        const char *code;
        std::vector<std::pair<QByteArray, QueuePosition>> expected;
    };
    // HL queues details and info at Middle but players and rules at End. The SQ follow-up requests
    // go to End, with four 0xFF bytes standing in for a challenge.
    const std::vector<Row> rows = {
        {"HL", {{kDetails, M}, {kInfo, M}, {kPlayers, E}, {kRules, E}}},
        {"SQ", {{kInfo, M}, {ff("W"), E}, {ff("U\xFF\xFF\xFF\xFF"), E}}},
        {"SQ_CHALLENGED", {{ff("U"), E}, {ff("V"), E}}},
        {"SQ_SINGLE", {{kInfo, M}}},
        {"TR", {{kTr, M}}},
        {"UT", {{kUt, M}}},
        {"UT2", {{kUt, M}}},
        {"Q3", {{kQ3, M}}},
        {"GS", {{kGs, M}}},
        {"GS_CHALLENGED", {{QByteArray("\xFE\xFD\x00\x04\x05\x06\x07", 7), E}}},
        {"Q2", {{kQ2, M}}},
        {"QW", {{kQ2, M}}},
        {"WARSOW", {{kWarsow, M}}},
        {"D3", {{kD3, M}}},
        {"Q4", {{kD3, M}}},
        {"Q4D", {{kD3, M}}},
        {"SV", {{kSv, M}}},
    };
    for (const Row &row : rows) {
        RecordingSink sink;
        QueryComposer composer(sink, nullptr);
        // The third argument selects queued sending, which is why every row records a queue
        // position.
        composer.perProtocolQuery("10.1.2.3", 27015, true, row.code);
        ASSERT_EQ(sink.sent.size(), row.expected.size()) << row.code;
        for (size_t i = 0; i < row.expected.size(); ++i) {
            EXPECT_EQ(sink.sent[i].data, row.expected[i].first) << row.code << " #" << i;
            EXPECT_EQ(sink.sent[i].position, row.expected[i].second) << row.code << " #" << i;
            EXPECT_EQ(sink.sent[i].ip, "10.1.2.3");
            EXPECT_EQ(sink.sent[i].port, 27015);
        }
    }
    EXPECT_EQ(queryProtocols().size(), rows.size());
}

// In direct mode HL sends info before details, the reverse of the queued order, and nothing goes
// through the queue.
TEST(QueryComposer, HalfLifeDirectSendsInfoFirst)
{
    RecordingSink sink;
    QueryComposer composer(sink, nullptr);
    // The lowercase code is accepted the same as "HL".
    composer.perProtocolQuery("10.1.2.3", 27015, false, "hl");
    EXPECT_EQ(sink.datagrams(), (QList<QByteArray>{kInfo, kDetails, kPlayers, kRules}));
    for (const auto &s : sink.sent)
        EXPECT_FALSE(s.queued);
}

// With details off, each protocol sends only its first request: HL sends details, SQ and
// SQ_CHALLENGED both send info, and Q3 sends getstatus. Direct HL sends info and details. Turning
// details back on restores the U and V requests.
TEST(QueryComposer, WithoutDetailsOnlyWhatTheListShowsIsAskedFor)
{
    RecordingSink sink;
    QueryComposer composer(sink, nullptr);
    composer.setDetailsWanted(false);
    composer.perProtocolQuery("10.1.2.3", 27015, true, "HL,SQ,SQ_CHALLENGED,Q3,");
    EXPECT_EQ(sink.datagrams(), (QList<QByteArray>{kDetails, kInfo, kInfo, kQ3}));
    sink.sent.clear();
    composer.perProtocolQuery("10.1.2.3", 27015, false, "hl");
    EXPECT_EQ(sink.datagrams(), (QList<QByteArray>{kInfo, kDetails}));
    sink.sent.clear();
    composer.setDetailsWanted(true);
    composer.perProtocolQuery("10.1.2.3", 27015, true, "SQ_CHALLENGED");
    EXPECT_EQ(sink.datagrams(), (QList<QByteArray>{ff("U"), ff("V")}));
}

// A trailing code without a comma counts only when the whole list is that one code. So "Q3,UT"
// drops UT, and "q3" alone works. Empty entries and unknown codes are skipped.
TEST(QueryComposer, OnlyCodesFollowedByACommaCountInAList)
{
    struct Case
    {
        const char *list;
        QList<QByteArray> expected;
    };
    const Case cases[] = {
        {"Q3,UT", {kQ3}},         {"Q3,UT,", {kQ3, kUt}}, {"q3", {kQ3}}, {"Q3", {kQ3}},
        {",Q3,,D3,", {kQ3, kD3}}, {"NOSUCH,Q3,", {kQ3}},  {"", {}},
    };
    for (const Case &c : cases) {
        RecordingSink sink;
        QueryComposer composer(sink, nullptr);
        composer.perProtocolQuery("10.1.2.3", 27960, false, c.list);
        EXPECT_EQ(sink.datagrams(), c.expected) << c.list;
    }
}

// The catalog maps port 27015 to HL, so the queued HL set goes out with no codes given.
TEST(QueryComposer, PortOfAKnownGameQueriesItsProtocol)
{
    RecordingSink sink;
    test::FakeCatalog catalog;
    QueryComposer composer(sink, &catalog);
    composer.sendQuery("10.1.2.3", 27015, true, {});
    EXPECT_EQ(sink.datagrams(), (QList<QByteArray>{kDetails, kInfo, kPlayers, kRules}));
}

// Port 5555 is not in the catalog, so nine protocols are tried in a fixed order: UT, HL (four
// datagrams, info first as for direct sends), D3, Q3, Q2, Warsow, SV, GS and TR, which makes
// twelve datagrams. The direct probe logs one line at level 10.
TEST(QueryComposer, UnknownPortProbesNineProtocolsInOrder)
{
    RecordingSink sink;
    test::FakeCatalog catalog;
    QueryComposer composer(sink, &catalog);
    QSignalSpy lines(&DebugLog::instance(), &DebugLog::line);
    composer.sendQuery("10.1.2.3", 5555, false, {});
    const QList<QByteArray> expected{kUt, kInfo, kDetails, kPlayers, kRules, kD3,
                                     kQ3, kQ2,   kWarsow,  kSv,      kGs,    kTr};
    EXPECT_EQ(sink.datagrams(), expected);
    ASSERT_EQ(lines.count(), 1);
    EXPECT_EQ(lines[0][0].toInt(), 10);
    EXPECT_EQ(lines[0][1].toString(),
              "VUDP Gametype for 10.1.2.3:5555 not matched - sending multipacket queries");

    // Queued probing logs nothing but queues the same datagrams.
    RecordingSink queued;
    // The same probe in queued mode sends all twelve datagrams through the queue and logs nothing.
    QueryComposer composer2(queued, &catalog);
    QSignalSpy quiet(&DebugLog::instance(), &DebugLog::line);
    composer2.sendQuery("10.1.2.3", 5555, true, {});
    EXPECT_EQ(queued.sent.size(), 12u);
    EXPECT_EQ(quiet.count(), 0);
}

// With no catalog, the default type "Q2," takes the place of probing for the unknown port.
TEST(QueryComposer, DefaultQueryTypeReplacesProbing)
{
    RecordingSink sink;
    QueryComposer composer(sink, nullptr);
    composer.setDefaultQueryType("Q2,");
    composer.sendQuery("10.1.2.3", 5555, false, {});
    EXPECT_EQ(sink.datagrams(), QList<QByteArray>{kQ2});
}

// With smart query disabled, every direct send and even a queued unknown port send nothing. Only
// the queued known port 27960, which the catalog maps to Q3, still goes out.
TEST(QueryComposer, SmartQuerySwitchStopsDirectSendsAndProbing)
{
    RecordingSink sink;
    test::FakeCatalog catalog;
    QueryComposer composer(sink, &catalog);
    composer.setSmartQueryDisabled(true);
    composer.sendQuery("10.1.2.3", 27960, false, {});
    composer.sendQuery("10.1.2.3", 5555, false, {});
    composer.sendQuery("10.1.2.3", 0, false, {});
    composer.sendQuery("10.1.2.3", 5555, true, {});
    EXPECT_TRUE(sink.sent.empty());
    composer.sendQuery("10.1.2.3", 27960, true, {});
    EXPECT_EQ(sink.datagrams(), QList<QByteArray>{kQ3});
}

// Port 0 walks the catalog's default probes in their order: Q3 on 27960 (one datagram), HL on
// 27015 (four datagrams, info first) and Q3 on 27961, which makes six.
TEST(QueryComposer, PortZeroProbesEveryGamesDefaultPorts)
{
    RecordingSink sink;
    test::FakeCatalog catalog;
    QueryComposer composer(sink, &catalog);
    QSignalSpy lines(&DebugLog::instance(), &DebugLog::line);
    composer.sendQuery("255.255.255.255", 0, false, {});
    ASSERT_EQ(sink.sent.size(), 6u);
    EXPECT_EQ(sink.sent[0].data, kQ3);
    EXPECT_EQ(sink.sent[0].port, 27960);
    EXPECT_EQ(sink.sent[1].data, kInfo);
    EXPECT_EQ(sink.sent[1].port, 27015);
    EXPECT_EQ(sink.sent[5].data, kQ3);
    EXPECT_EQ(sink.sent[5].port, 27961);
    ASSERT_EQ(lines.count(), 1);
    EXPECT_EQ(lines[0][1].toString(),
              "VUDP Gametype for 255.255.255.255 has no port - sending multipacket queries to common ports");
}

// The unknown code is uppercased and looked up as a match key, so "openarena" queries Q3 and D3.
// LOOP maps back to itself, which the composer stops on, and the Q2 after it in the list is still
// sent.
TEST(QueryComposer, UnknownCodeQueriesGamesByMatchKeyOnce)
{
    RecordingSink sink;
    test::FakeCatalog catalog;
    QueryComposer composer(sink, &catalog);
    composer.perProtocolQuery("10.1.2.3", 27960, true, "openarena");
    EXPECT_EQ(sink.datagrams(), (QList<QByteArray>{kQ3, kD3}));
    // A game whose code is its own match key ends, sending nothing.
    RecordingSink loop;
    QueryComposer composer2(loop, &catalog);
    composer2.perProtocolQuery("10.1.2.3", 27960, true, "LOOP,Q2,");
    EXPECT_EQ(loop.datagrams(), QList<QByteArray>{kQ2});
}
