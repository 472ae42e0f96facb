// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <list>
#include <map>

namespace vantix {

// Parts of replies that came in several datagrams, waiting for the rest.
// Sets are keyed by sender and reply id; the store is bounded per set, per
// sender and in total (the oldest set gives way), and sets are forgotten
// after a timeout, so lost parts or a flood of junk cannot grow it.
// Not thread-safe: the identifier owns it.
class ReassemblyStore
{
public:
    struct Limits
    {
        int maxParts = 128;
        qint64 maxSetBytes = 256 * 1024;
        int maxSets = 1024;
        int maxSetsPerSender = 8;
        qint64 maxTotalBytes = 8 * 1024 * 1024;
        qint64 timeoutMs = 5000;
    };

    struct Set
    {
        QByteArray key;
        QByteArray sender;
        qint64 createdMs = 0;
        qint64 bytes = 0;
        int lowestPing = 0;
        int mark = -1; // free for the owner (the GameSpy final part number)
        std::map<int, QByteArray> parts;
    };

    enum class AddResult { Added, Duplicate, TooLarge };

    explicit ReassemblyStore(Limits limits) : m_limits(limits) {}

    // Adds a part under slot to the set of (sender, id), creating the set.
    // On TooLarge the whole set is dropped and the set pointer is null.
    std::pair<Set *, AddResult> add(const QByteArray &sender, const QByteArray &id, int slot,
                                    const QByteArray &data, int ping, qint64 nowMs);
    void remove(const Set *set);
    void prune(qint64 nowMs);
    int setCount() const { return int(m_sets.size()); }
    qint64 storedBytes() const { return m_totalBytes; }
    const Limits &limits() const { return m_limits; }

private:
    using SetList = std::list<Set>;
    void erase(SetList::iterator it);

    Limits m_limits;
    SetList m_sets; // oldest first
    QHash<QByteArray, SetList::iterator> m_index;
    QHash<QByteArray, int> m_perSender;
    qint64 m_totalBytes = 0;
};

} // namespace vantix
