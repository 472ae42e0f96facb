// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/ReassemblyStore.h"

#include <QByteArray>
#include <QString>

namespace vantix {

// Rebuilds GameSpy replies sent as several "\key\value" datagrams. Every part
// carries "\queryid\<id>.<n>" (n from 1); the part holding "\final\" is the
// last, although it need not arrive last, and servers put "\final\" before or
// after the query id (Battlefield 1942 and MOHAA send it first). Parts are
// joined in part-number order once all parts up to the final one are there,
// and one 0xFF byte is appended so the result is never taken for a part again.
// Sets are keyed by (address, port, query id), so two servers never mix.
class GameSpyReassembler
{
public:
    static constexpr int kMaxParts = 64;

    enum class Result {
        Single,   // a whole reply in one datagram: pass it on as it is
        Stored,   // waiting for more parts
        Complete, // payload holds the rebuilt reply
        Dropped,  // a part that cannot belong to any reply
    };

    struct Outcome
    {
        Result result = Result::Single;
        QByteArray payload;
        int ping = 0;
        QString reason;
    };

    GameSpyReassembler();

    // The query id and part number of a datagram (part 0 when there is none).
    struct QueryId
    {
        QByteArray id;
        int part = 0;
        bool present = false;
    };
    static QueryId queryIdOf(const QByteArray &data);

    Outcome add(const QByteArray &ip, int port, const QByteArray &data, int ping, qint64 nowMs);
    void prune(qint64 nowMs) { m_store.prune(nowMs); }
    int pendingSets() const { return m_store.setCount(); }
    qint64 storedBytes() const { return m_store.storedBytes(); }

private:
    ReassemblyStore m_store;
};

} // namespace vantix
