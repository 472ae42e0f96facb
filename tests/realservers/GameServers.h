// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RealServer.h"

namespace vantix::test {

// How each Debian game server is run on loopback with the maps we generate.
// Each returns an empty reason when its programs are installed, otherwise
// what is missing (the caller skips with it).

// mvdsv (QuakeWorld) with the ktx game code, map "start".
QString mvdsvMissing();
// hostname: raw bytes (QuakeWorld text is 8-bit).
RealServer::Prepare mvdsvLaunch(const QByteArray &hostname, int maxClients, int maxSpectators);

// ioq3ded (Quake 3, Debian's native baseq3 game module), map "floor".
QString ioq3Missing();
RealServer::Prepare ioq3Launch(const QString &hostname, int maxClients);

// darkplaces-server in Quake mode, with our map "start" and game code.
QString darkplacesMissing();
RealServer::Prepare darkplacesLaunch(const QString &hostname, int maxPlayers);

} // namespace vantix::test
