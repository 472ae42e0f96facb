// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CollectingSink.h"

#include "engine/Ipv4Text.h"

#include <cmath>

namespace vantix {

namespace {

std::optional<quint64> keyOf(QByteArrayView ip, int port)
{
    if (const auto address = Ipv4Text::parse(ip))
        return quint64(*address) << 16 | quint16(port);
    return std::nullopt;
}

QByteArray nameKeyOf(QByteArrayView ip, int port)
{
    return ip.toByteArray() + ':' + QByteArray::number(port);
}

} // namespace

int CollectingSink::addTarget(const QByteArray &ip, int port)
{
    std::lock_guard lock(m_lock);
    const int next = int(m_slots.size());
    if (const auto key = keyOf(ip, port)) {
        const auto it = m_index.constFind(*key);
        if (it != m_index.constEnd())
            return it.value();
        m_index.insert(*key, next);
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

QByteArray CollectingSink::ipOf(int slot) const
{
    std::lock_guard lock(m_lock);
    return m_slots[size_t(slot)].ip.bytes();
}

int CollectingSink::portOf(int slot) const
{
    std::lock_guard lock(m_lock);
    return m_slots[size_t(slot)].port;
}

void CollectingSink::roundTrip(double *mean, double *deviation) const
{
    std::lock_guard lock(m_lock);
    *mean = m_rttMean;
    *deviation = m_rttDeviation;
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
    scratch->port = slot.port;
    scratch->gameport = slot.port;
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
    row.port = slot.port;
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
    if (const auto key = keyOf(ip, port)) {
        auto it = m_index.constFind(*key);
        if (it == m_index.constEnd())
            it = m_index.constFind(*key & ~quint64(0xFFFF));
        if (it != m_index.constEnd())
            return &m_slots[size_t(it.value())];
    }
    if (m_byName.isEmpty())
        return nullptr;
    auto it = m_byName.constFind(nameKeyOf(ip, port));
    if (it == m_byName.constEnd())
        it = m_byName.constFind(nameKeyOf(ip, 0));
    return it == m_byName.constEnd() ? nullptr : &m_slots[size_t(it.value())];
}

void CollectingSink::sample(int ping)
{
    if (ping <= 0 || ping >= kUnknownPing)
        return;
    // The smoothing of TCP's retransmission timer: quick to learn, steady after.
    if (m_rttMean == 0) {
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
    m_texts.append(record.hostname.data(), size_t(record.hostname.size()));
    m_texts.append(record.map.data(), size_t(record.map.size()));
    m_texts.append(record.gametype.data(), size_t(record.gametype.size()));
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
    sample(record->ping);
    if (!slot->answered())
        ++m_answered;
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
