// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/ListFileEntry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace vantix {

// The program's own server list (".lst"): one server per line, fifteen fields
// each followed by the byte FF - category, ip, port, hostname, actplayers,
// maxplayers, resplayers, gametype, modtype, map, servertype and ostype as two
// characters, ping, country, serverver, passworded.
class NativeListFormat
{
public:
    static constexpr char kSeparator = char(0xFF);

    // True when a file whose first line this is holds the native format.
    static bool recognises(QByteArrayView firstLine);

    // One line without its line break. Text fields holding the separator or a
    // line break are written with those bytes replaced, so the file always
    // reads back as the same servers.
    static QByteArray formatLine(int category, const Tserverdata &server);

    // The entry of one line, or nothing when a number does not convert or
    // fields are missing. The record starts as an imported placeholder; the
    // fifteenth field (passworded) is optional.
    static std::optional<ListFileEntry> parseLine(QByteArrayView line);

    // Category of a stored code: 0 unfiltered, 2 not queried, any other filtered.
    static int categoryOfCode(int code);
};

} // namespace vantix
