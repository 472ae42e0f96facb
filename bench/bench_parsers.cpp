// SPDX-License-Identifier: GPL-3.0-or-later
// Parser throughput on one core, in-process: full records (players and rules
// included) built from captured replies, with identification and sockets out
// of the way. Prints replies per second per core for each reply family.
#include "parsing/ParserRegistry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <ctime>

using namespace vantix;

namespace {

QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(VANTIX_TEST_DATA "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "missing fixture %s\n", name);
        std::exit(1);
    }
    return f.readAll();
}

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The parser row is looked up once and one packet is built once. Each iteration parses that same
// packet, so the loop measures parsing alone.
void run(const char *label, const char *type, const char *file, int iterations)
{
    const ParserRow *row = ParserRegistry::find(QByteArrayView(type));
    if (!row) {
        std::fprintf(stderr, "no parser for %s\n", type);
        std::exit(1);
    }
    Tpacket packet;
    packet.data = fixture(file);
    packet.ip = "127.0.0.1";
    packet.port = 27960;
    packet.ping = 20;
    // The timestamp is set once, so every iteration sees the same packet time.
    packet.time = QDateTime::currentDateTime();
    const ParseContext context;
    qint64 players = 0;
    qint64 rules = 0;
    const double start = cpuSeconds();
    for (int i = 0; i < iterations; ++i) {
        ParseResult r = ParserRegistry::parse(*row, packet, context);
        // Any reply that does not give Parsed with a record stops the program with 1. The printed
        // figures therefore cover only successful parses.
        if (r.verdict != ParseVerdict::Parsed || !r.record) {
            std::fprintf(stderr, "%s did not parse: %s\n", file, qPrintable(r.error));
            std::exit(1);
        }
        players += qint64(r.record->players.size());
        rules += qint64(r.record->rules.size());
    }
    const double cpu = cpuSeconds() - start;
    // The counts per reply use integer division: 2,400,000 players over 200,000 replies print as
    // 12.
    std::printf("%-28s %9.0f replies/s per core  (%.2f us each; %lld players, %lld rules per reply)\n", label,
                iterations / cpu, cpu * 1e6 / iterations, players / iterations, rules / iterations);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The iteration count defaults to 200,000, and the Half-Life rules run takes a quarter of it.
    const int n = argc > 1 ? std::atoi(argv[1]) : 200000;
    run("Quake 3 statusResponse", "q3", "captures/oa-getstatus.bin", n);
    run("Quake 3 infoResponse", "q3_infostring", "captures/oa-getinfo.bin", n);
    run("QuakeWorld status", "qw", "captures/mvdsv-status.bin", n);
    run("Source A2S_INFO", "sq_details", "reference/source-info-csgo.bin", n);
    // A quarter of the iterations, so 50,000 with the default count.
    run("Half-Life rules (61)", "hl_rules", "reference/goldsrc-hl1-1-rules-E.bin", n / 4);
    return 0;
}
