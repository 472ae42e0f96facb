// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tpacket.h"
#include "parsing/MasterList.h"

#include <QByteArray>
#include <optional>

namespace vantix {

// Outcome of decoding one master datagram.
struct MasterListParse
{
    std::optional<Tserverlist> list; // none: nothing usable (dropped or unreadable)
    int errorCode = 0;               // -55 (Quake 3 family, Doom 3) or -56 (Half-Life) when unreadable
};

// Pure decoders for every master-list reply type the packet identifier
// assigns. They never read past the datagram: a short or garbled tail ends the
// list with a problem text and keeps every entry read before it.
class MasterListParser
{
public:
    // "q3_serverlist", "sof2_serverlist", "ef2_serverlist", "d3_serverlist",
    // "hl_serverlist", "hl_serverlist_large", "steam_serverlist".
    static bool isMasterListType(const QByteArray &type);
    // The list-result kind a reply of this type produces (None for other types).
    static ListResultKind kindOf(const QByteArray &type);

    static MasterListParse parse(const QByteArray &type, const QByteArray &data,
                                 const QByteArray &senderIp = {}, int senderPort = 0);
    static MasterListParse parse(const QByteArray &type, const Tpacket &packet)
    {
        return parse(type, packet.data, packet.ip.bytes(), packet.port);
    }

    // A Half-Life or Steam page holding this many entries was full: ask for more.
    static constexpr int kFullPageMin = 231;
    static constexpr int kFullPageMax = 232;
};

} // namespace vantix
