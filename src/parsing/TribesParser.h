// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parsing/ParseSupport.h"

namespace vantix {

// Starsiege Tribes binary replies, beginning "c**b" (type "tribes").
ServerPtr parseTribes(const Tpacket &packet, const ParseContext &context);

} // namespace vantix
