// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parsing/ParseSupport.h"

namespace vantix {

// GameSpy 2 binary replies, beginning 00 04 05 06 07 (type "gamespy2").
ServerPtr parseGameSpy2(const Tpacket &packet, const ParseContext &context);

} // namespace vantix
