// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace vantix::test {

// Debian ships the game servers but no game data, and a server answers
// queries only once a map is running. These build the smallest maps the
// engines accept: one floor plane, a few spawn points, nothing to draw.

// Quake / QuakeWorld map (BSP version 29), as mvdsv loads "maps/NAME.bsp".
std::string quake1Bsp(std::string_view message);

// Quake 3 map (IBSP version 46), as ioq3ded loads "maps/NAME.bsp".
std::string quake3Bsp(std::string_view message);

} // namespace vantix::test
