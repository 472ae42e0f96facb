// SPDX-License-Identifier: GPL-3.0-or-later
// Ping accuracy: vantix-farm answers every query exactly DELAY ms late; the
// engine sends getstatus through its paced queue at RATE packets/s to the
// farm's servers in turn, and the pings it reports are compared with DELAY.
// A plain socket client measures the same farm first (kernel receive time
// stamps, its own thread), so what the farm and the machine add is seen
// apart from what the engine adds.
// With BUSY > 0 the engine's thread is kept busy BUSY ms out of every 20
// (a window redrawing a big list, say), which is when a time stamp taken on
// dispatch instead of on arrival shows.
// The farm runs with --realtime so that its own delays hold under load.
//   bench_ping_accuracy [seconds=10] [packets/s=100] [delay ms=50] [busy ms=0]
#include "BenchSupport.h"
#include "engine/IdentifiedPacket.h"
#include "engine/TgameUDP1.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace vantix;

namespace {

constexpr int kServers = 1000;

QByteArray serverIp(int i)
{
    const int host = i % kServers + 1; // the farm's addresses start at 127.1.0.1
    return "127.1." + QByteArray::number(host / 256) + '.' + QByteArray::number(host % 256);
}

// min / median / p95 / max of the errors and the share within 2 ms.
void printErrors(const char *what, std::vector<double> errors, int asked)
{
    if (errors.empty()) {
        std::printf("%s: no replies\n", what);
        return;
    }
    std::sort(errors.begin(), errors.end());
    const auto at = [&](double q) {
        return errors[std::min(errors.size() - 1, size_t(q * double(errors.size())))];
    };
    const long within =
        std::count_if(errors.begin(), errors.end(), [](double e) { return std::abs(e) <= 2.0; });
    std::printf("%s: %zu of %d answered; error min %+.2f, median %+.2f, p95 %+.2f, max %+.2f ms; "
                "%.1f %% within 2 ms\n",
                what, errors.size(), asked, errors.front(), at(0.5), at(0.95), errors.back(),
                100.0 * double(within) / double(errors.size()));
}

qint64 realtimeNs(const timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The farm measured without the engine: one blocking socket, kernel time
// stamps on receipt, the send time read just before each send.
std::vector<double> plainClientErrors(int port, int rate, int seconds, int delayMs, int *asked)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
    timeval tv{0, 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::vector<qint64> sentAt(size_t(rate * seconds), 0);
    std::vector<double> errors;
    timespec start{};
    clock_gettime(CLOCK_REALTIME, &start);
    const qint64 t0 = realtimeNs(start), end = t0 + qint64(seconds) * 1'000'000'000 + delayMs * 2'000'000LL;
    size_t next = 0;
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if (realtimeNs(now) >= end)
            break;
        if (next < sentAt.size() && realtimeNs(now) >= t0 + qint64(next) * 1'000'000'000 / rate) {
            // The query names its sequence number as the Quake 3 challenge.
            const QByteArray q = "\xFF\xFF\xFF\xFFgetstatus " + QByteArray::number(qulonglong(next));
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(quint16(port));
            inet_pton(AF_INET, serverIp(int(next)).constData(), &to.sin_addr);
            clock_gettime(CLOCK_REALTIME, &now);
            sentAt[next] = realtimeNs(now);
            sendto(fd, q.constData(), size_t(q.size()), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
            ++next;
        }
        char buffer[4096];
        alignas(cmsghdr) char control[256];
        iovec iov{buffer, sizeof buffer};
        msghdr m{};
        m.msg_iov = &iov;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(fd, &m, 0);
        if (n <= 0)
            continue;
        qint64 stamp = 0;
        for (cmsghdr *c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec ts{};
                std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
                stamp = realtimeNs(ts);
            }
        const QByteArray reply(buffer, int(n));
        const int at = reply.indexOf("\\challenge\\");
        if (!stamp || at < 0)
            continue;
        const qulonglong seq = reply.mid(at + 11, reply.indexOf('\n', at) - at - 11).toULongLong();
        if (seq < sentAt.size() && sentAt[seq])
            errors.push_back(double(stamp - sentAt[seq]) / 1e6 - delayMs);
    }
    close(fd);
    *asked = int(next);
    return errors;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int rate = argc > 2 ? std::max(1, atoi(argv[2])) : 100;
    const int delayMs = argc > 3 ? std::max(0, atoi(argv[3])) : 50;
    const int busyMs = argc > 4 ? std::clamp(atoi(argv[4]), 0, 19) : 0;

    int port = 0;
    {
        QUdpSocket probe;
        probe.bind(QHostAddress::AnyIPv4, 0);
        port = probe.localPort();
    }
    QProcess farm;
    farm.setReadChannel(QProcess::StandardError);
    farm.start(QStringLiteral(VANTIX_BINARY_DIR "/bench/vantix-farm"),
               {QStringLiteral("--addrs"), QString::number(kServers), QStringLiteral("--ports"),
                QString::number(port), QStringLiteral("--delay"), QString::number(delayMs),
                QStringLiteral("--ttl"), QString::number(3 * seconds + 30), QStringLiteral("--realtime")});
    QByteArray farmLog;
    const QDeadlineTimer ready(10000);
    while (!ready.hasExpired() && !farmLog.contains(" servers (") && farm.waitForReadyRead(1000))
        farmLog += farm.readAllStandardError();
    if (!farmLog.contains(" servers (")) {
        std::fprintf(stderr, "vantix-farm did not start: %s\n", farmLog.constData());
        return 1;
    }
    std::printf("load average before: %s\n", bench::loadAverage().constData());

    int plainAsked = 0;
    const std::vector<double> plain = plainClientErrors(port, rate, seconds, delayMs, &plainAsked);

    TgameUDP1 engine(bench::pacedEngineConfig(rate));
    bench::PingConsumer consumer;
    engine.setConsumer(&consumer);
    if (!engine.start())
        return 1;
    const int asked = rate * seconds;
    for (int i = 0; i < asked; ++i) {
        auto p = std::make_unique<Tpacket>();
        p->data = "\xFF\xFF\xFF\xFFgetstatus";
        p->ip = serverIp(i);
        p->port = port;
        engine.queueAtEnd(std::move(p));
    }
    QTimer busy;
    QObject::connect(&busy, &QTimer::timeout, [busyMs] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < busyMs) {
        }
    });
    if (busyMs > 0)
        busy.start(20);
    QTimer::singleShot(seconds * 1000 + delayMs * 2 + 500, &app, &QCoreApplication::quit);
    app.exec();
    farm.terminate();
    farm.waitForFinished(3000);

    std::vector<double> engineErrors;
    for (int ping : consumer.pings)
        engineErrors.push_back(double(ping - delayMs));
    std::printf(
        "farm delay %d ms, %d packets/s, %d s, engine thread busy %d ms in 20; load average after: %s\n",
        delayMs, rate, seconds, busyMs, bench::loadAverage().constData());
    printErrors("farm alone (plain client, kernel stamps, sub-ms)", plain, plainAsked);
    printErrors("engine pings (whole ms)", engineErrors, int(engine.packetsSent()));
    return 0;
}
