// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/PeerTable.h"

#include <QtGlobal>

namespace vantix {

// The peers the engine sent something to lately, so that a reply only a
// question can justify (a Source challenge, which the engine answers with
// more queries) is followed only when we asked that peer. Without it anyone
// could make the engine queue queries without end by sending challenges from
// many ports. Two generations of at most kGenerationSize entries each, the
// older dropped whole when the newer is full or kGenerationMs old, so memory
// stays bounded and a peer is remembered for at least one generation.
// Engine thread only.
class RecentPeers
{
public:
    static constexpr qsizetype kGenerationSize = 131072;
    static constexpr qint64 kGenerationMs = 30000;
    static constexpr quint32 kBroadcast = 0xFFFFFFFFu;

    void note(quint32 ip, int port, qint64 nowMs);
    // True when we sent to this peer, or broadcast to its port, lately.
    bool contains(quint32 ip, int port) const;
    qsizetype count() const { return m_current.size() + m_previous.size(); }

private:
    static quint64 keyOf(quint32 ip, int port) { return quint64(ip) << 16 | quint16(port); }

    // Keys only: a set.
    struct Present
    {
    };
    PeerTable<Present> m_current;
    PeerTable<Present> m_previous;
    qint64 m_currentStartMs = -1;
};

} // namespace vantix
