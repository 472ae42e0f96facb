// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/PeerTable.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <deque>
#include <optional>

namespace vantix {

// Turns a send/receive pair into a round-trip time. Times are nanoseconds of
// one monotonic clock (the engine's QElapsedTimer); tests pass their own.
// Safe to use from any thread.
class PingCache
{
public:
    static constexpr int kTrimAbove = 500; // more entries than this ...
    static constexpr int kTrimTo = 250;    // ... are cut back to this many, oldest first

    // A query tool sending thousands of datagrams a second has more than
    // kTrimAbove in flight: it raises the bound (cut back to half of it).
    void setTrimAbove(int entries);
    int trimAbove() const { return m_trimAbove; }

    // A peer as dotted text (or any name) ...
    void add(const QByteArray &ip, int port, qint64 sentNs);
    // Round trip in milliseconds for the newest entry of this peer, which is
    // removed; kUnknownPing when there is none (or it took too long).
    int take(const QByteArray &ip, int port, qint64 nowNs);
    // ... or as an IPv4 address in host byte order; both name the same peer.
    void add(quint32 ip, int port, qint64 sentNs);
    int take(quint32 ip, int port, qint64 nowNs);
    // When the newest query still held for this peer left; none if none.
    std::optional<qint64> newestSentNs(quint32 ip, int port) const;
    void flush();
    int count() const;

private:
    // Sequence numbers count every entry ever added; m_order holds those
    // from m_base on, oldest first, the taken ones marked dead until they
    // reach the front (or a compaction drops them).
    struct Entry
    {
        quint64 key = 0;
        qint64 sentNs = 0;
        qint64 older = -1; // the same peer's next older entry, if still held
        bool live = true;
    };

    quint64 keyOf(const QByteArray &ip, int port);
    quint64 existingKeyOf(const QByteArray &ip, int port) const;
    void addKey(quint64 key, qint64 sentNs);
    int takeKey(quint64 key, qint64 nowNs);
    void dropOldest();
    void popDeadFront();
    void compact();
    void clear();

    mutable QMutex m_mutex;
    std::deque<Entry> m_order;
    qint64 m_base = 0;
    int m_live = 0;
    int m_trimAbove = kTrimAbove;
    // Each peer's newest entry: a reply finds its own at once.
    PeerTable<qint64> m_newest;
    // Peers named by something other than dotted IPv4 text (none in the
    // engine's own traffic) get numbers of their own.
    QHash<QByteArray, quint32> m_names;
};

} // namespace vantix
