// SPDX-License-Identifier: GPL-3.0-or-later
// Server list figures: inserting and sorting 100,000 servers, memory, and
// how late the event loop runs under a flood of replies.
//   bench_serverlist_gui [servers=100000] [flood-per-second=20000] [seconds=10]
#include "BenchSupport.h"
#include "serverlist/gui/ServerListModel.h"
#include "serverlist/gui/ServerListView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <vector>

using namespace vantix;
using bench::rssKiB;

namespace {

QByteArray ipOf(int i)
{
    return "10." + QByteArray::number((i >> 16) & 255) + '.' + QByteArray::number((i >> 8) & 255) + '.' +
           QByteArray::number(i & 255);
}

// Builds a full reply record for server i, with every field derived from i so runs repeat; round
// only shifts the ping, so i = 1 gets ping 31 in round 0 and 32 in round 1, and it stays below
// 400.
ServerPtr reply(int i, int round)
{
    auto s = std::make_unique<Tserverdata>();
    s->ip = ipOf(i);
    s->port = 27960;
    s->hostname = QByteArray("Server number ") + QByteArray::number((i * 7919) % 100003);
    s->replytime = 0.5;
    s->ping = (i * 31 + round) % 400;
    s->actplayers = i % 24;
    s->maxplayers = 24;
    s->resplayers = 0;
    s->gametype = i % 3 ? "Q3" : "HL";
    s->modtype = "baseq3";
    s->map = QByteArray("map") + QByteArray::number(i % 50);
    s->country = i % 2 ? "DE" : "US";
    s->servertype = 'd';
    s->ostype = 'l';
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    // Keeps a platform the caller set and otherwise falls back to offscreen, so the bench runs
    // without a display.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int perSecond = argc > 2 ? std::atoi(argv[2]) : 20000;
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 10;

    ServerListModel model;
    // "noview" as fourth argument measures the model alone.
    const bool withView = !(argc > 4 && qstrcmp(argv[4], "noview") == 0);
    // The view exists in both modes, but only with a view is it attached to the model, shown and
    // expanded.
    ServerListView view;
    if (withView) {
        view.setServerModel(&model);
        view.resize(1000, 700);
        view.show();
        view.expandAll();
    }
    // Lets the empty view settle before the baseline memory reading, so the later figures show
    // what the records cost.
    QApplication::processEvents();
    const long rssBefore = rssKiB();

    // Records are built by the master-list reader and the parser threads,
    // not by the list: they are made first, and the list's work is timed.
    QElapsedTimer t;
    t.start();
    std::vector<ServerPtr> records;
    records.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        records.push_back(
            std::make_unique<Tserverdata>(Tserverdata::masterPlaceholder(ipOf(i), 27960, "Q3")));
    std::printf("build %d placeholder records (reader side, not the list): %lld ms\n", count, t.elapsed());
    t.restart();
    for (auto &r : records)
        model.feed().addServer(ServerCategory::NotQueried, std::move(r));
    model.flushUpdates();
    QApplication::processEvents();
    std::printf("insert %d placeholders (one batch, painted): %lld ms\n", count, t.elapsed());

    records.clear();
    for (int i = 0; i < count; ++i)
        records.push_back(reply(i, 0));
    t.restart();
    for (int i = 0; i < count; ++i)
        model.feed().listUpdate(std::move(records[std::size_t(i)]), i % 2 == 0, true);
    model.flushUpdates();
    QApplication::processEvents();
    std::printf("file %d replies into filtered/unfiltered (one batch, painted): %lld ms\n", count,
                t.elapsed());
    records.clear();
    // Frees the moved-from vector's own storage too, so the resident size read below counts the
    // list rather than this buffer.
    records.shrink_to_fit();

    for (int column = 0; column < ServerListColumnCount; ++column) {
        t.restart();
        // Each sort is timed together with the repaint it causes, ascending and then descending on
        // the same column.
        model.sort(column, Qt::AscendingOrder);
        QApplication::processEvents(); // the view lays out and paints
        const qint64 asc = t.elapsed();
        t.restart();
        model.sort(column, Qt::DescendingOrder);
        QApplication::processEvents();
        std::printf("sort %-7s asc %lld ms, desc %lld ms\n", qPrintable(columnHeader(column)), asc,
                    t.elapsed());
    }
    t.restart();
    for (int i = 0; i < 50; ++i) {
        // Steps the scroll bar in count/50 increments (2000 for 100,000 servers) and forces a
        // synchronous repaint each time, so the time covers painting rather than queued updates.
        view.verticalScrollBar()->setValue(i * (count / 50));
        view.viewport()->repaint();
    }
    std::printf("scroll and paint 50 pages: %lld ms\n", t.elapsed());
    std::printf("RSS: %ld MB before, %ld MB with %d servers\n", rssBefore / 1024, rssKiB() / 1024, count);

    // Flood: a producer thread posts replies at the given rate while a 10 ms
    // timer measures how late the event loop gets to it.
    std::atomic<bool> stop{false};
    QThread *producer = QThread::create([&] {
        QElapsedTimer clock;
        clock.start();
        long sent = 0;
        while (!stop.load() && clock.elapsed() < seconds * 1000LL) {
            // Paces by catching up: at 250 ms and 20,000 per second, 5000 replies are due, and
            // whatever is behind is posted in one burst before a 1 ms sleep.
            const long due = clock.elapsed() * perSecond / 1000;
            // sent % count cycles through the same servers, and sent / count + 1 is the round, so
            // each pass over the list brings existing servers new pings.
            for (; sent < due; ++sent)
                model.feed().listUpdate(reply(int(sent % count), int(sent / count) + 1), sent % 3 != 0,
                                        false);
            QThread::msleep(1);
        }
    });
    qint64 worst = 0, total = 0, ticks = 0;
    QElapsedTimer tick;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // The first tick only starts the stopwatch; after that, lateness is the time beyond the 10
        // ms interval, floored at zero.
        if (tick.isValid()) {
            const qint64 late = std::max<qint64>(0, tick.elapsed() - 10);
            worst = std::max(worst, late);
            total += late;
            ++ticks;
        }
        tick.restart();
    });
    probe.start();
    producer->start();
    // The producer stops by itself after the given seconds, and its finishing ends the event loop.
    QObject::connect(producer, &QThread::finished, &app, &QCoreApplication::quit);
    app.exec();
    stop = true;
    producer->wait();
    delete producer;
    // Applies updates still pending from the flood before the final memory reading.
    model.flushUpdates();
    std::printf("flood %d replies/s for %d s: event loop late by %lld ms at worst, %.1f ms on average\n",
                perSecond, seconds, worst, ticks ? double(total) / double(ticks) : 0.0);
    std::printf("RSS after flood: %ld MB\n", rssKiB() / 1024);
    return 0;
}
