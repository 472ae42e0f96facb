// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

#include <QByteArrayView>

namespace vantix {

// What a table or CSV row shows of a server, read in place: the texts point
// into the record or store they came from and are valid only while it is.
struct ServerRow
{
    QByteArrayView ip;
    int port = 0;
    bool answered = false;
    int ping = 0;
    int actplayers = -1;
    int maxplayers = -1;
    QByteArrayView map;
    QByteArrayView gametype;
    QByteArrayView hostname;

    static ServerRow of(const Tserverdata &s)
    {
        ServerRow r;
        r.ip = s.ip.view();
        r.port = s.port;
        r.answered = s.answered();
        r.ping = s.ping;
        r.actplayers = s.actplayers;
        r.maxplayers = s.maxplayers;
        r.map = s.map.view();
        r.gametype = s.gametype.view();
        r.hostname = s.hostname.view();
        return r;
    }
};

} // namespace vantix
