// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QMutex>
#include <list>
#include <unordered_map>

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
    struct Peer
    {
        QByteArray ip;
        int port = 0;
        bool operator==(const Peer &other) const { return port == other.port && ip == other.ip; }
    };
    struct PeerHash
    {
        size_t operator()(const Peer &peer) const noexcept { return qHash(peer.ip, size_t(peer.port)); }
    };
    struct Entry;
    using Entries = std::list<Entry>;
    struct Entry
    {
        Peer peer;
        qint64 sentNs = 0;
        // The same peer's next older and next newer entries (end() when none),
        // so neither a reply nor the trim has to search.
        Entries::iterator older;
        Entries::iterator newer;
    };

    void dropOldest();

    mutable QMutex m_mutex;
    Entries m_entries; // oldest first
    // Each peer's newest entry: a reply finds its own at once instead of
    // walking every entry.
    std::unordered_map<Peer, Entries::iterator, PeerHash> m_newest;
};

} // namespace vantix
