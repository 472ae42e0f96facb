// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Tserverdata.h"

namespace vantix {

// Example: a reply at 18:00:00 gives 64,800,000 / 86,400,000 = 0.75. Midnight gives 0, which
// becomes 1e-9 so that answered() stays true.
double dayFraction(const QDateTime &time)
{
    const double fraction = time.time().msecsSinceStartOfDay() / 86'400'000.0;
    // A reply at exactly midnight must still count as answered.
    return fraction > 0 ? fraction : 1e-9;
}

// A packet without a valid time is stamped with the current local time. The game port starts equal
// to the packet's port. The "-1" anticheat values mark "not reported", which mergeRulesFrom relies
// on.
Tserverdata Tserverdata::fromPacket(const Tpacket &packet)
{
    Tserverdata s;
    s.ip = packet.ip;
    s.port = packet.port;
    s.gameport = packet.port;
    s.ping = packet.ping;
    s.replytime = dayFraction(packet.time.isValid() ? packet.time : QDateTime::currentDateTime());
    s.serverver = " ";
    s.anticheat = "-1";
    s.anticheatver = "-1";
    return s;
}

// Ping 0 and a replytime of 0 leave answered() false, and the kNotQueried host name makes
// isPlaceholder() true.
Tserverdata Tserverdata::masterPlaceholder(const QByteArray &ip, int port, const QByteArray &gametype)
{
    Tserverdata s;
    s.hostname = kNotQueried;
    s.ip = ip;
    s.port = port;
    s.gameport = port;
    s.ping = 0;
    s.serverver = " ";
    s.anticheat = "-1";
    s.anticheatver = "-1";
    s.gametype = gametype;
    return s;
}

// The player counts and password flag start at 0 here instead of -1.
Tserverdata Tserverdata::filePlaceholder(const QByteArray &ip, int port, int gameport)
{
    Tserverdata s;
    s.hostname = kNotQueried;
    s.ip = ip;
    s.port = port;
    s.gameport = gameport;
    s.passworded = 0;
    s.actplayers = 0;
    s.maxplayers = 0;
    s.resplayers = 0;
    return s;
}

Tplayerdata Tserverdata::newPlayer() const
{
    Tplayerdata p;
    p.serverip = ip.view();
    p.serverport = port;
    return p;
}

// Linear scan in reply order, so with duplicate keys the first one wins.
const Truledata *Tserverdata::findRule(const QByteArray &key) const
{
    for (const auto &rule : rules)
        if (rule.key.bytes() == key)
            return &rule;
    return nullptr;
}

// A -1 or "-1" in the rules reply means "not reported" and never overwrites a known value. A
// public-slot key then recomputes resplayers from this record's counts. Example: maxplayers 32
// with sv_visiblemaxplayers 24 gives 8. With public_slots_free 6 and 10 players, it gives 32 - 10
// - 6 = 16.
void Tserverdata::mergeRulesFrom(const Tserverdata &r)
{
    if (r.resplayers != -1)
        resplayers = r.resplayers;
    if (r.passworded != -1)
        passworded = r.passworded;
    if (!(r.anticheat == "-1"))
        anticheat = r.anticheat;
    if (!(r.anticheatver == "-1"))
        anticheatver = r.anticheatver;
    const QByteArray &key = r.publicslotskey.bytes();
    if (key == "sv_visiblemaxplayers")
        resplayers = maxplayers - r.publicslots;
    else if (key == "public_slots_free" || key == "cm_publicslotsleft")
        resplayers = maxplayers - actplayers - r.publicslots;
}

} // namespace vantix
