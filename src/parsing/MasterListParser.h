// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tpacket.h"

#include <QByteArray>

namespace vantix {

class RecordSink;

// Decoder of master-list replies ("q3_serverlist", "hl_serverlist",
// "steam_serverlist", ...), supplied by the master-list subsystem and handed
// to the parser pool. Their rows in ParserRegistry carry the failure codes;
// the pool calls this for them.
class MasterListParser
{
public:
    virtual ~MasterListParser() = default;
    // Decode one datagram and deliver it with sink.masterListResult(). Called
    // on parser threads, concurrently. Returns false when the reply was
    // malformed (the pool reports the row's failure code); a reply that is
    // simply ignored (too short Steam page) returns true without a result.
    virtual bool parseMasterList(const QByteArray &type, const Tpacket &packet, RecordSink &sink) = 0;
};

} // namespace vantix
