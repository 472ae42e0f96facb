// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CollectingSink.h"

#include "engine/Ipv4Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantix {

namespace {

template <typename Word> Word load(const char *at)
{
    Word w;
    std::memcpy(&w, at, sizeof w);
    return w;
}

// A dotted address is at most 15 bytes: two (overlapping) loads read it all.
quint64 hashOf(QByteArrayView ip, quint16 port)
{
    const char *p = ip.data();
    const auto n = size_t(ip.size());
    quint64 low = 0;
    quint64 high = 0;
    if (n >= 8) {
        low = load<quint64>(p);
        high = load<quint64>(p + n - 8);
    } else if (n >= 4) {
        low = load<quint32>(p);
        high = load<quint32>(p + n - 4);
    } else {
        for (size_t i = 0; i < n; ++i)
            low = low << 8 | quint8(p[i]);
    }
    quint64 h = low * 0x9E3779B97F4A7C15ull ^ (high + (quint64(n) << 16 | port)) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

constexpr quint64 kSlotBits = 0xFFFFFFFFull;

QByteArray nameKeyOf(QByteArrayView ip, int port)
{
    return ip.toByteArray() + ':' + QByteArray::number(port);
}

} // namespace

int CollectingSink::addTarget(const QByteArray &ip, int port)
{
    std::lock_guard lock(m_lock);
    const int next = int(m_slots.size());
    if (Ipv4Text::parse(ip)) {
        const qint32 slot = findOrAddDotted(ip, quint16(port), next);
        if (slot != next)
            return slot;
    } else {
        const QByteArray name = nameKeyOf(ip, port);
        const auto it = m_byName.constFind(name);
        if (it != m_byName.constEnd())
            return it.value();
        m_byName.insert(name, next);
    }
    Slot slot;
    slot.ip = ip;
    slot.port = quint16(port);
    m_slots.push_back(std::move(slot));
    return next;
}

void CollectingSink::noteRetried(int slot)
{
    std::lock_guard lock(m_lock);
    if (slot >= 0 && size_t(slot) < m_slots.size())
        m_slots[size_t(slot)].retried = true;
}

qint32 CollectingSink::findDotted(QByteArrayView ip, quint16 port) const
{
    // Only the plain dotted form is kept here, and it is never longer.
    if (m_dotted.empty() || ip.size() > 15)
        return -1;
    const quint64 h = hashOf(ip, port);
    const size_t mask = m_dotted.size() - 1;
    for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
        const quint64 entry = m_dotted[i];
        if (entry == 0)
            return -1;
        if ((entry ^ h) >> 32 != 0)
            continue;
        const auto slot = qint32((entry & kSlotBits) - 1);
        const Slot &s = m_slots[size_t(slot)];
        if (s.port == port && s.ip.size() == ip.size() &&
            std::memcmp(s.ip.data(), ip.data(), size_t(ip.size())) == 0)
            return slot;
    }
}

qint32 CollectingSink::findOrAddDotted(QByteArrayView ip, quint16 port, qint32 slot)
{
    // At most half full, so that a search meets a free entry soon.
    if (2 * (m_dottedCount + 1) > m_dotted.size()) {
        std::vector<quint64> old(std::max<size_t>(64, 2 * m_dotted.size()), 0);
        old.swap(m_dotted);
        const size_t mask = m_dotted.size() - 1;
        for (const quint64 entry : old) {
            if (entry == 0)
                continue;
            // The entry keeps only the hash's high half: the slot gives the rest.
            const Slot &s = m_slots[size_t((entry & kSlotBits) - 1)];
            size_t i = size_t(hashOf(s.ip.view(), s.port)) & mask;
            while (m_dotted[i] != 0)
                i = (i + 1) & mask;
            m_dotted[i] = entry;
        }
    }
    const quint64 h = hashOf(ip, port);
    const size_t mask = m_dotted.size() - 1;
    for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
        const quint64 entry = m_dotted[i];
        if (entry == 0) {
            m_dotted[i] = (h & ~kSlotBits) | (quint64(slot) + 1);
            ++m_dottedCount;
            return slot;
        }
        if ((entry ^ h) >> 32 != 0)
            continue;
        const auto known = qint32((entry & kSlotBits) - 1);
        const Slot &s = m_slots[size_t(known)];
        if (s.port == port && s.ip.size() == ip.size() &&
            std::memcmp(s.ip.data(), ip.data(), size_t(ip.size())) == 0)
            return known;
    }
}

