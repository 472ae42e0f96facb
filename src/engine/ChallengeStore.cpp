// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ChallengeStore.h"

namespace vantix {

bool ChallengeStore::store(const QByteArray &ip, int port, const QByteArray &challenge, qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    Peer peer{ip, port};
    if (const auto found = m_index.find(peer); found != m_index.end()) {
        // Known server: its entry moves to the front as it is, nothing rebuilt.
        m_entries.splice(m_entries.begin(), m_entries, found->second);
    } else {
        m_entries.push_front({peer, challenge, nowMs, nowMs, 0});
        m_index.emplace(std::move(peer), m_entries.begin());
    }
    Entry &entry = m_entries.front();
    bool answer = true;
    if (entry.challenge == challenge && entry.rounds > 0 && nowMs - entry.storedMs < kRepeatWindowMs)
        answer = false;
    if (nowMs - entry.roundStartMs >= kRoundWindowMs) {
        entry.roundStartMs = nowMs;
        entry.rounds = 0;
    }
    if (answer && entry.rounds >= kMaxRounds)
        answer = false;
    if (answer)
        ++entry.rounds;
    entry.challenge = challenge;
    entry.storedMs = nowMs;
    while (m_entries.size() > size_t(kCapacity)) {
        m_index.erase(m_entries.back().peer);
        m_entries.pop_back();
    }
    return answer;
}

std::optional<QByteArray> ChallengeStore::find(const QByteArray &ip, int port) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_index.find(Peer{ip, port});
    if (found == m_index.end())
        return std::nullopt;
    return found->second->challenge;
}

int ChallengeStore::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

} // namespace vantix
