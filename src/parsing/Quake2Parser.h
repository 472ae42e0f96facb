// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parsing/ParseSupport.h"

namespace vantix {

// Quake 2 "print" status replies (type "q2"; Kingpin and others alike).
ServerPtr parseQ2Status(const Tpacket &packet, const ParseContext &context);

} // namespace vantix
