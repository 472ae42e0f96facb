// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parsing/ParseSupport.h"

namespace vantix {

// Warsow's short FF FF FF FF "info" reply (type "wsw_info"): no players.
ServerPtr parseWarsowInfo(const Tpacket &packet, const ParseContext &context);

} // namespace vantix
