// SPDX-License-Identifier: GPL-3.0-or-later
// CPU time to take a 50,000-server master list (all its datagrams or pages)
// from bytes to placeholders and queued queries.
#include "masters/MasterCommand.h"
#include "masters/MasterListQuery.h"
#include "parsing/MasterListParser.h"

#include <QCoreApplication>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace vantix;

namespace {

// The server count for both list formats, and the capacity reserved for the collected placeholders
// and queries.
constexpr int kServers = 50000;

QByteArray entry(int i)
{
    const quint32 a = (10u << 24) + quint32(i) + 1;
    const quint16 port = quint16(27015 + i % 50);
    QByteArray e;
    e.append(char(a >> 24)).append(char(a >> 16)).append(char(a >> 8)).append(char(a));
    e.append(char(port >> 8)).append(char(port & 0xFF));
    return e;
}

std::vector<QByteArray> quake3Datagrams()
{
    std::vector<QByteArray> out;
    for (int i = 0; i < kServers;) {
        // Up to 112 backslash-prefixed entries per datagram, so 50,000 servers take 447 datagrams.
        // Only the last one gets the 7-byte EOT tail.
        QByteArray d = QByteArray("\xFF\xFF\xFF\xFF", 4) + "getserversResponse";
        for (int j = 0; j < 112 && i < kServers; ++j, ++i)
            d += '\\' + entry(i);
        if (i == kServers)
            d += QByteArray("\\EOT\0\0\0", 7);
        out.push_back(d);
    }
    return out;
}

std::vector<QByteArray> steamPages()
{
    std::vector<QByteArray> out;
    for (int i = 0; i < kServers;) {
        QByteArray d = QByteArray("\xFF\xFF\xFF\xFF"
                                  "f\n",
                                  6);
        // 231 entries per page give 217 pages for 50,000 servers. The last page ends in six zero
        // bytes.
        for (int j = 0; j < 231 && i < kServers; ++j, ++i)
            d += entry(i);
        if (i == kServers)
            d += QByteArray(6, '\0');
        out.push_back(d);
    }
    return out;
}

// CPU time of the whole process, all threads included, in milliseconds.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// The hooks only count sends and collect placeholders and queued addresses. start() runs before
// the clock is read, so only parsing and list handling are timed.
void run(const char *name, const char *command, const char *type, const std::vector<QByteArray> &datagrams)
{
    std::vector<ServerPtr> list;
    list.reserve(kServers);
    std::vector<std::pair<QByteArray, int>> queue;
    queue.reserve(kServers);
    int sent = 0;
    MasterListQuery::Hooks hooks;
    hooks.send = [&](const QByteArray &, int, const QByteArray &) { ++sent; };
    hooks.addPlaceholders = [&](std::vector<ServerPtr> batch) {
        for (auto &p : batch)
            list.push_back(std::move(p));
    };
    hooks.queueQuery = [&](const QByteArray &ip, int port, const QByteArray &) {
        queue.emplace_back(ip, port);
    };
    // The command text is parsed and dereferenced as it comes, so the benchmark assumes the
    // strings in main parse.
    MasterListQuery query(*MasterCommand::parse(command), hooks);
    query.start();

    const double start = cpuMs();
    for (const QByteArray &d : datagrams) {
        const auto parsed = MasterListParser::parse(type, d, "127.0.0.1", 27950);
        query.handleList(*parsed.list);
    }
    const double used = cpuMs() - start;
    std::printf("%-8s %6zu placeholders %6zu queued queries %4zu datagrams %3d requests  %7.2f ms CPU\n",
                name, list.size(), queue.size(), datagrams.size(), sent, used);
    query.stop();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto q3 = quake3Datagrams();
    const auto steam = steamPages();
    // Three rounds, each with a fresh query and fresh containers, so later rounds show the figure
    // once caches are warm.
    for (int round = 0; round < 3; ++round) {
        run("quake3", "idmaster-127.0.0.1:27950-68", "q3_serverlist", q3);
        run("steam", "steammaster-255:127.0.0.1:27011", "steam_serverlist", steam);
    }
    return 0;
}
