// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QMutex>
#include <deque>

namespace vantix {

// Turns a send/receive pair into a round-trip time. Times are nanoseconds of
// one monotonic clock (the engine's QElapsedTimer); tests pass their own.
// Safe to use from any thread.
class PingCache
{
public:
    static constexpr int kTrimAbove = 500; // more entries than this ...
    static constexpr int kTrimTo = 250;    // ... are cut back to this many, oldest first

    void add(const QByteArray &ip, int port, qint64 sentNs);
    // Round trip in milliseconds for the newest entry of this peer, which is
    // removed; kUnknownPing when there is none (or it took too long).
    int take(const QByteArray &ip, int port, qint64 nowNs);
    void flush();
    int count() const;

private:
    struct Entry
    {
        QByteArray ip;
        int port = 0;
        qint64 sentNs = 0;
    };

    mutable QMutex m_mutex;
    std::deque<Entry> m_entries; // oldest first
};

} // namespace vantix
