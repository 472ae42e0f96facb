// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHashSeed>
#include <QtGlobal>

#include <bit>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace vantix {

// A map from a 64-bit peer key (address and port packed into one number) to
// a small value, held in one flat array. The engine's per-datagram stores
// (round trips, challenges, recent peers) look a peer up several times per
// reply; a node-based hash paid an allocation and a detach check for each,
// and that was a tenth of a run's own work.
//
// Open addressing with linear probing, at most half full, and deletion by
// shifting the followers back (no tombstones, so a long run of adds and
// removes never slows lookups down). Keys are mixed with the process's hash
// seed: peers choose their own addresses and ports, and must not be able to
// line their keys up in one probe run. Not thread-safe; its owners lock.
template <typename V> class PeerTable
{
public:
    PeerTable() = default;

    qsizetype size() const { return qsizetype(m_size + (m_hasSentinel ? 1 : 0)); }
    bool empty() const { return size() == 0; }

    // Makes room for this many keys without growing again.
    void reserve(qsizetype keys)
    {
        size_t wanted = kMinSlots;
        while (wanted < size_t(keys) * 2)
            wanted *= 2;
        if (wanted > m_slots.size())
            rehash(wanted);
    }

    V *find(quint64 key)
    {
        if (key == kSentinel)
            return m_hasSentinel ? &m_sentinelValue : nullptr;
        if (m_size == 0)
            return nullptr;
        const size_t i = slotOf(key);
        return m_slots[i].key == key ? &m_slots[i].value : nullptr;
    }
    const V *find(quint64 key) const { return const_cast<PeerTable *>(this)->find(key); }
    bool contains(quint64 key) const { return find(key) != nullptr; }

    // The key's value, made (value-initialised) if the key is new; the bool
    // says whether it was.
    std::pair<V *, bool> tryEmplace(quint64 key)
    {
        if (key == kSentinel) {
            const bool added = !m_hasSentinel;
            if (added)
                m_sentinelValue = V{};
            m_hasSentinel = true;
            return {&m_sentinelValue, added};
        }
        if ((m_size + 1) * 2 > m_slots.size())
            rehash(m_slots.empty() ? kMinSlots : m_slots.size() * 2);
        const size_t i = slotOf(key);
        if (m_slots[i].key == key)
            return {&m_slots[i].value, false};
        m_slots[i].key = key;
        m_slots[i].value = V{};
        ++m_size;
        return {&m_slots[i].value, true};
    }
    V &operator[](quint64 key) { return *tryEmplace(key).first; }

    bool erase(quint64 key)
    {
        if (key == kSentinel) {
            const bool had = m_hasSentinel;
            m_hasSentinel = false;
            return had;
        }
        if (m_size == 0)
            return false;
        size_t hole = slotOf(key);
        if (m_slots[hole].key != key)
            return false;
        // Followers whose home is not between the hole and themselves would
        // be cut off from it: each moves back into the hole.
        const size_t mask = m_slots.size() - 1;
        for (size_t next = (hole + 1) & mask; m_slots[next].key != kSentinel; next = (next + 1) & mask) {
            const size_t home = homeOf(m_slots[next].key);
            const bool staysReachable = ((next - home) & mask) < ((next - hole) & mask);
            if (staysReachable)
                continue;
            m_slots[hole] = std::move(m_slots[next]);
            hole = next;
        }
        m_slots[hole].key = kSentinel;
        m_slots[hole].value = V{};
        --m_size;
        return true;
    }

    // Empties the table and keeps its room.
    void clear()
    {
        if (m_size > 0)
            for (Slot &slot : m_slots)
                slot = Slot{};
        m_size = 0;
        m_hasSentinel = false;
    }

    // Removes every entry for which remove(key, value) is true.
    template <typename F> void removeIf(F &&remove)
    {
        std::vector<quint64> doomed;
        forEach([&](quint64 key, const V &value) {
            if (remove(key, value))
                doomed.push_back(key);
        });
        for (const quint64 key : doomed)
            erase(key);
    }

    // Calls f(key, value) for every entry, in no particular order.
    template <typename F> void forEach(F &&f) const
    {
        if (m_hasSentinel)
            f(kSentinel, m_sentinelValue);
        if (m_size == 0)
            return;
        for (const Slot &slot : m_slots)
            if (slot.key != kSentinel)
                f(slot.key, slot.value);
    }

    void swap(PeerTable &other) noexcept
    {
        m_slots.swap(other.m_slots);
        std::swap(m_size, other.m_size);
        std::swap(m_hasSentinel, other.m_hasSentinel);
        std::swap(m_sentinelValue, other.m_sentinelValue);
        std::swap(m_shift, other.m_shift);
    }

private:
    // Marks a free slot; a key equal to it lives beside the array.
    static constexpr quint64 kSentinel = ~quint64(0);
    static constexpr size_t kMinSlots = 16;

    struct Slot
    {
        quint64 key = kSentinel;
        [[no_unique_address]] V value{};
    };

    static quint64 mix(quint64 key)
    {
        // The finaliser of MurmurHash3: every key bit reaches every hash bit.
        static const quint64 seed = quint64(QHashSeed::globalSeed());
        quint64 h = key ^ seed;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return h;
    }
    size_t homeOf(quint64 key) const { return size_t(mix(key) >> m_shift); }
    // Where the key is, or the free slot where it would go.
    size_t slotOf(quint64 key) const
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = homeOf(key);
        while (m_slots[i].key != key && m_slots[i].key != kSentinel)
            i = (i + 1) & mask;
        return i;
    }

    void rehash(size_t slotCount)
    {
        std::vector<Slot> old(slotCount);
        old.swap(m_slots);
        m_shift = 64 - std::countr_zero(slotCount);
        for (Slot &slot : old)
            if (slot.key != kSentinel)
                m_slots[slotOf(slot.key)] = std::move(slot);
    }

    std::vector<Slot> m_slots;
    size_t m_size = 0; // keys in m_slots
    int m_shift = 64;
    bool m_hasSentinel = false;
    V m_sentinelValue{};
};

} // namespace vantix
