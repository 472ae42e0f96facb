// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/ServerAddress.h"

namespace vantix {

ServerAddress ServerAddress::parse(const QString &text)
{
    ServerAddress a;
    const QString t = text.trimmed();
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        a.host = t;
        return a;
    }
    a.host = t.left(colon).trimmed();
    bool ok = false;
    const int port = t.mid(colon + 1).trimmed().toInt(&ok);
    // A typed port outside the UDP range would only produce a bad query.
    a.port = ok && port > 0 && port <= 65535 ? port : 0;
    return a;
}

} // namespace vantix
