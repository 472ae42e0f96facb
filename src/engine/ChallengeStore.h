// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <list>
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

    // Stores the challenge; true when the challenged queries should be sent.
    bool store(const QByteArray &ip, int port, const QByteArray &challenge, qint64 nowMs);
    std::optional<QByteArray> find(const QByteArray &ip, int port) const;
    int count() const;

private:
    struct Entry
    {
        QByteArray key;
        QByteArray challenge;
        qint64 storedMs = 0;
        qint64 roundStartMs = 0;
        int rounds = 0;
    };
    static QByteArray keyOf(const QByteArray &ip, int port);

    mutable QMutex m_mutex;
    std::list<Entry> m_entries; // newest first
    QHash<QByteArray, std::list<Entry>::iterator> m_index;
};

} // namespace vantix
