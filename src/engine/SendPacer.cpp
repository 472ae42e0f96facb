// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SendPacer.h"

namespace vantix {

qint64 SendPacer::delayFor(qint64 nowNs, int bytes) const
{
    if (!m_started)
        return 0;
    qint64 at = m_nextAllowed;
    if (windowOpen(at > nowNs ? at : nowNs)) {
        // The window is full: wait for the next one. A datagram bigger than
        // the whole byte budget still leaves, alone in a fresh window.
        if (m_windowPackets >= m_packetRate || m_windowBytes + bytes > m_byteRate)
            at = qMax(at, m_windowStart + kWindowNs);
    }
    return at > nowNs ? at - nowNs : 0;
}

void SendPacer::recordSend(qint64 nowNs, int bytes)
{
    if (!windowOpen(nowNs)) {
        m_started = true;
        m_windowStart = nowNs;
        m_windowPackets = 0;
        m_windowBytes = 0;
    }
    ++m_windowPackets;
    m_windowBytes += bytes;
    const qint64 packetGap = kWindowNs / m_packetRate;
    const qint64 byteGap = qint64(bytes) * kWindowNs / m_byteRate;
    const qint64 gap = qMax(packetGap, qMin(byteGap, kWindowNs));
    // Keep to the schedule when the timer fired a little late, so the rate
    // holds; after a pause start afresh rather than catch up in a burst.
    const qint64 late = nowNs - m_nextAllowed;
    m_nextAllowed = (late >= 0 && late < gap ? m_nextAllowed : nowNs) + gap;
}

} // namespace vantix
