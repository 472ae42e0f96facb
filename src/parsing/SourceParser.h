// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parsing/ParseSupport.h"

namespace vantix {

// Source (and Steam-era Half-Life) details replies, FF FF FF FF 'I' (type
// "sq_details").
ServerPtr parseSourceDetails(const Tpacket &packet, const ParseContext &context);

} // namespace vantix
