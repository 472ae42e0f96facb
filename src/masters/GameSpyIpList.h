// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vantix {

// Reads the text list a GameSpy master sends after a list request:
// "\ip\a.b.c.d:port" items, normally closed by "\final\". Only items closed by
// a following backslash count, so a reply cut off in the middle of an item
// never yields a half-read port. Other keys (an "\error\" for instance) and
// malformed items are skipped; nothing is read past the end of the reply.
class GameSpyIpList
{
public:
    struct Entry
    {
        QString ip;
        quint16 port = 0;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    struct Result
    {
        QList<Entry> entries;
        int skipped = 0;        // "\ip\" items that were not an IPv4 address and port
        bool finalSeen = false; // the reply reached its "\final\" marker
    };

    static Result parse(const QByteArray &reply);
};

} // namespace vantix
