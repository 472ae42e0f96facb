// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/ReassemblyStore.h"

#include <QByteArray>
#include <QString>

namespace vantix {

// Reassembles split replies of Half-Life and Source servers (FE FF FF FF).
// Two header layouts follow the 4-byte marker and the 4-byte id:
//  - GoldSrc: one byte, high nibble the part number, low nibble the total;
//  - Source: total byte, number byte, then (Orange Box and later) a 16-bit
//    split size that repeats on every part, the short last one included.
// Parts may come in any order and more than once; a reply is complete when
// every part number is there. Sets are keyed by (address, port, id).
class SplitReassembler
{
public:
    static constexpr int kMaxParts = 128; // Source's own limit

    enum class Result {
        Stored,   // waiting for more parts
        Complete, // payload holds the whole reply (it starts FF FF FF FF)
        Dropped,  // not a usable part (too short, bad header, compressed, too big)
    };

    struct Outcome
    {
        Result result = Result::Dropped;
        QByteArray payload;
        int ping = 0;   // lowest ping of the parts
        QString reason; // why a part was dropped
    };

    SplitReassembler();

    static bool isSplitPacket(const QByteArray &data);

    Outcome add(const QByteArray &ip, int port, const QByteArray &data, int ping, qint64 nowMs);
    void prune(qint64 nowMs) { m_store.prune(nowMs); }
    int pendingSets() const { return m_store.setCount(); }
    qint64 storedBytes() const { return m_store.storedBytes(); }

private:
    bool tryComplete(const ReassemblyStore::Set &set, Outcome &out) const;

    ReassemblyStore m_store;
};

} // namespace vantix
