// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SendPacer.h"

namespace vantix {

qint64 SendPacer::delayFor(qint64 nowNs, int bytes) const
{
    // The even spacing may be met up to a timer tick early, so that timers
    // firing on whole milliseconds do not drag the rate down; the window
    // limits below are exact.
    qint64 at = m_started ? qMax(nowNs, m_nextAllowed - qMin(kSlackNs, m_gap / 2)) : nowNs;
    // Sends that have left the window by then no longer count.
    size_t first = 0;
    qint64 windowBytes = m_windowBytes;
    const auto dropOlder = [&] {
        while (first < m_window.size() && at - m_window[first].at >= kWindowNs)
            windowBytes -= m_window[first++].bytes;
    };
    dropOlder();
    if (qint64(m_window.size() - first) >= m_packetRate) {
        at = qMax(at, m_window[m_window.size() - size_t(m_packetRate)].at + kWindowNs);
        dropOlder();
    }
    // A datagram bigger than the whole byte budget still leaves, alone.
    while (first < m_window.size() && windowBytes + bytes > m_byteRate) {
        at = qMax(at, m_window[first].at + kWindowNs);
        dropOlder();
    }
    return at - nowNs;
}

void SendPacer::recordSend(qint64 nowNs, int bytes, qint64 leftNs)
{
    m_window.push_back({qMax(nowNs, leftNs), bytes});
    m_windowBytes += bytes;
    while (nowNs - m_window.front().at >= kWindowNs) {
        m_windowBytes -= m_window.front().bytes;
        m_window.pop_front();
    }
    const qint64 packetGap = kWindowNs / m_packetRate;
    const qint64 byteGap = qint64(bytes) * kWindowNs / m_byteRate;
    const qint64 gap = qMax(packetGap, qMin(byteGap, kWindowNs));
    // Keep to the schedule when the timer fired early or late by up to a
    // few intervals (a loaded machine wakes timers tens of milliseconds
    // late), so the rate holds: the missed sends follow at once, at most
    // kCatchUpGaps of them. After a longer pause start afresh rather than
    // catch up in a burst. The window limits above hold either way.
    const qint64 late = nowNs - m_nextAllowed;
    m_nextAllowed =
        (m_started && late >= -kSlackNs && late < kCatchUpGaps * gap ? m_nextAllowed : nowNs) + gap;
    m_gap = gap;
    m_started = true;
}

void SendPacer::noteDeparture(int count, qint64 leftNs)
{
    // Later than every recorded time, so the window stays in order.
    for (auto it = m_window.rbegin(); count > 0 && it != m_window.rend(); ++it, --count)
        it->at = qMax(it->at, leftNs);
}

} // namespace vantix
