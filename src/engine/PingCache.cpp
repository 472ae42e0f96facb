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
    if (m_newest.bucket_count() <= size_t(kTrimAbove))
        m_newest.reserve(size_t(kTrimAbove) + 1); // once: no rehashing while it fills
    const auto entry =
        m_entries.insert(m_entries.end(), {{ip, port}, sentNs, m_entries.end(), m_entries.end()});
    const auto [slot, isNew] = m_newest.try_emplace(entry->peer, entry);
    if (!isNew) {
        entry->older = slot->second;
        slot->second->newer = entry;
        slot->second = entry;
    }
}

void PingCache::dropOldest()
{
    // The oldest entry of all is also the oldest of its peer.
    const auto oldest = m_entries.begin();
    if (oldest->newer != m_entries.end())
        oldest->newer->older = m_entries.end();
    else
        m_newest.erase(oldest->peer);
    m_entries.erase(oldest);
}

int PingCache::take(const QByteArray &ip, int port, qint64 nowNs)
{
    QMutexLocker lock(&m_mutex);
    const auto slot = m_newest.find(Peer{ip, port});
    if (slot == m_newest.end())
        return kUnknownPing;
    // Newest first: a burst of replies finds its entries at once.
    const auto newest = slot->second;
    const qint64 elapsed = nowNs - newest->sentNs;
    if (newest->older != m_entries.end()) {
        newest->older->newer = m_entries.end();
        slot->second = newest->older;
    } else {
        m_newest.erase(slot);
    }
    m_entries.erase(newest);
    const qint64 ms = (elapsed + 500'000) / 1'000'000;
    return ms < 0 ? 0 : ms > kUnknownPing ? kUnknownPing : int(ms);
}

void PingCache::flush()
{
    QMutexLocker lock(&m_mutex);
    m_newest.clear();
    m_entries.clear();
}

int PingCache::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

} // namespace vantix
