// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ArmsController.h"
#include "engine/ChallengeStore.h"
#include "engine/GeoIpLookup.h"
#include "engine/PingCache.h"
#include "engine/SendPacer.h"
#include "engine/SendQueue.h"
#include "engine/Tpacket.h"

#include <QFileInfo>
#include <QThread>
#include <deque>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace vantix;

namespace {
constexpr qint64 ms = 1'000'000;
}

TEST(PingCache, UnknownPeerHasUnknownPing)
{
    PingCache cache;
    cache.add("10.0.0.1", 27960, 0);
    EXPECT_EQ(cache.take("10.0.0.2", 27960, 40 * ms), kUnknownPing);
    EXPECT_EQ(cache.take("10.0.0.1", 27961, 40 * ms), kUnknownPing);
    EXPECT_EQ(cache.count(), 1);
}

TEST(PingCache, NewestEntryAnswersFirst)
{
    PingCache cache;
    cache.add("10.0.0.1", 27960, 0);
    cache.add("10.0.0.9", 27960, 50 * ms);
    cache.add("10.0.0.1", 27960, 100 * ms);
    EXPECT_EQ(cache.take("10.0.0.1", 27960, 150 * ms), 50);
    EXPECT_EQ(cache.take("10.0.0.1", 27960, 150 * ms), 150);
    EXPECT_EQ(cache.take("10.0.0.1", 27960, 150 * ms), kUnknownPing);
    EXPECT_EQ(cache.count(), 1);
}

TEST(PingCache, AReplyReadAfterARetryIsPairedWithTheQueryBeforeIt)
{
    // Sent at 0, no answer seen by 100 ms, asked again; the first answer
    // had arrived at 60 ms but was read only after the retry left.
    PingCache cache;
    cache.add("10.0.0.1", 27015, 0);
    cache.add("10.0.0.1", 27015, 100 * ms);
    EXPECT_EQ(cache.take("10.0.0.1", 27015, 60 * ms), 60);
    EXPECT_EQ(cache.take("10.0.0.1", 27015, 170 * ms), 70);
    // Something that arrived before every query still held is not theirs.
    cache.add("10.0.0.1", 27015, 200 * ms);
    EXPECT_EQ(cache.take("10.0.0.1", 27015, 190 * ms), kUnknownPing);
    EXPECT_EQ(cache.count(), 1);
}

