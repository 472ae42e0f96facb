// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace vantix {

struct Tpacket;

// The "packet.html" page written for errors about a received packet: the
// packet's text and a hex dump. Every byte that came from the network is
// HTML-escaped, so a reply cannot inject markup or script into the page.
class PacketPage
{
public:
    struct Info
    {
        QString revisionText;
        QString osVersion;
        int code = 0;
        QString message; // from the error table; trusted markup (error -3 carries a hint)
        QDateTime when;
    };

    static QByteArray build(const Info &info, const Tpacket &packet);
    // "<pre>" CR LF, one line per 16 bytes, "</pre>", lines separated by CR LF.
    static QByteArray hexDump(const QByteArray &data);
    // & < > " ' as entities; control bytes and bytes from 0x80 as numeric
    // references, so the page stays plain ASCII whatever arrived.
    static QByteArray escape(const QByteArray &bytes);
    // Name and version of the running system, for the page.
    static QString osVersion();
    // Writes the page atomically; failures are not reported further.
    static bool write(const QString &path, const Info &info, const Tpacket &packet);
};

} // namespace vantix
