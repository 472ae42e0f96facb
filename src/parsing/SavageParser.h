// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parsing/ParseSupport.h"

namespace vantix {

// Savage replies, beginning 9E 4C 23 00 00 (type "savage").
ServerPtr parseSavage(const Tpacket &packet, const ParseContext &context);

} // namespace vantix