TEST(PingCache, RoundsToMillisecondsAndCapsAt9999)
{
    PingCache cache;
    cache.add("a", 1, 0);
    EXPECT_EQ(cache.take("a", 1, 1'499'999), 1);
    cache.add("a", 1, 0);
    EXPECT_EQ(cache.take("a", 1, 1'500'000), 2);
    cache.add("a", 1, 0);
    EXPECT_EQ(cache.take("a", 1, 20'000 * ms), kUnknownPing);
}

TEST(PingCache, TrimsFromAbove500To250OldestFirst)
{
    PingCache cache;
    for (int i = 0; i <= 500; ++i)
        cache.add("10.0.0.1", i, i);
    EXPECT_EQ(cache.count(), 501);
    cache.add("10.0.0.1", 9999, 0);
    EXPECT_EQ(cache.count(), 251);
    EXPECT_EQ(cache.take("10.0.0.1", 250, 1 * ms), kUnknownPing); // among the oldest, gone
    EXPECT_NE(cache.take("10.0.0.1", 251, 1 * ms), kUnknownPing);
    cache.flush();
    EXPECT_EQ(cache.count(), 0);
}

namespace {
// The cache as it was first written: one list searched from the newest end
// for the newest query sent before the reply came.
// The indexed cache must answer exactly like it.
class ReferencePingCache
{
public:
    void add(const QByteArray &ip, int port, qint64 sentNs)
    {
        if (m_entries.size() > size_t(PingCache::kTrimAbove))
            m_entries.erase(m_entries.begin(), m_entries.end() - PingCache::kTrimTo);
        m_entries.push_back({ip, port, sentNs});
    }
    int take(const QByteArray &ip, int port, qint64 nowNs)
    {
        for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
            if (it->port != port || it->ip != ip || it->sentNs > nowNs)
                continue;
            const qint64 elapsed = nowNs - it->sentNs;
            m_entries.erase(std::next(it).base());
            const qint64 rounded = (elapsed + 500'000) / 1'000'000;
            return rounded < 0 ? 0 : rounded > kUnknownPing ? kUnknownPing : int(rounded);
        }
        return kUnknownPing;
    }
    int count() const { return int(m_entries.size()); }

private:
    struct Entry
    {
        QByteArray ip;
        int port;
        qint64 sentNs;
    };
    std::deque<Entry> m_entries;
};
} // namespace

TEST(PingCache, AnswersLikeAPlainNewestFirstSearch)
{
    // Few peers make repeats and trims common; the mixes range from mostly
    // adding (the list keeps hitting the trim) to mostly taking.
    struct Case
    {
        unsigned seed;
        int peers;
        int addPercent;
        int steps;
    };
    const Case cases[] = {
        {1, 3, 50, 2000}, {2, 40, 70, 4000}, {3, 700, 90, 6000}, {4, 1, 60, 1500}, {5, 300, 55, 5000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seed);
        PingCache cache;
        ReferencePingCache reference;
        quint32 state = c.seed;
        const auto next = [&state](quint32 bound) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % bound;
        };
        qint64 now = 0;
        for (int step = 0; step < c.steps; ++step) {
            now += qint64(next(3000)) * 1000 * 10;
            const int peer = int(next(quint32(c.peers)));
            // Same address on two ports and same port on two addresses.
            const QByteArray ip = "10.0." + QByteArray::number(peer / 2) + ".1";
            const int port = 27960 + peer % 2;
            if (int(next(100)) < c.addPercent) {
                const qint64 sent = now - qint64(next(40'000)) * ms / 4; // some beyond the cap
                cache.add(ip, port, sent);
                reference.add(ip, port, sent);
            } else {
                // Some replies are read late: queries sent after they came are passed over.
                const qint64 arrived = next(4) == 0 ? now - qint64(next(40)) * ms : now;
                ASSERT_EQ(cache.take(ip, port, arrived), reference.take(ip, port, arrived))
                    << "step " << step;
            }
            ASSERT_EQ(cache.count(), reference.count()) << "step " << step;
            if (step == c.steps / 2 && c.seed == 2) {
                cache.flush();
                reference = ReferencePingCache();
            }
        }
    }
}

// 10.0.0.1
constexpr quint32 kServer = 0x0A000001;

TEST(ChallengeStore, NewestChallengeWinsAndRepeatsAreAnsweredOnce)
{
    ChallengeStore store;
    EXPECT_FALSE(store.find(kServer, 27015).has_value());
    EXPECT_TRUE(store.store(kServer, 27015, "\x01\x02\x03\x04", 0));
    // The same challenge again (our "W" and our "U" both answered): once.
    EXPECT_FALSE(store.store(kServer, 27015, "\x01\x02\x03\x04", 100));
    EXPECT_TRUE(store.store(kServer, 27015, "\x05\x06\x07\x08", 200));
    EXPECT_EQ(store.find(kServer, 27015), QByteArray("\x05\x06\x07\x08"));
    // A refresh a while later is answered again.
    EXPECT_TRUE(store.store(kServer, 27015, "\x05\x06\x07\x08", 200 + ChallengeStore::kRepeatWindowMs));
    EXPECT_EQ(store.count(), 1);
}

TEST(ChallengeStore, AServerChangingItsChallengeIsNotFollowedForever)
{
    ChallengeStore store;
    int answered = 0;
    for (int i = 0; i < 50; ++i)
        answered += store.store(kServer, 27015, QByteArray::number(1000 + i), i);
    EXPECT_EQ(answered, ChallengeStore::kMaxRounds);
    EXPECT_TRUE(store.store(kServer, 27015, "new!", ChallengeStore::kRoundWindowMs + 100));
}

TEST(ChallengeStore, IsBounded)
{
    ChallengeStore store;
    for (int i = 0; i < ChallengeStore::kCapacity + 100; ++i)
        store.store(kServer, i, "abcd", 0);
    EXPECT_EQ(store.count(), ChallengeStore::kCapacity);
    EXPECT_FALSE(store.find(kServer, 0).has_value());
    EXPECT_TRUE(store.find(kServer, ChallengeStore::kCapacity + 99).has_value());

    // The server heard from longest ago goes first, however early it came.
    ChallengeStore refreshed;
    for (int i = 0; i < ChallengeStore::kCapacity; ++i)
        refreshed.store(kServer, i, "abcd", 0);
    for (int round = 0; round < 3 * ChallengeStore::kCapacity; ++round)
        refreshed.store(kServer, 0, QByteArray::number(round).right(4), round);
    refreshed.store(kServer, ChallengeStore::kCapacity, "abcd", 0);
    refreshed.store(kServer, ChallengeStore::kCapacity + 1, "abcd", 0);
    EXPECT_EQ(refreshed.count(), ChallengeStore::kCapacity);
    EXPECT_TRUE(refreshed.find(kServer, 0).has_value());
    EXPECT_FALSE(refreshed.find(kServer, 1).has_value());
    EXPECT_FALSE(refreshed.find(kServer, 2).has_value());
    EXPECT_TRUE(refreshed.find(kServer, 3).has_value());
}

namespace {

// Sends `count` datagrams of `bytes` through the pacer with a fake clock that
// fires every timer `lateNs` late; returns the send times.
std::vector<qint64> drain(SendPacer &pacer, int count, int bytes, qint64 lateNs = 0)
{
    std::vector<qint64> times;
    qint64 now = 0;
    for (int i = 0; i < count; ++i) {
        const qint64 wait = pacer.delayFor(now, bytes);
        if (wait > 0)
            now += wait + lateNs;
        EXPECT_EQ(pacer.delayFor(now, bytes), 0);
        pacer.recordSend(now, bytes);
        times.push_back(now);
    }
    return times;
}

int mostInAnyWindow(const std::vector<qint64> &times)
{
    int most = 0;
    size_t first = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        while (times[i] - times[first] >= SendPacer::kWindowNs)
            ++first;
        most = std::max(most, int(i - first + 1));
    }
    return most;
}

} // namespace

TEST(SendPacer, NoWindowHoldsMoreThanThePacketRate)
{
    SendPacer pacer;
    pacer.setPacketRate(100);
    pacer.setByteRate(1'000'000);
    const auto times = drain(pacer, 300, 20);
    EXPECT_EQ(std::count_if(times.begin(), times.end(), [](qint64 t) { return t < SendPacer::kWindowNs; }),
              100);
    EXPECT_LE(mostInAnyWindow(times), 100);
    // Spread evenly, not in a burst (a timer tick of slack).
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], 9 * ms);
}