int CollectingSink::targetCount() const
{
    std::lock_guard lock(m_lock);
    return int(m_slots.size());
}

bool CollectingSink::answered(int slot) const
{
    std::lock_guard lock(m_lock);
    return m_slots[size_t(slot)].answered();
}

void CollectingSink::addressOf(int slot, QByteArray *ip, int *port) const
{
    std::lock_guard lock(m_lock);
    const Slot &s = m_slots[size_t(slot)];
    ip->resize(s.ip.size());
    if (s.ip.size() > 0)
        std::memcpy(ip->data(), s.ip.data(), size_t(s.ip.size()));
    *port = s.port;
}

bool CollectingSink::roundTrip(double *mean, double *deviation) const
{
    std::lock_guard lock(m_lock);
    *mean = m_rttMean;
    *deviation = m_rttDeviation;
    return m_rttSamples > 0;
}

const Tserverdata &CollectingSink::recordOf(const Slot &slot, Tserverdata *scratch) const
{
    if (slot.record)
        return *slot.record;
    // Only the kept fields are ever set on the scratch record: the rest keep
    // the values of a fresh record, and a fresh record costs more than a row.
    static const Shown kNotAnswered;
    const Shown &s = slot.shown >= 0 ? m_shown[size_t(slot.shown)] : kNotAnswered;
    const char *text = m_texts.data() + s.textAt;
    scratch->ip = slot.ip;
    scratch->port = slot.answeredPort != 0 ? slot.answeredPort : slot.port;
    scratch->gameport = scratch->port;
    scratch->replytime = s.replytime;
    scratch->ping = s.ping;
    scratch->actplayers = s.actplayers;
    scratch->maxplayers = s.maxplayers;
    scratch->hostname = QByteArrayView(text, s.hostnameSize);
    scratch->map = QByteArrayView(text + s.hostnameSize, s.mapSize);
    scratch->gametype = QByteArrayView(text + s.hostnameSize + s.mapSize, s.gametypeSize);
    return *scratch;
}

void CollectingSink::forEachResult(const std::function<void(const Tserverdata &, bool)> &visit) const
{
    std::lock_guard lock(m_lock);
    // One scratch record for all: a record is large, and most are built
    // from the few fields kept.
    auto scratch = std::make_unique<Tserverdata>();
    for (const Slot &slot : m_slots)
        visit(recordOf(slot, scratch.get()), slot.answered() && slot.passes);
}

ServerRow CollectingSink::rowOf(const Slot &slot) const
{
    if (slot.record)
        return ServerRow::of(*slot.record);
    ServerRow row;
    row.ip = slot.ip.view();
    row.port = slot.answeredPort != 0 ? slot.answeredPort : slot.port;
    if (slot.shown < 0)
        return row;
    const Shown &s = m_shown[size_t(slot.shown)];
    const char *text = m_texts.data() + s.textAt;
    row.answered = s.replytime != 0;
    row.ping = s.ping;
    row.actplayers = s.actplayers;
    row.maxplayers = s.maxplayers;
    row.hostname = QByteArrayView(text, s.hostnameSize);
    row.map = QByteArrayView(text + s.hostnameSize, s.mapSize);
    row.gametype = QByteArrayView(text + s.hostnameSize + s.mapSize, s.gametypeSize);
    return row;
}

void CollectingSink::forEachRow(const std::function<void(const ServerRow &, bool)> &visit) const
{
    std::lock_guard lock(m_lock);
    for (const Slot &slot : m_slots)
        visit(rowOf(slot), slot.answered() && slot.passes);
}

CollectingSink::Slot *CollectingSink::find(QByteArrayView ip, int port)
{
    // A dotted address asked with port 0 (probed) takes a reply from any port.
    qint32 slot = findDotted(ip, quint16(port));
    if (slot < 0)
        slot = findDotted(ip, 0);
    if (slot >= 0)
        return &m_slots[size_t(slot)];
    if (m_byName.isEmpty())
        return nullptr;
    auto it = m_byName.constFind(nameKeyOf(ip, port));
    if (it == m_byName.constEnd())
        it = m_byName.constFind(nameKeyOf(ip, 0));
    return it == m_byName.constEnd() ? nullptr : &m_slots[size_t(it.value())];
}

