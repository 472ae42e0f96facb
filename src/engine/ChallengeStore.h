// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QMutex>

#include "engine/PeerTable.h"

#include <array>
#include <deque>
#include <optional>

namespace vantix {

// The 4-byte challenges Source servers hand out, one per server (the newest
// wins), bounded so a long session or a flood of fake replies cannot grow it
// without end. Also decides whether a challenge reply should be answered:
// the same challenge twice in a row (a server answering both our "W" and our
// "U" request) is answered once, and a server that keeps sending new
// challenges is not followed forever. Safe to use from any thread.
class ChallengeStore
{
public:
    static constexpr int kCapacity = 4096;
    static constexpr qint64 kRepeatWindowMs = 2000;
    static constexpr qint64 kRoundWindowMs = 10000;
    static constexpr int kMaxRounds = 6;
    // A challenge is the four bytes after the reply's header.
    static constexpr int kChallengeSize = 4;

    // Servers by their IPv4 address (host byte order) and port.
    // Stores the challenge (its first kChallengeSize bytes); true when the
    // challenged queries should be sent.
    bool store(quint32 ip, int port, QByteArrayView challenge, qint64 nowMs);
    std::optional<QByteArray> find(quint32 ip, int port) const;
    // When this server's challenge last came (the nowMs it was stored with).
    std::optional<qint64> storedAtMs(quint32 ip, int port) const;
    int count() const;

private:
    // Every challenge reply looks its server up: a number, not a text to
    // hash (hashing the address text was a tenth of a Source run's work).
    using Peer = quint64;
    static Peer peerOf(quint32 ip, int port) { return Peer(ip) << 16 | quint16(port); }
    struct Entry
    {
        // Held in place: a text per server was an allocation per challenge.
        std::array<char, kChallengeSize> challenge{};
        qint64 storedMs = 0;
        qint64 roundStartMs = 0;
        int rounds = 0;
        quint64 touched = 0; // the m_order entry that stands for it
    };
    // Servers in the order their challenges came, oldest first; a server
    // that sent another since is there again further on, and its older
    // place is skipped when the front reaches it.
    struct Touch
    {
        Peer peer = 0;
        quint64 seq = 0;
    };
    void evictOldest();
    void dropSkippedTouches();

    mutable QMutex m_mutex;
    PeerTable<Entry> m_index;
    std::deque<Touch> m_order;
    quint64 m_seq = 0;
};

} // namespace vantix
