// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parsing/ParseSupport.h"

namespace vantix {

// Quake 3 engine replies: "statusResponse" (type "q3", Call of Duty too) and
// "infoResponse" (type "q3_infostring", Warsow and Enemy Territory too).
ServerPtr parseQ3Status(const Tpacket &packet, const ParseContext &context);
ServerPtr parseQ3Info(const Tpacket &packet, const ParseContext &context);

namespace parse {
// Player lines `score ping "name"` shared with Quake 2: one player per
// non-empty line, ids 1-based, actplayers counts them. Teams stay empty.
// Without keep the lines are checked and counted the same, but no player is
// stored.
void readScorePingNameLines(Tserverdata &server, QByteArrayView lines, bool keep = true);
} // namespace parse

} // namespace vantix
