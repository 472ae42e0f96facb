// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/ShortString.h"

#include <QByteArrayView>
#include <optional>

namespace vantix {

// Dotted IPv4 text without QHostAddress: the engine reads and writes an
// address for every datagram, and going through QString costs more than
// the datagram itself.
namespace Ipv4Text {

// "a.b.c.d" with each part 0..255 in plain decimal (no sign, no blanks, no
// leading zero); anything else is not taken (callers fall back to QHostAddress).
std::optional<quint32> parse(QByteArrayView text);
// The dotted form of an address in host byte order.
ShortString<15> format(quint32 address);

} // namespace Ipv4Text

} // namespace vantix
