// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <deque>

namespace vantix {

// When the next queued datagram may leave. No one-second window, wherever it
// starts, ever holds more than the packet rate in datagrams or the byte rate
// in bytes, and datagrams are spread evenly (one packet interval apart, or
// longer when the bytes of the last one need more time at the byte rate)
// instead of leaving in a burst. Times are nanoseconds of a monotonic clock
// supplied by the caller, so the rules can be checked with a fake clock.
class SendPacer
{
public:
    static constexpr qint64 kWindowNs = 1'000'000'000;
    static constexpr qint64 kSlackNs = 1'000'000;
    static constexpr qint64 kCatchUpGaps = 3;

    void setPacketRate(int packetsPerSecond) { m_packetRate = qMax(1, packetsPerSecond); }
    void setByteRate(int bytesPerSecond) { m_byteRate = qMax(1, bytesPerSecond); }
    int packetRate() const { return m_packetRate; }
    int byteRate() const { return m_byteRate; }

    // Nanoseconds to wait before a datagram of this size may leave; 0 = now.
    qint64 delayFor(qint64 nowNs, int bytes) const;
    // A datagram of this size left now (call only when delayFor gave 0).
    void recordSend(qint64 nowNs, int bytes) { recordSend(nowNs, bytes, nowNs); }
    // The same when the write ended later than it was allowed (the thread
    // lost the CPU in between): the schedule keeps to startedNs, the window
    // counts the datagram from leftNs, so no window can hold one too many.
    void recordSend(qint64 startedNs, int bytes, qint64 leftNs);
    // The last `count` recorded datagrams left together, at leftNs (they were
    // handed to the system in one call after being recorded one by one).
    void noteDeparture(int count, qint64 leftNs);

private:
    struct Sent
    {
        qint64 at;
        int bytes;
    };

    int m_packetRate = 80;
    int m_byteRate = 30000;
    std::deque<Sent> m_window; // sends of the last second, oldest first
    qint64 m_windowBytes = 0;
    qint64 m_nextAllowed = 0;
    qint64 m_gap = 0;
    bool m_started = false;
};

} // namespace vantix
