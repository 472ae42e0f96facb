// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace vantix {

// When a datagram really arrived. The kernel stamps every datagram as it
// reaches the socket; reading that stamp after the datagram was taken from
// the socket keeps a ping free of however long the event loop took to get to
// it (a busy window, a loaded machine). The stamp is wall-clock time, so it
// is turned into an age and taken off the monotonic clock the send times come
// from; a stamp that cannot be right (the wall clock was stepped) falls back
// to the time of reading.
class ReceiveClock
{
public:
    // Asks the kernel to stamp what arrives on this socket from now on.
    static void enable(qintptr socketDescriptor);
    // The arrival, on the monotonic clock of nowMonotonicNs, of the datagram
    // last read from the socket.
    static qint64 lastArrivalNs(qintptr socketDescriptor, qint64 nowMonotonicNs);
    // The arithmetic alone: stamp and now in wall-clock nanoseconds.
    static qint64 arrivalFromStamp(qint64 stampRealtimeNs, qint64 nowRealtimeNs, qint64 nowMonotonicNs);

    static constexpr qint64 kMaxAgeNs = 10'000'000'000; // older stamps are not believed
};

} // namespace vantix
