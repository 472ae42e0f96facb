// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

#include <QString>

namespace vantix {

// The history of joined servers, "_previously joined.lst": a native list whose
// lines all carry category 1.
class PreviouslyJoined
{
public:
    static constexpr const char *kFileName = "_previously joined.lst";

    // Appends the server unless a line already holds its address and port;
    // the file is rewritten atomically. False (and logged) on failure.
    static bool add(const QString &path, const Tserverdata &server);
    // True when a line of the history holds this address and port.
    static bool contains(const QString &path, const QByteArray &ip, int port);
    // Deletes the history; true when it is gone afterwards.
    static bool clear(const QString &path);
};

} // namespace vantix
