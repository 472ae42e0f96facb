// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "masters/MasterRequest.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace vantix {

// Reads the UDP master commands of the master menu ("idmaster-HOST:PORT-QUERY",
// "steammaster-3:HOST:PORT", ...) into requests. The other command kinds
// (web lists, GameSpy, LAN search, updates) are not UDP masters and are not
// read here.
class MasterCommand
{
public:
    // Takes the game code between the first two "*" out of the command:
    // returns it and removes every "*CODE*" from the text. Empty when the
    // command has no "*" pair.
    static QByteArray takeMasterHint(QByteArray &command);

    // The command prefix of a master kind ("idmaster-", ...).
    static QByteArray prefixOf(MasterKind kind);
    // True when the text starts with one of the UDP master prefixes.
    static bool isUdpMasterCommand(const QByteArray &command);

    // The request a command sends. The master hint is taken out first.
    // customFilter is the text typed into the custom-filter prompt, used by
    // "customwon:" and "customfilter:". Returns none and sets error on a
    // command that names no UDP master or has a bad host, port, region or
    // version.
    static std::optional<MasterRequest> parse(QByteArray command, const QByteArray &customFilter = {},
                                              QString *error = nullptr);
};

} // namespace vantix
