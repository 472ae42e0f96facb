// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parsing/ParseSupport.h"

namespace vantix {

// GameSpy backslash replies (type "gamespy"), single or reassembled. Returns
// null for a bare "\final\" trailer.
ServerPtr parseGameSpy(const Tpacket &packet, const ParseContext &context);

} // namespace vantix
