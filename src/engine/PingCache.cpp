// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PingCache.h"

#include "engine/Ipv4Text.h"
#include "engine/Tpacket.h"

namespace vantix {

namespace {

// IPv4 peers fill the low 48 bits; named peers have bit 48 set.
constexpr quint64 kNamed = quint64(1) << 48;
constexpr quint64 kUnknownKey = ~quint64(0);

quint64 ipv4Key(quint32 ip, int port)
{
    return quint64(ip) << 16 | quint16(port);
}

int roundedMs(qint64 elapsedNs)
{
    const qint64 ms = (elapsedNs + 500'000) / 1'000'000;
    return ms < 0 ? 0 : ms > kUnknownPing ? kUnknownPing : int(ms);
}

} // namespace

void PingCache::setTrimAbove(int entries)
{
    QMutexLocker lock(&m_mutex);
    m_trimAbove = qMax(kTrimAbove, entries);
}

quint64 PingCache::keyOf(const QByteArray &ip, int port)
{
    if (const auto v4 = Ipv4Text::parse(ip))
        return ipv4Key(*v4, port);
    const auto it = m_names.constFind(ip);
    const quint32 id = it != m_names.cend() ? *it : *m_names.insert(ip, quint32(m_names.size()));
    return kNamed | quint64(id) << 16 | quint16(port);
}

quint64 PingCache::existingKeyOf(const QByteArray &ip, int port) const
{
    if (const auto v4 = Ipv4Text::parse(ip))
        return ipv4Key(*v4, port);
    const auto it = m_names.constFind(ip);
    return it != m_names.cend() ? kNamed | quint64(*it) << 16 | quint16(port) : kUnknownKey;
}

void PingCache::add(const QByteArray &ip, int port, qint64 sentNs)
{
    QMutexLocker lock(&m_mutex);
    addKey(keyOf(ip, port), sentNs);
}

int PingCache::take(const QByteArray &ip, int port, qint64 nowNs)
{
    QMutexLocker lock(&m_mutex);
    const quint64 key = existingKeyOf(ip, port);
    return key == kUnknownKey ? kUnknownPing : takeKey(key, nowNs);
}

void PingCache::add(quint32 ip, int port, qint64 sentNs)
{
    QMutexLocker lock(&m_mutex);
    addKey(ipv4Key(ip, port), sentNs);
}

int PingCache::take(quint32 ip, int port, qint64 nowNs)
{
    QMutexLocker lock(&m_mutex);
    return takeKey(ipv4Key(ip, port), nowNs);
}

std::optional<qint64> PingCache::newestSentNs(quint32 ip, int port) const
{
    QMutexLocker lock(&m_mutex);
    const qint64 *slot = m_newest.find(ipv4Key(ip, port));
    if (!slot)
        return std::nullopt;
    return m_order[size_t(*slot - 1 - m_base)].sentNs;
}

void PingCache::addKey(quint64 key, qint64 sentNs)
{
    if (m_live > m_trimAbove) {
        const int keep = m_trimAbove == kTrimAbove ? kTrimTo : m_trimAbove / 2;
        while (m_live > keep)
            dropOldest();
    }
    if (m_newest.empty())
        m_newest.reserve(kTrimAbove); // no rehashing while it fills
    const qint64 seq = m_base + qint64(m_order.size());
    qint64 &newest = m_newest[key];
    const bool known = newest != 0;
    // Stored as seq + 1 so that a fresh slot (0) means "none".
    m_order.push_back({key, sentNs, known ? newest - 1 : -1, true});
    newest = seq + 1;
    ++m_live;
    // Entries answered out of order wait behind an old one for the front;
    // never let them outnumber the live ones by much.
    if (m_order.size() > size_t(2 * m_live + 1024))
        compact();
}

int PingCache::takeKey(quint64 key, qint64 nowNs)
{
    qint64 *const slot = m_newest.find(key);
    if (!slot)
        return kUnknownPing;
    // A reply answers something sent before it arrived. Read late, it may
    // find a newer query to the same peer (a retry sent meanwhile): paired
    // with that one, its round trip came out as 0 ms, and a query tool that
    // learns its retry delay from round trips then sent more retries still.
    Entry *newer = nullptr;
    Entry *entry = &m_order[size_t(*slot - 1 - m_base)];
    while (entry->sentNs > nowNs) {
        if (entry->older < m_base)
            return kUnknownPing; // everything still held left after it came
        newer = entry;
        entry = &m_order[size_t(entry->older - m_base)];
    }
    const int ping = roundedMs(nowNs - entry->sentNs);
    entry->live = false;
    --m_live;
    // An older entry of the same peer is still held unless the trim took it
    // (the trim only takes from the front, so it is then before m_base).
    if (newer)
        newer->older = entry->older;
    else if (entry->older >= m_base)
        *slot = entry->older + 1;
    else
        m_newest.erase(key);
    // Every entry answered: the index is empty already and keeps its room.
    if (m_live == 0) {
        m_base += qint64(m_order.size());
        m_order.clear();
        m_names.clear();
    } else {
        popDeadFront();
    }
    return ping;
}

void PingCache::dropOldest()
{
    popDeadFront();
    if (m_order.empty())
        return;
    // The oldest entry of all is also the oldest of its peer: when it is
    // the peer's newest too, the peer is gone; otherwise its newer entry's
    // link now points before m_base, which reads as "none".
    const Entry &oldest = m_order.front();
    if (const qint64 *slot = m_newest.find(oldest.key); slot && *slot - 1 == m_base)
        m_newest.erase(oldest.key);
    m_order.pop_front();
    ++m_base;
    --m_live;
    popDeadFront();
}

void PingCache::popDeadFront()
{
    while (!m_order.empty() && !m_order.front().live) {
        m_order.pop_front();
        ++m_base;
    }
}

void PingCache::compact()
{
    std::deque<Entry> kept;
    PeerTable<qint64> newest;
    newest.reserve(m_newest.size());
    const qint64 base = m_base + qint64(m_order.size()); // fresh numbers after every old one
    for (const Entry &e : m_order) {
        if (!e.live)
            continue;
        const qint64 seq = base + qint64(kept.size());
        qint64 &last = newest[e.key];
        kept.push_back({e.key, e.sentNs, last != 0 ? last - 1 : -1, true});
        last = seq + 1;
    }
    m_order = std::move(kept);
    m_base = base;
    m_newest.swap(newest);
}

void PingCache::clear()
{
    m_base += qint64(m_order.size());
    m_order.clear();
    m_newest.clear();
    m_names.clear();
    m_live = 0;
}

void PingCache::flush()
{
    QMutexLocker lock(&m_mutex);
    clear();
}

int PingCache::count() const
{
    QMutexLocker lock(&m_mutex);
    return m_live;
}

} // namespace vantix
