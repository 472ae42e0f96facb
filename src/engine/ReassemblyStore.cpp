// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ReassemblyStore.h"

namespace vantix {

// Removes one set and keeps the running total, the per-sender count, the index and the list in
// step; a sender whose count reaches zero leaves the count table, and the list entry goes last
// because every earlier step reads through the iterator.
void ReassemblyStore::erase(SetList::iterator it)
{
    m_totalBytes -= it->bytes;
    if (auto s = m_perSender.find(it->sender); s != m_perSender.end() && --s.value() <= 0)
        m_perSender.erase(s);
    m_index.remove(it->key);
    m_sets.erase(it);
}

void ReassemblyStore::remove(const Set *set)
{
    // Looks the set up by its key instead of trusting the pointer, so a set already erased
    // elsewhere is ignored.
    if (!set)
        return;
    if (auto found = m_index.find(set->key); found != m_index.end())
        erase(found.value());
}

void ReassemblyStore::prune(qint64 nowMs)
{
    // The list is oldest first, so the loop stops at the first young set; with a 5000 ms timeout,
    // a set created at 1000 goes once nowMs reaches 6000.
    while (!m_sets.empty() && nowMs - m_sets.front().createdMs >= m_limits.timeoutMs)
        erase(m_sets.begin());
}

std::pair<ReassemblyStore::Set *, ReassemblyStore::AddResult>
ReassemblyStore::add(const QByteArray &sender, const QByteArray &id, int slot, const QByteArray &data,
                     int ping, qint64 nowMs)
{
    // Expired sets are dropped first so they do not count against the limits below.
    prune(nowMs);
    if (data.size() > m_limits.maxSetBytes)
        return {nullptr, AddResult::TooLarge};
    const QByteArray key = sender + '#' + id;
    SetList::iterator set;
    if (auto found = m_index.find(key); found != m_index.end()) {
        set = found.value();
    } else {
        // Make room: the sender's own oldest set first, then the oldest of all.
        if (m_perSender.value(sender) >= m_limits.maxSetsPerSender) {
            for (auto it = m_sets.begin(); it != m_sets.end(); ++it)
                if (it->sender == sender) {
                    erase(it);
                    break;
                }
        }
        // The oldest sets give way until the new one fits; a part larger than maxTotalBytes
        // empties the store and is still taken.
        while (!m_sets.empty() && (int(m_sets.size()) >= m_limits.maxSets ||
                                   m_totalBytes + data.size() > m_limits.maxTotalBytes))
            erase(m_sets.begin());
        m_sets.push_back(Set{key, sender, nowMs, 0, ping, -1, {}});
        set = std::prev(m_sets.end());
        m_index.insert(key, set);
        ++m_perSender[sender];
    }
    // A resent slot keeps the stored bytes, and its ping is not counted.
    if (set->parts.contains(slot))
        return {&*set, AddResult::Duplicate};
    // Going over a limit drops the whole set, including the parts stored before, so a half set
    // never lingers.
    if (int(set->parts.size()) >= m_limits.maxParts || set->bytes + data.size() > m_limits.maxSetBytes) {
        erase(set);
        return {nullptr, AddResult::TooLarge};
    }
    set->parts.emplace(slot, data);
    set->bytes += data.size();
    m_totalBytes += data.size();
    set->lowestPing = qMin(set->lowestPing, ping);
    return {&*set, AddResult::Added};
}

} // namespace vantix