void CollectingSink::sample(int ping)
{
    // 0 is a measurement too: a server on the same machine or LAN answers
    // within the millisecond.
    if (ping < 0 || ping >= kUnknownPing)
        return;
    // The smoothing of TCP's retransmission timer: quick to learn, steady after.
    if (m_rttSamples++ == 0) {
        m_rttMean = ping;
        m_rttDeviation = ping / 2.0;
        return;
    }
    m_rttDeviation = 0.75 * m_rttDeviation + 0.25 * std::abs(m_rttMean - ping);
    m_rttMean = 0.875 * m_rttMean + 0.125 * ping;
}

void CollectingSink::keepShown(Slot &slot, const Tserverdata &record)
{
    // A second full reply of the same server gets a new entry; the texts of
    // the first stay unused (it is rare: Half-Life servers answering twice).
    Shown s;
    s.replytime = record.replytime;
    s.ping = record.ping;
    s.actplayers = record.actplayers;
    s.maxplayers = record.maxplayers;
    s.textAt = quint32(m_texts.size());
    s.hostnameSize = quint8(record.hostname.size());
    s.mapSize = quint8(record.map.size());
    s.gametypeSize = quint8(record.gametype.size());
    // One growth for the three texts, then plain copies.
    const size_t sizes[3] = {s.hostnameSize, s.mapSize, s.gametypeSize};
    m_texts.resize(m_texts.size() + sizes[0] + sizes[1] + sizes[2]);
    char *at = m_texts.data() + s.textAt;
    std::memcpy(at, record.hostname.data(), sizes[0]);
    std::memcpy(at + sizes[0], record.map.data(), sizes[1]);
    std::memcpy(at + sizes[0] + sizes[1], record.gametype.data(), sizes[2]);
    if (slot.shown >= 0) {
        m_shown[size_t(slot.shown)] = s;
    } else {
        slot.shown = qint32(m_shown.size());
        m_shown.push_back(s);
    }
}

void CollectingSink::place(ServerPtr record, bool passesFilter)
{
    std::lock_guard lock(m_lock);
    Slot *slot = find(record->ip.view(), record->port);
    if (!slot)
        return;
    if (!slot->retried)
        sample(record->ping);
    if (!slot->answered())
        ++m_answered;
    slot->answeredPort = quint16(record->port);
    slot->passes = passesFilter;
    if (!m_keepDetails) {
        keepShown(*slot, *record);
        return;
    }
    if (slot->record) {
        // Another full reply of the same server (Half-Life answers both the
        // old and the new info query): keep what only the earlier one had.
        if (record->players.empty())
            record->players = std::move(slot->record->players);
        if (record->rules.empty())
            record->rules = std::move(slot->record->rules);
    }
    slot->record = std::move(record);
}

void CollectingSink::updateServerList(ServerPtr record, PacketSource, bool passesFilter)
{
    place(std::move(record), passesFilter);
}

void CollectingSink::updateServerListSingle(ServerPtr record, bool passesFilter)
{
    place(std::move(record), passesFilter);
}

ServerPtr CollectingSink::mergeRules(ServerPtr rulesOnly, PacketSource, const FilterCheck &filter)
{
    std::lock_guard lock(m_lock);
    Slot *slot = find(rulesOnly->ip.view(), rulesOnly->port);
    if (!slot || !slot->answered())
        return nullptr;
    if (!slot->record) {
        // Only the shown fields are kept, and rules change none of them.
        auto merged = std::make_unique<Tserverdata>();
        recordOf(*slot, merged.get());
        merged->rules = std::move(rulesOnly->rules);
        merged->mergeRulesFrom(*rulesOnly);
        return merged;
    }
    slot->record->rules = rulesOnly->rules;
    slot->record->mergeRulesFrom(*rulesOnly);
    if (filter)
        slot->passes = filter(*slot->record);
    return std::make_unique<Tserverdata>(*slot->record);
}

void CollectingSink::mergePlayers(const QByteArray &ip, int port, std::vector<Tplayerdata> players)
{
    std::lock_guard lock(m_lock);
    Slot *slot = find(ip, port);
    if (slot && slot->record)
        slot->record->players = std::move(players);
}

} // namespace vantix
