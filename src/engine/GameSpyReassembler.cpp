// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/GameSpyReassembler.h"

namespace vantix {

namespace {
// Both markers are matched as raw bytes, backslashes included.
const QByteArray kQueryId = QByteArrayLiteral("\\queryid\\");
const QByteArray kFinal = QByteArrayLiteral("\\final\\");
} // namespace

// These limits bound pending work: 64 parts and 128 KiB per set, 8 sets per sender, 1024 sets and
// 4 MiB in total, and sets are pruned after 5 seconds.
GameSpyReassembler::GameSpyReassembler()
    : m_store(ReassemblyStore::Limits{.maxParts = kMaxParts,
                                      .maxSetBytes = 128 * 1024,
                                      .maxSets = 1024,
                                      .maxSetsPerSender = 8,
                                      .maxTotalBytes = 4 * 1024 * 1024,
                                      .timeoutMs = 5000})
{
}

// "\queryid\12.3\" gives id "12" and part 3. "\queryid\12\" gives part 0. "12.x", "12." and
// "12.12345" (more than four digits) give part -1, which add drops.
GameSpyReassembler::QueryId GameSpyReassembler::queryIdOf(const QByteArray &data)
{
    QueryId q;
    const qsizetype at = data.indexOf(kQueryId);
    if (at < 0)
        return q;
    const qsizetype start = at + kQueryId.size();
    qsizetype end = data.indexOf('\\', start);
    if (end < 0)
        end = data.size();
    const QByteArray value = data.mid(start, end - start);
    const qsizetype dot = value.indexOf('.');
    q.present = true;
    q.id = dot < 0 ? value : value.left(dot);
    if (dot < 0)
        return q; // no part number: a reply of its own
    bool ok = false;
    const QByteArray digits = value.mid(dot + 1);
    const int part = digits.size() <= 4 ? digits.toInt(&ok) : 0;
    q.part = ok ? part : -1;
    return q;
}

GameSpyReassembler::Outcome GameSpyReassembler::add(const QByteArray &ip, int port, const QByteArray &data,
                                                    int ping, qint64 nowMs)
{
    Outcome out;
    const QueryId q = queryIdOf(data);
    const bool hasFinal = data.contains(kFinal);
    // Passed on untouched: no query id, no part number, or a first part that already holds
    // "\final\".
    if (!q.present || q.part == 0 || (hasFinal && q.part == 1)) {
        out.result = Result::Single;
        return out;
    }
    // Part -1 (an unreadable number) and part numbers above kMaxParts are both rejected here,
    // before anything is stored.
    if (q.part < 0 || q.part > kMaxParts) {
        out.result = Result::Dropped;
        out.reason = QStringLiteral("bad query id part number");
        return out;
    }
    // Keying the sets by "ip:port" keeps the same query id from two servers apart.
    const QByteArray sender = ip + ':' + QByteArray::number(port);
    const auto [set, added] = m_store.add(sender, q.id, q.part, data, ping, nowMs);
    if (added == ReassemblyStore::AddResult::TooLarge) {
        out.result = Result::Dropped;
        out.reason = QStringLiteral("multi-part reply too large");
        return out;
    }
    out.result = Result::Stored;
    if (added == ReassemblyStore::AddResult::Duplicate)
        return out;
    // The final part's number fixes how many parts the reply has, whichever order the parts arrive
    // in.
    if (hasFinal)
        set->mark = q.part;
    // Waits until at least mark parts are stored. Parts beyond mark also count, so the loop below
    // still checks that each number from 1 to mark is present.
    if (set->mark < 0 || int(set->parts.size()) < set->mark)
        return out;
    // Parts numbered past the final one cannot belong to this reply.
    QByteArray payload;
    for (int n = 1; n <= set->mark; ++n) {
        const auto part = set->parts.find(n);
        if (part == set->parts.end())
            return out;
        payload += part->second;
    }
    // The trailing 0xFF carries no query id, but makes sure the rebuilt reply is never taken for a
    // part again.
    payload += char(0xFF);
    out.result = Result::Complete;
    out.payload = payload;
    // The set keeps the lowest ping among its parts, which becomes the ping of the whole reply.
    out.ping = set->lowestPing;
    // Removing the set after joining it means a late duplicate part starts a new set instead of
    // completing this one twice.
    m_store.remove(set);
    return out;
}

} // namespace vantix
