// SPDX-License-Identifier: GPL-3.0-or-later
// Memory under a flood of garbage: the engine (with the real parser pool
// behind it) takes datagrams from 256 loopback senders for a while: random
// bytes of every length, Source and GoldSrc split parts with random ids and
// counts, GameSpy parts that never end, 9-byte challenge replies nobody
// asked for, and plausible Quake 3 replies. RSS and every store the engine
// keeps are printed at intervals; they must level off, not climb.
//   bench_flood_memory [seconds=60] [interval s=5] [datagrams/s=20000]
#include "BenchSupport.h"
#include "engine/TgameUDP1.h"
#include "parsing/ParserPool.h"
#include "parsing/RecordSink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vantix;
using bench::loadAverage;
using bench::rssKiB;

namespace {

class DiscardingSink : public RecordSink
{
public:
    void updateServerList(ServerPtr, PacketSource, bool) override { ++records; }
    void updateServerListSingle(ServerPtr, bool) override { ++records; }
    ServerPtr mergeRules(ServerPtr rulesOnly, PacketSource, const FilterCheck &) override
    {
        ++records;
        return rulesOnly;
    }
    void mergePlayers(const QByteArray &, int, std::vector<Tplayerdata>) override { ++records; }
    void serverResult(ServerResultKind, ServerPtr) override {}
    void joinResult(JoinResultKind, ServerPtr) override {}
    void masterListResult(const Tserverlist &, int) override {}
    std::atomic<long> records{0};
};

// One garbage datagram of a random kind.
std::string garbage(std::mt19937_64 &rng)
{
    std::uniform_int_distribution<int> byte(0, 255);
    auto randomBytes = [&](size_t n) {
        std::string s(n, '\0');
        for (char &c : s)
            c = char(byte(rng));
        return s;
    };
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const std::string ff4(4, '\xff');
    switch (rng() % 8) {
    case 0: { // random bytes, any length up to a whole UDP datagram now and then
        const size_t n = rng() % 50 == 0 ? rng() % 65000 : rng() % 1500;
        return randomBytes(n);
    }
    case 1: // Source split part: random id, count, number
        return "\xfe\xff\xff\xff" + le32(uint32_t(rng())) + char(byte(rng)) + char(byte(rng)) + "\xe0\x04" +
               randomBytes(rng() % 1248);
    case 2: // GoldSrc split part: index/total nibbles
        return "\xfe\xff\xff\xff" + le32(uint32_t(rng()) & 0x7fffffff) + char(byte(rng)) + ff4 + "E" +
               randomBytes(rng() % 1200);
    case 3: // GameSpy part that never gets its final one
        return "\\hostname\\flood\\numplayers\\3\\queryid\\" + std::to_string(rng() % 100000) + '.' +
               std::to_string(1 + rng() % 9);
    case 4: // a challenge nobody asked for
        return ff4 + 'A' + le32(uint32_t(rng()));
    case 5: // plausible Quake 3 reply
        return ff4 + "statusResponse\n\\sv_hostname\\flood " + std::to_string(rng() % 1000) +
               "\\sv_maxclients\\12\n1 20 \"p\"\n";
    case 6: // truncated headers
        return std::string("\xfe\xff\xff\xff", 4).substr(0, 1 + rng() % 4) + randomBytes(rng() % 6);
    default: // empty and one-byte datagrams
        return randomBytes(rng() % 2);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    const int interval = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const int rate = argc > 3 ? std::max(1, atoi(argv[3])) : 20000;

    UdpEngineConfig config;
    config.basePort = 0;
    config.installDir = QStringLiteral("/nonexistent");
    TgameUDP1 engine(config);
    DiscardingSink sink;
    ParserPool pool(sink);
    engine.setConsumer(&pool);
    if (!engine.start())
        return 1;
    const int targets[2] = {engine.localPort(TgameUDP1::MainSocket),
                            engine.localPort(TgameUDP1::DirectSocket)};

    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    std::thread flood([&] {
        // 256 senders on 127.9.0.1 .. 127.9.1.0, so per-sender and total
        // bounds are both exercised.
        std::vector<int> fds;
        for (int i = 1; i <= 256; ++i) {
            const int fd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(0x7f090000u + uint32_t(i));
            if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
                fds.push_back(fd);
            else
                close(fd);
        }
        std::mt19937_64 rng(7);
        QElapsedTimer clock;
        clock.start();
        long n = 0;
        while (!stop.load() && !fds.empty()) {
            // Keep to the asked rate, in steps of 1 ms.
            const long due = long(clock.nsecsElapsed() / 1000 * rate / 1'000'000);
            if (n >= due) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            const std::string d = garbage(rng);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(uint16_t(targets[rng() % 2]));
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            sendto(fds[rng() % fds.size()], d.data(), d.size(), 0, reinterpret_cast<sockaddr *>(&to),
                   sizeof to);
            ++n;
            sent.store(n);
        }
        for (int fd : fds)
            close(fd);
    });

    std::printf("flooding for %d s at up to %d datagrams/s; load average %s\n", seconds, rate,
                loadAverage().constData());
    std::printf("%5s %10s %10s %8s %9s %9s %9s %7s %7s %8s\n", "t s", "sent", "received", "RSS MB",
                "bufferout", "challenge", "pingcache", "splits", "gamespy", "pool");
    QElapsedTimer clock;
    clock.start();
    long firstRss = -1, lastRss = -1, peakRss = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const long rss = rssKiB();
        peakRss = std::max(peakRss, rss);
        if (firstRss < 0)
            firstRss = rss;
        lastRss = rss;
        std::printf("%5lld %10ld %10lld %8.1f %9d %9d %9d %7d %7d %8d\n", clock.elapsed() / 1000, sent.load(),
                    static_cast<long long>(engine.packetsReceived()), double(rss) / 1024.0,
                    engine.bufferoutCount(), engine.challengeCount(), engine.pingCacheCount(),
                    engine.identifier().pendingSplitSets(), engine.identifier().pendingGameSpySets(),
                    pool.pendingCount());
        std::fflush(stdout);
        if (clock.elapsed() >= qint64(seconds) * 1000)
            app.quit();
    });
    ticker.start(interval * 1000);
    app.exec();
    stop = true;
    flood.join();
    pool.stop();
    std::printf("RSS first sample %.1f MB, last %.1f MB, peak %.1f MB; %ld records reached the sink; "
                "load average %s\n",
                double(firstRss) / 1024.0, double(lastRss) / 1024.0, double(peakRss) / 1024.0,
                sink.records.load(), loadAverage().constData());
    return 0;
}
