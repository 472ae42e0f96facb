// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tpacket.h"

#include <QByteArray>

namespace vantix {

class RecordSink;

// A replacement for the built-in decoding of master-list replies
// ("q3_serverlist", "hl_serverlist", "steam_serverlist", ...) that the
// parser pool uses when one is set. Their rows in ParserRegistry carry the
// failure codes; the pool reports them when this returns false.
class MasterListDecoder
{
public:
    virtual ~MasterListDecoder() = default;
    // Decode one datagram and deliver it with sink.masterListResult(). Called
    // on parser threads, concurrently. Returns false when the reply was
    // malformed (the pool reports the row's failure code); a reply that is
    // simply ignored (too short Steam page) returns true without a result.
    virtual bool parseMasterList(const QByteArray &type, const Tpacket &packet, RecordSink &sink) = 0;
};

} // namespace vantix
