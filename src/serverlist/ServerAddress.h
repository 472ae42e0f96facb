// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vantix {

// A host, or host and port, as typed in the quick-tools box or the
// "Add an IP" prompt: blanks trimmed, the port after the first ":" (0 when
// none or not a number in 1..65535).
struct ServerAddress
{
    QString host;
    int port = 0;

    static ServerAddress parse(const QString &text);
};

} // namespace vantix
