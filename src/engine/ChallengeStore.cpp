// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ChallengeStore.h"

#include <algorithm>

namespace vantix {

namespace {

// Copies at most kChallengeSize bytes and leaves any shortfall as zero bytes, so every entry holds
// exactly four bytes to compare and a longer challenge is cut to its first four.
std::array<char, ChallengeStore::kChallengeSize> challengeBytes(QByteArrayView challenge)
{
    std::array<char, ChallengeStore::kChallengeSize> bytes{};
    std::copy_n(challenge.data(), std::min<qsizetype>(challenge.size(), bytes.size()), bytes.begin());
    return bytes;
}

} // namespace

bool ChallengeStore::store(quint32 ip, int port, QByteArrayView challenge, qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    const auto bytes = challengeBytes(challenge);
    const Peer peer = peerOf(ip, port);
    // Only a new peer gets its challenge and both windows set here. An existing peer keeps its
    // previous challenge until the comparison below has seen it.
    const auto [entry, added] = m_index.tryEmplace(peer);
    if (added) {
        entry->challenge = bytes;
        entry->storedMs = nowMs;
        entry->roundStartMs = nowMs;
    }
    // Each store appends a fresh Touch and gives the entry that Touch's sequence, which turns
    // every earlier Touch of this peer stale.
    entry->touched = ++m_seq;
    m_order.push_back({peer, m_seq});
    bool answer = true;
    // The same bytes again, after at least one answered round and within kRepeatWindowMs of the
    // last arrival, are not answered. A repeat 1500 ms later is skipped; one 2000 ms later is
    // answered.
    if (entry->challenge == bytes && entry->rounds > 0 && nowMs - entry->storedMs < kRepeatWindowMs)
        answer = false;
    // The round count restarts once kRoundWindowMs has passed since the round began, so a peer
    // gets at most kMaxRounds answers per window.
    if (nowMs - entry->roundStartMs >= kRoundWindowMs) {
        entry->roundStartMs = nowMs;
        entry->rounds = 0;
    }
    if (answer && entry->rounds >= kMaxRounds)
        answer = false;
    if (answer)
        ++entry->rounds;
    // Challenge and time are updated even when not answered, so the repeat window always counts
    // from the latest arrival.
    entry->challenge = bytes;
    entry->storedMs = nowMs;
    // From here on the table may move its entries: `entry` is not used again.
    while (m_index.size() > kCapacity)
        evictOldest();
    // A few servers sending challenge after challenge leave their older
    // places behind: never let those outnumber the servers by much.
    if (m_order.size() > size_t(2 * m_index.size() + 1024))
        dropSkippedTouches();
    return answer;
}

// Pops stale Touches until it reaches one that still matches its entry, then erases that peer. An
// empty queue erases nothing.
void ChallengeStore::evictOldest()
{
    while (!m_order.empty()) {
        const Touch oldest = m_order.front();
        m_order.pop_front();
        if (const Entry *entry = m_index.find(oldest.peer); entry && entry->touched == oldest.seq) {
            m_index.erase(oldest.peer);
            return;
        }
    }
}

// Keeps only each peer's current Touch, in the same oldest-first order, so evictOldest still meets
// peers in arrival order.
void ChallengeStore::dropSkippedTouches()
{
    std::deque<Touch> kept;
    for (const Touch &touch : m_order)
        if (const Entry *entry = m_index.find(touch.peer); entry && entry->touched == touch.seq)
            kept.push_back(touch);
    m_order.swap(kept);
}

std::optional<QByteArray> ChallengeStore::find(quint32 ip, int port) const
{
    QMutexLocker lock(&m_mutex);
    const Entry *entry = m_index.find(peerOf(ip, port));
    if (!entry)
        return std::nullopt;
    // Always kChallengeSize bytes, including any zero padding from a short challenge.
    return QByteArray(entry->challenge.data(), kChallengeSize);
}

std::optional<qint64> ChallengeStore::storedAtMs(quint32 ip, int port) const
{
    QMutexLocker lock(&m_mutex);
    const Entry *entry = m_index.find(peerOf(ip, port));
    if (!entry)
        return std::nullopt;
    return entry->storedMs;
}

int ChallengeStore::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_index.size());
}

} // namespace vantix
