// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parsing/ParseSupport.h"

namespace vantix {

// Half-Life replies. Details ('m', old format) and the old text info reply
// give a full record; rules ('E', Source too) give a rules-only record to be
// merged into the listed one; players ('D', Source too) give a record that
// carries only the player list (null when the reply lists nobody).
ServerPtr parseHlDetails(const Tpacket &packet, const ParseContext &context);
ServerPtr parseHlInfoString(const Tpacket &packet, const ParseContext &context);
ServerPtr parseHlRules(const Tpacket &packet, const ParseContext &context);
ServerPtr parseHlPlayers(const Tpacket &packet, const ParseContext &context);

namespace parse {
// Connection time as hours:mm:ss; -1 (and anything not a sane time) is
// 0:00:00.
QByteArray connectionTime(float seconds);
} // namespace parse

} // namespace vantix
