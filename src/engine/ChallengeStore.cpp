// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ChallengeStore.h"

namespace vantix {

QByteArray ChallengeStore::keyOf(const QByteArray &ip, int port)
{
    return ip + ':' + QByteArray::number(port);
}

bool ChallengeStore::store(const QByteArray &ip, int port, const QByteArray &challenge, qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    const QByteArray key = keyOf(ip, port);
    Entry entry{key, challenge, nowMs, nowMs, 0};
    if (auto found = m_index.find(key); found != m_index.end()) {
        entry = *found.value();
        m_entries.erase(found.value());
        m_index.erase(found);
    }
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
    m_entries.push_front(entry);
    m_index.insert(key, m_entries.begin());
    while (m_entries.size() > size_t(kCapacity)) {
        m_index.remove(m_entries.back().key);
        m_entries.pop_back();
    }
    return answer;
}

std::optional<QByteArray> ChallengeStore::find(const QByteArray &ip, int port) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_index.constFind(keyOf(ip, port));
    if (found == m_index.constEnd())
        return std::nullopt;
    return found.value()->challenge;
}

int ChallengeStore::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

} // namespace vantix
