// SPDX-License-Identifier: GPL-3.0-or-later
// The paced sender against a server on loopback that answers every datagram
// after a fixed delay: the rate that really leaves socket 1 (overall and in
// the busiest one-second window) against the configured packet rate, and the
// pings the engine measures against the server's delay.
//   bench_send_rate [seconds=10] [packets/s=100] [delay ms=50]
#include "BenchSupport.h"
#include "engine/IdentifiedPacket.h"
#include "engine/ReceiveClock.h"
#include "engine/TgameUDP1.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>

using namespace vantix;

namespace {

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int rate = argc > 2 ? std::max(1, atoi(argv[2])) : 100;
    const int delayMs = argc > 3 ? std::max(0, atoi(argv[3])) : 50;

    // The servers: 64 ports on loopback, so that each has at most one query
    // in flight; they record arrival times and answer after delayMs.
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> arrivals;
    const QByteArray reply("\xFF\xFF\xFF\xFFstatusResponse\n\\sv_hostname\\bench\n");
    std::vector<std::unique_ptr<QUdpSocket>> servers;
    for (int i = 0; i < 64; ++i) {
        auto server = std::make_unique<QUdpSocket>();
        server->bind(QHostAddress::LocalHost, 0);
        ReceiveClock::enable(server->socketDescriptor());
        QUdpSocket *s = server.get();
        QObject::connect(s, &QUdpSocket::readyRead, [&arrivals, &clock, s, reply, delayMs] {
            while (s->hasPendingDatagrams()) {
                const QNetworkDatagram d = s->receiveDatagram();
                // When it reached the socket, not when this thread got to it:
                // late dispatch would bunch arrivals and blur the windows.
                arrivals.push_back(ReceiveClock::lastArrivalNs(s->socketDescriptor(), clock.nsecsElapsed()));
                const QHostAddress to = d.senderAddress();
                const quint16 port = quint16(d.senderPort());
                QTimer::singleShot(delayMs, Qt::PreciseTimer, s,
                                   [s, to, port, reply] { s->writeDatagram(reply, to, port); });
            }
        });
        servers.push_back(std::move(server));
    }

    TgameUDP1 engine(bench::pacedEngineConfig(rate));
    bench::PingConsumer consumer;
    engine.setConsumer(&consumer);
    if (!engine.start())
        return 1;

    // More than can leave in the run, so the queue never runs dry.
    for (int i = 0; i < rate * seconds + rate; ++i)
        engine.queueAtEnd([&] {
            auto p = std::make_unique<Tpacket>();
            p->data = "\xFF\xFF\xFF\xFFgetstatus";
            p->ip = "127.0.0.1";
            p->port = servers[size_t(i % 64)]->localPort();
            return p;
        }());
    const qint64 start = clock.nsecsElapsed();
    QTimer::singleShot(seconds * 1000, &app, [&] {
        engine.suspendSending();
        QTimer::singleShot(delayMs + 200, &app, &QCoreApplication::quit);
    });
    app.exec();

    std::vector<qint64> inRun;
    for (qint64 t : arrivals)
        if (t - start < qint64(seconds) * 1'000'000'000)
            inRun.push_back(t);
    int busiest = 0;
    size_t first = 0;
    std::sort(arrivals.begin(), arrivals.end());
    for (size_t i = 0; i < arrivals.size(); ++i) {
        while (arrivals[i] - arrivals[first] >= 1'000'000'000)
            ++first;
        busiest = std::max(busiest, int(i - first + 1));
    }
    const double achieved = double(inRun.size()) / seconds;
    std::printf("load average %s\n", bench::loadAverage().constData());
    std::printf(
        "configured %d packets/s for %d s: %zu left (%.1f/s, %.2f %% of the rate); busiest 1 s window %d\n",
        rate, seconds, inRun.size(), achieved, 100.0 * achieved / rate, busiest);

    std::vector<int> pings = consumer.pings;
    std::sort(pings.begin(), pings.end());
    if (!pings.empty()) {
        double sum = 0;
        int within2 = 0;
        for (int p : pings) {
            sum += p;
            within2 += std::abs(p - delayMs) <= 2;
        }
        // The servers' reply timers share this thread with the engine, so
        // these pings carry the thread's lateness; bench_ping_accuracy
        // measures pings against the farm.
        std::printf(
            "pings for a %d ms in-process server: %zu replies, min %d, median %d, mean %.2f, max %d ms; "
            "%.1f %% within 2 ms\n",
            delayMs, pings.size(), pings.front(), pings[pings.size() / 2], sum / double(pings.size()),
            pings.back(), 100.0 * within2 / double(pings.size()));
    }
    return 0;
}
