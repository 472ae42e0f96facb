// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

#include <QByteArray>
#include <QString>

namespace vantix {

// The queries the join window repeats for one game code; empty ones are not sent.
struct JoinQueries
{
    QByteArray rules;
    QByteArray players;
    QByteArray server; // never set by the table; kept for the order of sends
    QByteArray status;
    bool known = false; // the game code has a row
};

// The join window's own copy of a server and the rules it applies to it.
class JoinRecord
{
public:
    // Only the identity of the selected server: address, query port, game
    // code, game port and version text; everything reported starts unknown.
    static Tserverdata fromSelected(const Tserverdata &selected);

    // A parsed server reply merged into the join record.
    static void mergeInfo(Tserverdata &join, const Tserverdata &parsed);

    // With R reserved slots a slot is free when R < 1 and current < maximum,
    // or R >= 1 and current < maximum - R.
    static bool hasFreeSlot(int current, int maximum, int reserved);

    static JoinQueries queriesFor(const QString &gameCode);

    // "ip:queryport", the name saved passwords are kept under.
    static QString passwordName(const Tserverdata &server);
};

} // namespace vantix
