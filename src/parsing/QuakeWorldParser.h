// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parsing/ParseSupport.h"

namespace vantix {

// QuakeWorld status replies, FF FF FF FF 'n' (type "qw").
ServerPtr parseQwStatus(const Tpacket &packet, const ParseContext &context);

} // namespace vantix