TEST(SendPacer, LateTimersDoNotLowerTheRate)
{
    SendPacer pacer;
    pacer.setPacketRate(180);
    pacer.setByteRate(1'000'000);
    const auto times = drain(pacer, 1800, 20, 700'000); // every wake-up 0.7 ms late
    EXPECT_LE(mostInAnyWindow(times), 180);
    const int inTenSeconds = int(
        std::count_if(times.begin(), times.end(), [](qint64 t) { return t < 10 * SendPacer::kWindowNs; }));
    EXPECT_GE(inTenSeconds, 1710); // within 5 %
}

TEST(SendPacer, TimersFarLateStillKeepTheRateWithoutExceedingIt)
{
    SendPacer pacer;
    pacer.setPacketRate(100);
    pacer.setByteRate(1'000'000);
    const auto times = drain(pacer, 1200, 20, 15'000'000); // every wake-up 15 ms late
    EXPECT_LE(mostInAnyWindow(times), 100);
    const int inTenSeconds = int(
        std::count_if(times.begin(), times.end(), [](qint64 t) { return t < 10 * SendPacer::kWindowNs; }));
    EXPECT_GE(inTenSeconds, 950);
    // What a late timer missed follows at once, but never more than a few.
    int run = 1, longest = 1;
    for (size_t i = 1; i < times.size(); ++i) {
        run = times[i] == times[i - 1] ? run + 1 : 1;
        longest = std::max(longest, run);
    }
    EXPECT_LE(longest, int(SendPacer::kCatchUpGaps));
}

TEST(SendPacer, ByteRateCapsEachWindow)
{
    SendPacer pacer;
    pacer.setPacketRate(100);
    pacer.setByteRate(1000);
    const auto times = drain(pacer, 12, 300);
    // 300 bytes at 1000 bytes/s: three per window at most.
    EXPECT_LE(mostInAnyWindow(times), 3);
    // A datagram larger than the whole budget still leaves.
    SendPacer big;
    big.setByteRate(100);
    const auto bigTimes = drain(big, 3, 500);
    EXPECT_EQ(bigTimes.size(), 3u);
    EXPECT_GE(bigTimes[1] - bigTimes[0], SendPacer::kWindowNs);
}

TEST(SendPacer, AQuietSpellDoesNotCauseABurst)
{
    SendPacer pacer;
    pacer.setPacketRate(100);
    drain(pacer, 10, 20);
    qint64 now = 5 * SendPacer::kWindowNs;
    EXPECT_EQ(pacer.delayFor(now, 20), 0);
    pacer.recordSend(now, 20);
    EXPECT_EQ(pacer.delayFor(now, 20), 9 * ms);
}

TEST(ArmsController, BoundsAndSteps)
{
    struct Case
    {
        int rate;
        int direction;
        int cause;
        int expected; // 0 = unchanged
        const char *line;
    };
    const Case cases[] = {
        {100, -1, 1, 95, "Auto-Rate Adjust : decreasing to 95 packets per second due to PING"},
        {100, -1, 0, 95, "Auto-Rate Adjust : decreasing to 95 packets per second due to CPU"},
        {16, -1, 0, 11, "Auto-Rate Adjust : decreasing to 11 packets per second due to CPU"},
        {15, -1, 0, 0, nullptr},
        {11, -1, 1, 0, nullptr},
        {100, 1, 0, 102, "Auto-Rate Adjust : increasing to 102 packets per second"},
        {179, 1, 0, 181, "Auto-Rate Adjust : increasing to 181 packets per second"},
        {180, 1, 0, 0, nullptr},
        {181, 1, 0, 0, nullptr},
        {100, 0, 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        const auto step = ArmsController::adjust(c.rate, c.direction, c.cause);
        if (c.expected == 0) {
            EXPECT_FALSE(step.has_value()) << c.rate << " " << c.direction;
            continue;
        }
        ASSERT_TRUE(step.has_value()) << c.rate << " " << c.direction;
        EXPECT_EQ(step->rate, c.expected);
        EXPECT_EQ(step->logLine, QString::fromLatin1(c.line));
    }
}

TEST(GeoIpLookup, CountryOfAnAddressFromTheSystemDatabase)
{
    GeoIpLookup geo;
    EXPECT_FALSE(geo.openFile("/nonexistent/GeoIP.dat"));
    EXPECT_TRUE(geo.countryCode("8.8.8.8").isEmpty());
    if (!QFileInfo::exists(GeoIpLookup::kSystemDatabase))
        GTEST_SKIP() << "no GeoIP database installed";
    ASSERT_TRUE(geo.openFile(GeoIpLookup::kSystemDatabase));
    EXPECT_EQ(geo.countryCode("8.8.8.8"), "US");
    EXPECT_TRUE(geo.countryCode("127.0.0.1").isEmpty());
    EXPECT_TRUE(geo.countryCode("not an address").isEmpty());
    // Parser threads look up at once.
    std::vector<std::unique_ptr<QThread>> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([&] {
            for (int i = 0; i < 2000; ++i)
                if (geo.countryCode("8.8.8.8") != "US")
                    ++wrong;
        }));
        threads.back()->start();
    }
    for (auto &t : threads)
        t->wait();
    EXPECT_EQ(wrong.load(), 0);
}

