// SPDX-License-Identifier: GPL-3.0-or-later
// The engine against the project's simulated-server farm: thousands of
// servers on loopback addresses, each answering from the address it was
// asked on, with loss, delay and the current Source challenge. Every record
// must name the server it came from and list exactly the players that name
// promises.
#include "FarmProcess.h"
#include "FarmRecords.h"

#include "engine/TgameUDP1.h"

#include <QDeadlineTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::test;

namespace {

const QByteArray kInfoQuery = QByteArrayLiteral("\xFF\xFF\xFF\xFFTSource Engine Query");

enum class Kind { Quake3, QuakeWorld, Source };

struct Target
{
    QByteArray ip;
    int port = 0;
    Kind kind = Kind::Quake3;
};

// Addresses of a farm started with "--addrs first-..." in farm order.
QByteArray farmAddress(int index, int firstThirdByte)
{
    const int host = index + 1; // from .x.0.1
    return QByteArray("127.") + QByteArray::number(firstThirdByte) + '.' + QByteArray::number(host / 256) +
           '.' + QByteArray::number(host % 256);
}

bool complete(const FarmRecords &records, const Target &t)
{
    const FarmRecords::Server *s = records.find(t.ip, t.port);
    if (!s || s->hostname.isEmpty())
        return false;
    return t.kind != Kind::Source || (s->playersReply >= 0 && s->rulesCount >= 0);
}

class EngineFarm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UdpEngineConfig config;
        config.basePort = 0;
        // The test feeds the queue at its own pace (like vantix4-query
        // does), so the engine passes everything on at once.
        config.packetRate = 1'000'000;
        config.byteRate = 1'000'000'000;
        config.arms = false;
        engine = std::make_unique<TgameUDP1>(config);
        engine->setConsumer(&records);
        ASSERT_TRUE(engine->start());
    }

    // The first query of a server, composed by the engine.
    void firstQuery(const Target &t)
    {
        engine->send_query(t.ip, t.port, true,
                           t.kind == Kind::Source   ? "SQ"
                           : t.kind == Kind::Quake3 ? "Q3"
                                                    : "QW");
    }

    void queue(const Target &t, const QByteArray &data)
    {
        auto p = std::make_unique<Tpacket>();
        p->data = data;
        p->ip = t.ip;
        p->port = t.port;
        engine->queueAtEnd(std::move(p));
    }

    // What a server still owes, asked again. A Source server's challenge,
    // once held, goes with the info query; "U"/"V" get it from the engine.
    void retry(const Target &t)
    {
        const FarmRecords::Server *s = records.find(t.ip, t.port);
        if (t.kind != Kind::Source) {
            firstQuery(t);
            return;
        }
        const QByteArray challenged = engine->applyChallenge(t.ip, t.port, "\xFF\xFF\xFF\xFFU");
        const QByteArray challenge = challenged.size() == 9 ? challenged.mid(5) : QByteArray();
        if (!s || s->hostname.isEmpty())
            queue(t, challenge.isEmpty() ? kInfoQuery : kInfoQuery + '\0' + challenge);
        if (!s || s->playersReply < 0)
            queue(t, "\xFF\xFF\xFF\xFFU");
        if (!s || s->rulesCount < 0)
            queue(t, "\xFF\xFF\xFF\xFFV");
    }

    // Between batches: the replies of the last batch are read before the
    // next goes out. A slow build (sanitizers) reads far slower than the farm
    // answers, and a burst beyond the socket's buffer would be lost here,
    // not by the farm.
    void letRepliesIn()
    {
        QTest::qWait(10);
        const QDeadlineTimer limit(3000);
        int seen = -1;
        while (!limit.hasExpired() && (engine->bufferoutCount() > 0 || records.replies != seen)) {
            seen = records.replies;
            QTest::qWait(40); // longer than the farm's longest delay in these tests
        }
    }

    // Sends to every target still owing something, a batch per tick, then
    // waits until nothing is queued and no reply came for settleMs.
    int round(const std::vector<Target> &targets, bool first, int settleMs)
    {
        int asked = 0;
        for (size_t i = 0; i < targets.size(); ++i) {
            if (complete(records, targets[i]))
                continue;
            first ? firstQuery(targets[i]) : retry(targets[i]);
            if (++asked % 200 == 0)
                letRepliesIn();
        }
        const QDeadlineTimer limit(30000);
        int lastReplies = -1;
        while (!limit.hasExpired()) {
            QTest::qWait(settleMs);
            const bool allComplete = std::all_of(targets.begin(), targets.end(),
                                                 [this](const Target &t) { return complete(records, t); });
            if (allComplete || (engine->bufferoutCount() == 0 && records.replies == lastReplies))
                break;
            lastReplies = records.replies;
        }
        return asked;
    }

    // Rounds until every target is complete or the rounds are used up;
    // returns the rounds it took (maxRounds + 1 when some never completed).
    int queryAll(const std::vector<Target> &targets, int maxRounds, int settleMs)
    {
        for (int r = 1; r <= maxRounds; ++r) {
            if (round(targets, r == 1, settleMs) == 0)
                return r - 1;
        }
        for (const Target &t : targets)
            if (!complete(records, t))
                return maxRounds + 1;
        return maxRounds;
    }

    // Each record names its own server and lists the players its name says.
    void expectOwnRecords(const std::vector<Target> &targets)
    {
        int wrong = 0;
        for (const Target &t : targets) {
            const FarmRecords::Server *s = records.find(t.ip, t.port);
            ASSERT_NE(s, nullptr) << t.ip.constData() << ':' << t.port;
            const int k = farmPlayersFromName(s->hostname, t.ip, t.port);
            const bool ok =
                k >= 0 && s->playerCount == k &&
                (t.kind == Kind::Source
                     ? s->playersReply == k && s->farmAddr == t.ip + ':' + QByteArray::number(t.port)
                     : s->listedPlayers == k);
            if (!ok && ++wrong <= 5)
                ADD_FAILURE() << t.ip.constData() << ':' << t.port << " got \"" << s->hostname.constData()
                              << "\" players " << s->playerCount << '/' << s->listedPlayers << '/'
                              << s->playersReply << " farm_addr " << s->farmAddr.constData();
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(records.failures, 0);
    }

    FarmRecords records;
    std::unique_ptr<TgameUDP1> engine;
};

} // namespace

