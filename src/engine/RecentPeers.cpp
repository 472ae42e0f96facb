// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/RecentPeers.h"

namespace vantix {

void RecentPeers::note(quint32 ip, int port, qint64 nowMs)
{
    if (m_currentStartMs < 0)
        m_currentStartMs = nowMs;
    if (m_current.size() >= kGenerationSize || nowMs - m_currentStartMs >= kGenerationMs) {
        // Both keep their room: the next generation fills as far.
        m_previous.swap(m_current);
        m_current.clear();
        m_currentStartMs = nowMs;
    }
    m_current.tryEmplace(keyOf(ip, port));
}

bool RecentPeers::contains(quint32 ip, int port) const
{
    for (const quint64 key : {keyOf(ip, port), keyOf(kBroadcast, port)})
        if (m_current.contains(key) || m_previous.contains(key))
            return true;
    return false;
}

} // namespace vantix