// The query tool maps the database instead of copying it; both must give the
// same country for every kind of address, and a missing file stays an error.
TEST(GeoIpLookup, MappedDatabaseAnswersAsTheCopy)
{
    GeoIpLookup mapped;
    EXPECT_FALSE(mapped.openFile("/nonexistent/GeoIP.dat", GeoIpLookup::Load::Map));
    if (!QFileInfo::exists(GeoIpLookup::kSystemDatabase))
        GTEST_SKIP() << "no GeoIP database installed";
    GeoIpLookup copied;
    ASSERT_TRUE(copied.openFile(GeoIpLookup::kSystemDatabase, GeoIpLookup::Load::Copy));
    ASSERT_TRUE(mapped.openFile(GeoIpLookup::kSystemDatabase, GeoIpLookup::Load::Map));
    const char *const addresses[] = {"8.8.8.8",      "1.1.1.1",         "81.2.69.160",    "193.0.6.139",
                                     "202.12.27.33", "200.160.0.8",     "127.0.0.1",      "10.1.2.3",
                                     "0.0.0.0",      "255.255.255.255", "not an address", ""};
    for (const char *a : addresses)
        EXPECT_EQ(mapped.countryCode(a), copied.countryCode(a)) << a;
    EXPECT_EQ(mapped.countryCode("8.8.8.8"), "US");
}

// The send queue keeps exactly the order of a deque that inserts at
// begin() + size() / 2, through any mix of end and middle insertions,
// removals from the front and clears.
TEST(SendQueue, SameOrderAsAPlainDequeThroughAnyMixOfOperations)
{
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        SendQueue<int> queue;
        std::deque<int> reference;
        int next = 0;
        for (int step = 0; step < 20000; ++step) {
            const unsigned op = random() % 100;
            if (op < 40) {
                queue.insertMiddle(next);
                reference.insert(reference.begin() + std::ptrdiff_t(reference.size() / 2), next);
                ++next;
            } else if (op < 70) {
                queue.pushBack(next);
                reference.push_back(next);
                ++next;
            } else if (op < 99) {
                ASSERT_EQ(queue.empty(), reference.empty());
                if (!reference.empty()) {
                    ASSERT_EQ(queue.front(), reference.front()) << "step " << step;
                    queue.popFront();
                    reference.pop_front();
                }
            } else if (step % 7 == 0) {
                queue.clear();
                reference.clear();
            }
            ASSERT_EQ(queue.size(), reference.size());
        }
        std::vector<int> all;
        queue.forEach([&all](int v) { all.push_back(v); });
        EXPECT_EQ(all, std::vector<int>(reference.begin(), reference.end()));
    }
}
