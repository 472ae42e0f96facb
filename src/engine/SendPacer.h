// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace vantix {

// When the next queued datagram may leave. Sends are counted in rate windows
// of one second: a window never holds more than the packet rate in datagrams
// or the byte rate in bytes, and inside a window the datagrams are spread
// evenly (one packet interval apart, or longer when the bytes of the last one
// need more time at the byte rate) instead of leaving in a burst. Times are
// nanoseconds of a monotonic clock supplied by the caller, so the rules can be
// checked with a fake clock.
class SendPacer
{
public:
    static constexpr qint64 kWindowNs = 1'000'000'000;

    void setPacketRate(int packetsPerSecond) { m_packetRate = qMax(1, packetsPerSecond); }
    void setByteRate(int bytesPerSecond) { m_byteRate = qMax(1, bytesPerSecond); }
    int packetRate() const { return m_packetRate; }
    int byteRate() const { return m_byteRate; }

    // Nanoseconds to wait before a datagram of this size may leave; 0 = now.
    qint64 delayFor(qint64 nowNs, int bytes) const;
    // A datagram of this size left now (call only when delayFor gave 0).
    void recordSend(qint64 nowNs, int bytes);

private:
    bool windowOpen(qint64 nowNs) const { return m_started && nowNs - m_windowStart < kWindowNs; }

    int m_packetRate = 80;
    int m_byteRate = 30000;
    bool m_started = false;
    qint64 m_windowStart = 0;
    int m_windowPackets = 0;
    qint64 m_windowBytes = 0;
    qint64 m_nextAllowed = 0;
};

} // namespace vantix
