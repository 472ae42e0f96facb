// SPDX-License-Identifier: GPL-3.0-or-later
// Time to read a 1 MB game list (the shipped rows repeated) and to answer the
// port lookup the engine makes for every new server.
#include "join/Tgamelist.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

int main()
{
    // The data directory macro is a string literal, which joins the file name at compile time.
    QFile file(QStringLiteral(VANTIX_SOURCE_DATA_DIR "/gamelist_fallback.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read the shipped game list\n");
        return 1;
    }
    const QByteArray rows = file.readAll();
    QByteArray big;
    // Appends whole copies until the size reaches 1 MiB, so it ends up to one copy past that. A
    // 300 KiB file gives 4 copies, or 1200 KiB.
    while (big.size() < 1024 * 1024)
        big += rows;

    std::vector<double> times;
    qsizetype games = 0;
    for (int run = 0; run < 15; ++run) {
        QElapsedTimer timer;
        timer.start();
        const vantix::Tgamelist list = vantix::Tgamelist::parse(big);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        games = list.count();
    }
    // After sorting the 15 runs, index 15 / 2 = 7 is the median and front() is the fastest.
    std::sort(times.begin(), times.end());
    std::printf("gamelist parse: %.1f KiB, %lld games, median %.2f ms, best %.2f ms\n", big.size() / 1024.0,
                static_cast<long long>(games), times[times.size() / 2], times.front());

    const vantix::Tgamelist shipped = vantix::Tgamelist::parse(rows);
    QElapsedTimer timer;
    timer.start();
    qsizetype found = 0;
    // Walks ports 1..65535 against the list as shipped. A port with several codes adds each of
    // them to found.
    for (int port = 1; port < 65536; ++port)
        found += shipped.codesForPort(port).size();
    std::printf("codesForPort over all 65535 ports of the shipped list: %.2f ms (%lld codes)\n",
                double(timer.nsecsElapsed()) / 1e6, static_cast<long long>(found));
    return 0;
}
