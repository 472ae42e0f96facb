// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parsing/ParseSupport.h"

namespace vantix {

// Doom 3 and Quake 4 binary FF FF "infoResponse" replies (type "d3").
ServerPtr parseD3Info(const Tpacket &packet, const ParseContext &context);

} // namespace vantix
