// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ReceiveClock.h"

#include <ctime>
#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace vantix {

void ReceiveClock::enable(qintptr socketDescriptor)
{
    // The first request switches stamping on; it has nothing to report yet.
    timespec unused{};
    // The ioctl result is ignored, and a negative descriptor is skipped.
    if (socketDescriptor >= 0)
        ioctl(int(socketDescriptor), SIOCGSTAMPNS, &unused);
}

qint64 ReceiveClock::arrivalFromStamp(qint64 stampRealtimeNs, qint64 nowRealtimeNs, qint64 nowMonotonicNs)
{
    const qint64 age = nowRealtimeNs - stampRealtimeNs;
    // Example: stamp at 100.000 s, wall clock now 100.003 s, so the age is 3 ms; with a monotonic
    // now of 500 ms the arrival is 497 ms. A missing stamp, a future stamp or one older than 10 s
    // gives nowMonotonicNs.
    if (stampRealtimeNs <= 0 || age < 0 || age > kMaxAgeNs)
        return nowMonotonicNs;
    return nowMonotonicNs - age;
}

qint64 ReceiveClock::lastArrivalNs(qintptr socketDescriptor, qint64 nowMonotonicNs)
{
    timespec stamp{};
    // With no stamp to read, or a failing ioctl, the time of reading stands in.
    if (socketDescriptor < 0 || ioctl(int(socketDescriptor), SIOCGSTAMPNS, &stamp) != 0)
        return nowMonotonicNs;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return arrivalFromStamp(qint64(stamp.tv_sec) * 1'000'000'000 + stamp.tv_nsec,
                            qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec, nowMonotonicNs);
}

} // namespace vantix
