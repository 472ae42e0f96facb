// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ChallengeStore.h"

#include <algorithm>

namespace vantix {

namespace {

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
    if (m_index.empty())
        m_index.reserve(size_t(kCapacity) + 1); // no rehash while a list fills it
    const Peer peer = peerOf(ip, port);
    if (const auto found = m_index.find(peer); found != m_index.end()) {
        // Known server: its entry moves to the front as it is, nothing rebuilt.
        m_entries.splice(m_entries.begin(), m_entries, found->second);
    } else {
        m_entries.push_front({peer, bytes, nowMs, nowMs, 0});
        m_index.emplace(peer, m_entries.begin());
    }
    Entry &entry = m_entries.front();
    bool answer = true;
    if (entry.challenge == bytes && entry.rounds > 0 && nowMs - entry.storedMs < kRepeatWindowMs)
        answer = false;
    if (nowMs - entry.roundStartMs >= kRoundWindowMs) {
        entry.roundStartMs = nowMs;
        entry.rounds = 0;
    }
    if (answer && entry.rounds >= kMaxRounds)
        answer = false;
    if (answer)
        ++entry.rounds;
    entry.challenge = bytes;
    entry.storedMs = nowMs;
    while (m_entries.size() > size_t(kCapacity)) {
        m_index.erase(m_entries.back().peer);
        m_entries.pop_back();
    }
    return answer;
}

std::optional<QByteArray> ChallengeStore::find(quint32 ip, int port) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_index.find(peerOf(ip, port));
    if (found == m_index.end())
        return std::nullopt;
    return QByteArray(found->second->challenge.data(), kChallengeSize);
}

std::optional<qint64> ChallengeStore::storedAtMs(quint32 ip, int port) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_index.find(peerOf(ip, port));
    if (found == m_index.end())
        return std::nullopt;
    return found->second->storedMs;
}

int ChallengeStore::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

} // namespace vantix
