// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vantix {

// --decode: saved datagrams of one server (one per file; the parts of a
// split or multi-part reply in any order, and the info, players and rules
// replies of one server) typed and reassembled by the engine's identifier and
// parsed by the parser registry, as if they had arrived on the wire.
class ReplyDecoder
{
public:
    struct Outcome
    {
        ServerPtr record;     // null when nothing could be decoded
        QStringList problems; // "FILE: what was wrong"
    };

    // gameCode: what to take a reply for when its bytes do not tell.
    static Outcome decode(const QStringList &files, const QByteArray &gameCode);
};

} // namespace vantix
