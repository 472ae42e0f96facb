// SPDX-License-Identifier: GPL-3.0-or-later
// Save and load a server list of 100,000 servers in the native format, and
// import the same addresses as a plain address list.
#include "files/ListExporter.h"
#include "files/ListImporter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

using namespace vantix;

int main()
{
    constexpr int kServers = 100'000;
    std::vector<Tserverdata> servers;
    servers.reserve(kServers);
    for (int i = 0; i < kServers; ++i) {
        // The address spreads i over three octets: i = 70,000 gives 10.1.17.112. Both port
        // arguments are 27960 + i % 10.
        Tserverdata s = Tserverdata::filePlaceholder("10." + QByteArray::number(i >> 16) + "." +
                                                         QByteArray::number((i >> 8) & 255) + "." +
                                                         QByteArray::number(i & 255),
                                                     27960 + i % 10, 27960 + i % 10);
        s.hostname = "^1Benchmark ^7server number " + QByteArray::number(i);
        s.gametype = "Q3";
        s.modtype = "baseq3";
        s.map = "q3dm17";
        s.serverver = "ioq3 1.36_GIT linux-x86_64";
        s.country = "DE";
        s.actplayers = i % 16;
        s.maxplayers = 16;
        s.ping = 30 + i % 200;
        servers.push_back(std::move(s));
    }
    // The rows point into servers, which was reserved up front and is not changed afterwards, so
    // the pointers stay valid.
    std::vector<ListFileRow> rows;
    rows.reserve(servers.size());
    for (const Tserverdata &s : servers)
        rows.push_back({CategoryFiltered, &s});

    // The temporary directory and both files are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString lst = dir.filePath("bench.lst");
    QElapsedTimer timer;
    timer.start();
    // Only the native save is timed, and its ok flag is checked at the end rather than here.
    const auto saved = ListExporter::exportFile(ExportFormat::List, lst, rows);
    const double saveMs = double(timer.nsecsElapsed()) / 1e6;

    timer.restart();
    const ImportResult loaded = ListImporter().importFile(lst);
    const double loadMs = double(timer.nsecsElapsed()) / 1e6;

    const QString ips = dir.filePath("bench.txt");
    // The result of the address-list export is ignored, and only the import after it is timed.
    ListExporter::exportFile(ExportFormat::IpList, ips, rows);
    timer.restart();
    const ImportResult addresses = ListImporter().importFile(ips);
    const double ipMs = double(timer.nsecsElapsed()) / 1e6;

    std::printf("native list, %d servers (%.1f MiB): save %.1f ms, load %.1f ms (%zu back%s)\n", kServers,
                QFile(lst).size() / 1048576.0, saveMs, loadMs, loaded.entries.size(),
                saved.ok && loaded.entries.size() == servers.size() ? "" : ", MISMATCH");
    std::printf("address list import, %d servers: %.1f ms (%zu back)\n", kServers, ipMs,
                addresses.entries.size());
    // Exits with 1 when the native save failed or its reload returned a different count. The
    // address-list count is printed but not checked.
    return saved.ok && loaded.entries.size() == servers.size() ? 0 : 1;
}
