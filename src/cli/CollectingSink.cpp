// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CollectingSink.h"

#include <cmath>

namespace vantix {

namespace {

QByteArray keyOf(const QByteArray &ip, int port)
{
    return ip + ':' + QByteArray::number(port);
}

} // namespace

int CollectingSink::addTarget(const QByteArray &ip, int port)
{
    std::lock_guard lock(m_lock);
    const QByteArray key = keyOf(ip, port);
    const auto it = m_index.constFind(key);
    if (it != m_index.constEnd())
        return it.value();
    Slot slot;
    slot.ip = ip;
    slot.port = port;
    m_slots.push_back(std::move(slot));
    const int index = int(m_slots.size() - 1);
    m_index.insert(key, index);
    return index;
}

int CollectingSink::targetCount() const
{
    std::lock_guard lock(m_lock);
    return int(m_slots.size());
}

bool CollectingSink::answered(int slot) const
{
    std::lock_guard lock(m_lock);
    return m_slots[size_t(slot)].record != nullptr;
}

void CollectingSink::roundTrip(double *mean, double *deviation) const
{
    std::lock_guard lock(m_lock);
    *mean = m_rttMean;
    *deviation = m_rttDeviation;
}

std::vector<CollectingSink::Result> CollectingSink::takeResults()
{
    std::lock_guard lock(m_lock);
    std::vector<Result> out;
    out.reserve(m_slots.size());
    for (Slot &slot : m_slots) {
        Result r;
        if (slot.record) {
            r.record = std::move(*slot.record);
            r.passes = slot.passes;
        } else {
            r.record.ip = slot.ip;
            r.record.port = slot.port;
            r.record.gameport = slot.port;
            r.passes = false;
        }
        out.push_back(std::move(r));
    }
    m_slots.clear();
    m_index.clear();
    return out;
}

CollectingSink::Slot *CollectingSink::find(const QByteArray &ip, int port)
{
    auto it = m_index.constFind(keyOf(ip, port));
    if (it == m_index.constEnd())
        it = m_index.constFind(keyOf(ip, 0));
    return it == m_index.constEnd() ? nullptr : &m_slots[size_t(it.value())];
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

void CollectingSink::place(ServerPtr record, bool passesFilter)
{
    std::lock_guard lock(m_lock);
    Slot *slot = find(record->ip.bytes(), record->port);
    if (!slot)
        return;
    sample(record->ping);
    if (!m_keepDetails) {
        std::vector<Tplayerdata>().swap(record->players);
        std::vector<Truledata>().swap(record->rules);
    }
    if (slot->record) {
        // Another full reply of the same server (Half-Life answers both the
        // old and the new info query): keep what only the earlier one had.
        if (record->players.empty())
            record->players = std::move(slot->record->players);
        if (record->rules.empty())
            record->rules = std::move(slot->record->rules);
    } else {
        ++m_answered;
    }
    slot->record = std::move(record);
    slot->passes = passesFilter;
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
    Slot *slot = find(rulesOnly->ip.bytes(), rulesOnly->port);
    if (!slot || !slot->record)
        return nullptr;
    slot->record->rules = rulesOnly->rules;
    slot->record->mergeRulesFrom(*rulesOnly);
    if (filter)
        slot->passes = filter(*slot->record);
    auto merged = std::make_unique<Tserverdata>(*slot->record);
    if (!m_keepDetails)
        std::vector<Truledata>().swap(slot->record->rules);
    return merged;
}

void CollectingSink::mergePlayers(const QByteArray &ip, int port, std::vector<Tplayerdata> players)
{
    std::lock_guard lock(m_lock);
    Slot *slot = find(ip, port);
    if (slot && slot->record && m_keepDetails)
        slot->record->players = std::move(players);
}

} // namespace vantix
