// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PingCache.h"

#include "engine/Tpacket.h"

namespace vantix {

void PingCache::add(const QByteArray &ip, int port, qint64 sentNs)
{
    QMutexLocker lock(&m_mutex);
    if (m_entries.size() > kTrimAbove)
        m_entries.erase(m_entries.begin(), m_entries.begin() + qsizetype(m_entries.size() - kTrimTo));
    m_entries.push_back({ip, port, sentNs});
}

int PingCache::take(const QByteArray &ip, int port, qint64 nowNs)
{
    QMutexLocker lock(&m_mutex);
    // Newest first: a burst of replies finds its entries at once.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->port != port || it->ip != ip)
            continue;
        const qint64 elapsed = nowNs - it->sentNs;
        m_entries.erase(std::next(it).base());
        const qint64 ms = (elapsed + 500'000) / 1'000'000;
        return ms < 0 ? 0 : ms > kUnknownPing ? kUnknownPing : int(ms);
    }
    return kUnknownPing;
}

void PingCache::flush()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
}

int PingCache::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

} // namespace vantix
