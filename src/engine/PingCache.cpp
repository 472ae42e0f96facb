// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PingCache.h"

#include "engine/Tpacket.h"

namespace vantix {

void PingCache::add(const QByteArray &ip, int port, qint64 sentNs)
{
    QMutexLocker lock(&m_mutex);
    if (m_entries.size() > size_t(kTrimAbove)) {
        while (m_entries.size() > size_t(kTrimTo))
            dropOldest();
    }
    m_entries.push_back({{ip, port}, sentNs});
    m_byPeer[m_entries.back().peer].push_back(std::prev(m_entries.end()));
}

void PingCache::dropOldest()
{
    const auto oldest = m_entries.begin();
    const auto found = m_byPeer.find(oldest->peer);
    // The globally oldest entry is also the oldest of its peer: the front.
    auto &positions = found->second;
    positions.erase(positions.begin());
    if (positions.empty())
        m_byPeer.erase(found);
    m_entries.erase(oldest);
}

int PingCache::take(const QByteArray &ip, int port, qint64 nowNs)
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_byPeer.find(Peer{ip, port});
    if (found == m_byPeer.end())
        return kUnknownPing;
    // Newest first: a burst of replies finds its entries at once.
    auto &positions = found->second;
    const auto newest = positions.back();
    const qint64 elapsed = nowNs - newest->sentNs;
    m_entries.erase(newest);
    positions.pop_back();
    if (positions.empty())
        m_byPeer.erase(found);
    const qint64 ms = (elapsed + 500'000) / 1'000'000;
    return ms < 0 ? 0 : ms > kUnknownPing ? kUnknownPing : int(ms);
}

void PingCache::flush()
{
    QMutexLocker lock(&m_mutex);
    m_byPeer.clear();
    m_entries.clear();
}

int PingCache::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

} // namespace vantix
