// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vantix {

// What the program hands the UDP engine at start. The program reads these
// from its settings and command line; the engine never reads settings itself.
struct UdpEngineConfig
{
    // First of the four ports (base .. base + 3). 0 lets the system pick a
    // free port for each socket, which is what the tests use.
    int basePort = 10025;
    // -1 binds every local IPv4 address, n >= 0 only the n-th one.
    int adapter = -1;
    int packetRate = 100;  // packets per second
    int byteRate = 30000;  // bytes per second
    bool arms = true;      // adaptive packet rate
    bool steamMode = true; // how an "f" master reply is typed
    bool showUdpIn = false;
    bool showUdpOut = false;
    // "Disable Smart Query Defaulting": no direct datagrams, no probing.
    bool smartQueryDisabled = false;
    // Where "GeoIP.dat" is looked for first.
    QString installDir;
    // Map the country database rather than read it whole (GeoIpLookup::Load);
    // for short runs only.
    bool mapGeoIp = false;
    // Ping-cache entries kept before the oldest are dropped (see PingCache);
    // a tool sending thousands a second raises it to what is in flight.
    int pingCacheSize = 500;
    // The caller keeps to its own rate (the query tool): the queue leaves as
    // fast as the system takes it, many datagrams per call.
    bool pacedByCaller = false;
    // Traffic totals since installation, as last saved.
    qint64 statsByteCount = 0;
    qint64 statsPacketCount = 0;
};

} // namespace vantix
