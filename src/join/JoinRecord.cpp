// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/JoinRecord.h"

namespace vantix {

// Counts and ping start at 0, while passworded and the anti-cheat fields start at -1 / "-1", the
// same values mergeInfo treats as "not reported".
Tserverdata JoinRecord::fromSelected(const Tserverdata &selected)
{
    Tserverdata r;
    r.ip = selected.ip;
    r.port = selected.port;
    r.gametype = selected.gametype;
    r.gameport = selected.gameport;
    r.serverver = selected.serverver;
    r.ping = 0;
    r.actplayers = 0;
    r.maxplayers = 0;
    r.resplayers = 0;
    r.passworded = -1;
    r.anticheat = "-1";
    r.anticheatver = "-1";
    r.servertype = ' ';
    r.ostype = ' ';
    r.country = "--";
    return r;
}

// A field is copied only when the reply carries it: empty text or -1 / "-1" leaves the join value
// as it was. Ping and rules are always replaced, even by empty ones.
void JoinRecord::mergeInfo(Tserverdata &join, const Tserverdata &parsed)
{
    if (!parsed.hostname.isEmpty())
        join.hostname = parsed.hostname;
    if (!parsed.modtype.isEmpty())
        join.modtype = parsed.modtype;
    if (!parsed.gametype.isEmpty())
        join.gametype = parsed.gametype;
    if (!parsed.map.isEmpty())
        join.map = parsed.map;
    if (parsed.actplayers != -1)
        join.actplayers = parsed.actplayers;
    if (parsed.maxplayers != -1)
        join.maxplayers = parsed.maxplayers;
    if (parsed.resplayers != -1)
        join.resplayers = parsed.resplayers;
    if (parsed.passworded != -1)
        join.passworded = parsed.passworded;
    if (!(parsed.anticheat == "-1"))
        join.anticheat = parsed.anticheat;
    if (!(parsed.anticheatver == "-1"))
        join.anticheatver = parsed.anticheatver;
    if (!parsed.serverver.isEmpty())
        join.serverver = parsed.serverver;
    join.ping = parsed.ping;
    join.rules = parsed.rules;
}

// Example: 14 of 16 with 2 reserved gives 14 < 14, not free; with 0 reserved 14 < 16 is free. A
// negative reserved count is treated like none.
bool JoinRecord::hasFreeSlot(int current, int maximum, int reserved)
{
    if (reserved < 1)
        return current < maximum;
    return current < maximum - reserved;
}

// Each row fills only the queries that code uses; the others stay empty and are skipped when
// sending. Codes are compared case-sensitively. An unlisted code returns all queries empty with
// known false, which lets the caller try a game-list override.
JoinQueries JoinRecord::queriesFor(const QString &code)
{
    static const QByteArray ffff("\xFF\xFF\xFF\xFF", 4);
    JoinQueries q;
    q.known = true;
    if (code == QLatin1String("HL") || code == QLatin1String("SQ")) {
        q.rules = ffff + "rules";
        q.status = ffff + "TSource Engine Query";
    } else if (code == QLatin1String("Source")) {
        q.rules = ffff + "V";
        q.status = ffff + "TSource Engine Query";
    } else if (code == QLatin1String("Q3")) {
        q.status = ffff + "getstatus";
    } else if (code == QLatin1String("Q4") || code == QLatin1String("Q4D") || code == QLatin1String("D3")) {
        q.status = QByteArray("\xFF\xFF", 2) + "getInfo";
    } else if (code == QLatin1String("QW") || code == QLatin1String("Q2")) {
        q.status = ffff + "status";
    } else if (code == QLatin1String("UT") || code == QLatin1String("UT2")) {
        q.players = "\\players\\";
        q.status = "\\basic\\\\info\\";
    } else if (code == QLatin1String("Warsow")) {
        q.status = ffff + "getinfo 7 full empty";
    } else if (code == QLatin1String("SV")) {
        q.status = QByteArray("\x9E\x4C\x23\x00\x00\xCE\x18\x00\x00", 9);
    } else if (code == QLatin1String("GS")) {
        q.status = QByteArray("\xFE\xFD\x00\x04\x05\x06\x07\xFF\xFF\xFF", 10);
    } else {
        q.known = false;
    }
    return q;
}

// Uses the query port, not the game port, so servers on one host with different query ports keep
// separate saved passwords.
QString JoinRecord::passwordName(const Tserverdata &server)
{
    return server.ip.toString() + QLatin1Char(':') + QString::number(server.port);
}

} // namespace vantix
