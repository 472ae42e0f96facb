// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tpacket.h"

#include <QByteArray>

namespace vantix {

// Where a reply came in; parsers use it to tell list-driven replies from
// single ones.
enum class PacketSource : int {
    MassQuery = 0, // socket 1 while a whole master list is being queried
    Direct = 1,    // socket 2, unqueued queries
    Queued = 2,    // socket 1
    Join = 3,      // socket 3, the join window
};

// A complete reply typed by its bytes ("q3", "hl_rules", "gamespy", ...; empty
// when nothing matched), on its way to a parser.
struct IdentifiedPacket
{
    PacketPtr packet;
    QByteArray type;
    PacketSource source = PacketSource::Queued;
};

// Receives typed replies from the identifier (the parser pool in the
// program, a direct call in tests and in vantix4-query).
class PacketConsumer
{
public:
    virtual ~PacketConsumer() = default;
    virtual void consume(IdentifiedPacket packet) = 0;
};

} // namespace vantix
