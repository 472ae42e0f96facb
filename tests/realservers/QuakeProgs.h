// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vantix::test {

// Game code for a Quake 1 engine server (a compiled "progs.dat", version 6)
// that does nothing: every function the engine calls and the spawn
// functions of our map's entities simply return. Debian ships engines but no
// Quake game code; with this, a server runs our map and answers queries.
std::string quake1EmptyProgs();

} // namespace vantix::test