TEST_F(EngineFarm, ThousandsOfServersWithLossDelayAndTheSourceChallengeAllAnswerAsThemselves)
{
    // 1,200 addresses x 2 ports: Quake 3 on the first, Source on the second
    // (half of them demanding the info challenge), 5 % of reply datagrams
    // lost, every one 10-30 ms late and possibly out of order.
    constexpr int kAddresses = 1200;
    FarmProcess farm;
    ASSERT_TRUE(farm.start(2, {"--addrs", "127.3.0.1-127.3.4.176", "--a2s-challenge", "50", "--loss", "5",
                               "--delay", "10", "--jitter", "20", "--seed", "7"}))
        << farm.error().toStdString();
    std::vector<Target> targets;
    for (int i = 0; i < kAddresses; ++i) {
        targets.push_back({farmAddress(i, 3), farm.ports()[0], Kind::Quake3});
        targets.push_back({farmAddress(i, 3), farm.ports()[1], Kind::Source});
    }
    ASSERT_EQ(targets.back().ip, "127.3.4.176");

    const int rounds = queryAll(targets, 6, 150);
    EXPECT_LE(rounds, 6) << "servers still silent after 6 rounds";
    expectOwnRecords(targets);
    // Loss really happened and was made good by asking again.
    farm.stop();
    EXPECT_GE(rounds, 2) << farm.log().constData();
    std::printf("%d servers answered in %d rounds, %d replies\n", int(targets.size()), rounds,
                records.replies);
}

TEST_F(EngineFarm, WithoutLossEveryServerAnswersInOneRoundEvenWhenRepliesOvertakeEachOther)
{
    // No loss, but a jitter larger than the gap between one server's
    // datagrams: challenges and split parts arrive in any order, and a
    // challenge answering the info query may come after the one answering
    // "W" or "U"; the info must still be fetched. Quake 3, QuakeWorld,
    // Source (every one demanding the info challenge) and GoldSrc ports.
    constexpr int kAddresses = 300;
    FarmProcess farm;
    ASSERT_TRUE(farm.start(4, {"--addrs", "127.4.0.1-127.4.1.44", "--a2s-challenge", "100", "--delay", "5",
                               "--jitter", "30", "--seed", "3", "--goldsrc", "%P4"}))
        << farm.error().toStdString();
    std::vector<Target> targets;
    for (int i = 0; i < kAddresses; ++i) {
        targets.push_back({farmAddress(i, 4), farm.ports()[0], Kind::Quake3});
        targets.push_back({farmAddress(i, 4), farm.ports()[1], Kind::QuakeWorld});
        targets.push_back({farmAddress(i, 4), farm.ports()[2], Kind::Source});
        // GoldSrc: no info challenge, rules split with the nibble header
        targets.push_back({farmAddress(i, 4), farm.ports()[3], Kind::Source});
    }
    ASSERT_EQ(targets.back().ip, "127.4.1.44");

    // A long quiet spell before giving up: on a loaded machine the farm or
    // the engine may be held up for a while, which is no loss.
    EXPECT_EQ(queryAll(targets, 1, 1000), 1);
    expectOwnRecords(targets);
}

TEST_F(EngineFarm, BothMastersListEveryServerOfTheFarmOnce)
{
    // 1,000 servers; the last "--ports" wins, so only the first port is a
    // game port and the other two are the masters'.
    FarmProcess farm;
    ASSERT_TRUE(farm.start(3, {"--addrs", "127.5.0.1-127.5.3.232", "--ports", "%P1", "--q3master", "%P2",
                               "--steammaster", "%P3", "--master-pace", "200"}))
        << farm.error().toStdString();
    QSet<QByteArray> expected;
    for (int i = 0; i < 1000; ++i)
        expected.insert(farmAddress(i, 5) + ':' + QByteArray::number(farm.ports()[0]));

    engine->send("127.0.0.1", farm.ports()[1], "\xFF\xFF\xFF\xFFgetservers 68 empty full");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return records.masterEnd && records.masterEntries.size() >= 1000; }, 5000))
        << records.masterEntries.size() << " listed";
    EXPECT_EQ(records.masterEntries, expected);
    EXPECT_EQ(records.masterPages, 9); // 112 entries a page

    // The Steam master pages from a seed: the last entry of each page.
    records.masterEntries.clear();
    records.masterEnd = false;
    records.masterPages = 0;
    QByteArray seed = "0.0.0.0:0";
    for (int page = 1; page <= 10 && !records.masterEnd; ++page) {
        engine->send("127.0.0.1", farm.ports()[2],
                     QByteArray("\x31\xFF") + seed + '\0' + "\\gamedir\\cstrike" + '\0');
        ASSERT_TRUE(QTest::qWaitFor([&] { return records.masterPages == page; }, 3000)) << "page " << page;
        seed = records.lastEntry;
    }
    EXPECT_TRUE(records.masterEnd);
    EXPECT_EQ(records.masterEntries, expected);
    EXPECT_EQ(records.failures, 0);
}
