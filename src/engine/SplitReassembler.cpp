// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SplitReassembler.h"

#include <QtEndian>

namespace vantix {

namespace {

// The offsets where payload starts: four FE FF FF FF bytes, a four-byte id, then a one-byte
// GoldSrc header, two Source bytes (total, number) or those two plus a two-byte size.
constexpr int kGoldSrcHeader = 9;
constexpr int kSourceHeaderShort = 10; // Source before Orange Box: no size field
constexpr int kSourceHeader = 12;

// Four 0xFF bytes at the offset mark where the unsplit reply begins inside the first part.
bool startsWithReplyMarker(const QByteArray &data, int offset)
{
    return data.size() >= offset + 4 && quint8(data[offset]) == 0xFF && quint8(data[offset + 1]) == 0xFF &&
           quint8(data[offset + 2]) == 0xFF && quint8(data[offset + 3]) == 0xFF;
}

bool sourceHeaderPossible(quint8 total, quint8 number)
{
    // Byte 8 is the total and byte 9 the zero-based number.
    return total >= 1 && total <= SplitReassembler::kMaxParts && number < total;
}

bool goldSrcHeaderPossible(quint8 b)
{
    // Low nibble is the total, high nibble the number; 0x23 gives part 2 of 3 and passes, while
    // 0x33 fails.
    return (b & 0x0F) >= 1 && (b >> 4) < (b & 0x0F);
}

} // namespace

bool SplitReassembler::isSplitPacket(const QByteArray &data)
{
    return data.size() >= 4 && quint8(data[0]) == 0xFE && quint8(data[1]) == 0xFF &&
           quint8(data[2]) == 0xFF && quint8(data[3]) == 0xFF;
}

SplitReassembler::SplitReassembler()
    : m_store(ReassemblyStore::Limits{.maxParts = kMaxParts,
                                      .maxSetBytes = 256 * 1024,
                                      .maxSets = 1024,
                                      .maxSetsPerSender = 8,
                                      .maxTotalBytes = 8 * 1024 * 1024,
                                      .timeoutMs = 5000})
{
}

SplitReassembler::Outcome SplitReassembler::add(const QByteArray &ip, int port, const QByteArray &data,
                                                int ping, qint64 nowMs)
{
    Outcome out;
    // At least ten bytes, so both header bytes read below exist.
    if (!isSplitPacket(data) || data.size() <= kGoldSrcHeader) {
        out.reason = QStringLiteral("split part too short");
        return out;
    }
    const quint8 b8 = quint8(data[8]);
    const quint8 b9 = quint8(data[9]);
    // A part is rejected only when neither layout could fit it.
    if (!sourceHeaderPossible(b8, b9) && !goldSrcHeaderPossible(b8)) {
        out.reason = QStringLiteral("bad split header");
        return out;
    }
    // Until the set is complete we cannot tell the layouts apart, so a part
    // is kept under both header bytes: a resent part lands on its own slot.
    const QByteArray sender = ip + ':' + QByteArray::number(port);
    // The reply id is bytes 4 to 7 in hex, and the slot joins both header bytes; b8 0x03 with b9
    // 0x01 gives slot 0x0301, which is 769.
    const auto [set, added] = m_store.add(sender, data.mid(4, 4).toHex(), (b8 << 8) | b9, data, ping, nowMs);
    if (added == ReassemblyStore::AddResult::TooLarge) {
        out.reason = QStringLiteral("split reply too large");
        return out;
    }
    // A resent part changes nothing, so no completion is tried.
    if (added == ReassemblyStore::AddResult::Duplicate) {
        out.result = Result::Stored;
        return out;
    }
    if (tryComplete(*set, out)) {
        out.result = Result::Complete;
        out.ping = set->lowestPing;
        m_store.remove(set);
        return out;
    }
    // A reason without completion means the set can never be joined, so it is dropped now rather
    // than at the timeout.
    if (!out.reason.isEmpty()) {
        m_store.remove(set);
        return out;
    }
    out.result = Result::Stored;
    return out;
}

bool SplitReassembler::tryComplete(const ReassemblyStore::Set &set, Outcome &out) const
{
    // The parts map is never empty here, because add has just stored a part; its lowest slot
    // supplies the total that every part is checked against.
    const QByteArray &any = set.parts.begin()->second;
    const quint8 firstTotal = quint8(any[8]);

    // Source: the total byte is the same on every part, numbers differ.
    bool source = sourceHeaderPossible(firstTotal, quint8(any[9]));
    for (const auto &[slot, part] : set.parts)
        if (quint8(part[8]) != firstTotal || !sourceHeaderPossible(quint8(part[8]), quint8(part[9])))
            source = false;
    // The set is complete when the part count equals the total; for a total of 3, numbers 0, 1 and
    // 2 must all be present.
    if (source && int(set.parts.size()) == firstTotal) {
        std::map<int, const QByteArray *> byNumber;
        for (const auto &[slot, part] : set.parts)
            byNumber.emplace(quint8(part[9]), &part);
        const QByteArray &first = *byNumber.begin()->second;
        // The id is read little-endian from the lowest-numbered part; its top bit is the flag
        // checked below.
        const quint32 id = qFromLittleEndian<quint32>(first.constData() + 4);
        int offset = 0;
        // The 12-byte layout is tried before the 10-byte one. If neither marker is found and the
        // top bit is clear, control falls through to the GoldSrc reading.
        if (startsWithReplyMarker(first, kSourceHeader))
            offset = kSourceHeader;
        else if (startsWithReplyMarker(first, kSourceHeaderShort))
            offset = kSourceHeaderShort;
        else if (id & 0x80000000u) {
            out.reason = QStringLiteral("compressed split reply not supported");
            return false;
        }
        if (offset != 0) {
            QByteArray payload;
            for (const auto &[number, part] : byNumber) {
                // The offset is applied to every part, not only the first, so each part must be at
                // least that long.
                if (part->size() < offset) {
                    out.reason = QStringLiteral("split part too short");
                    return false;
                }
                payload.append(part->constData() + offset, part->size() - offset);
            }
            out.payload = payload;
            return true;
        }
    }

    // GoldSrc: one byte, number in the high nibble, total in the low one.
    const int total = firstTotal & 0x0F;
    // A part that does not fit the GoldSrc layout returns false without a reason, so the set stays
    // stored and waits for more parts.
    for (const auto &[slot, part] : set.parts)
        if (!goldSrcHeaderPossible(quint8(part[8])) || (quint8(part[8]) & 0x0F) != total)
            return false;
    std::map<int, const QByteArray *> byNumber;
    for (const auto &[slot, part] : set.parts)
        if (!byNumber.emplace(quint8(part[8]) >> 4, &part).second)
            return false; // two different parts claim one number
    // Every number must be present, and the lowest one must carry the reply marker right after its
    // 9-byte header.
    if (int(byNumber.size()) != total || !startsWithReplyMarker(*byNumber.begin()->second, kGoldSrcHeader))
        return false;
    QByteArray payload;
    // Parts are joined in number order; add guarantees each part is longer than nine bytes.
    for (const auto &[number, part] : byNumber)
        payload.append(part->constData() + kGoldSrcHeader, part->size() - kGoldSrcHeader);
    out.payload = payload;
    return true;
}

} // namespace vantix
