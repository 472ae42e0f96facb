// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/ShortString.h"
#include "engine/Tpacket.h"

#include <memory>
#include <vector>

namespace vantix {

// Host name of a server that is known but has not answered yet.
inline constexpr const char *kNotQueried = "* not queried";

struct Tplayerdata
{
    int id = 0;
    ShortString<40> name;
    int score = 0;
    int place = 0;
    int ping = 0;
    ShortString<20> team;
    ShortString<21> serverip;
    int serverport = 0;
    int buddymatch = -1; // -1 none, 1 partial, 2 exact
    ShortString<15> time;
};

struct Truledata
{
    ShortString<50> key;
    ShortString<100> value;
};

// Everything known about one server. Players and rules keep reply order;
// duplicate rule keys are kept.
struct Tserverdata
{
    ShortString<100> hostname;
    ShortString<15> ip;
    int port = 0;
    int gameport = 0;
    int ping = 0;
    ShortString<2> country;
    ShortString<20> map;
    char servertype = ' ';
    char ostype = ' ';
    ShortString<20> gametype;
    ShortString<20> modtype;
    ShortString<50> modname;
    ShortString<50> serverver;
    int passworded = -1;
    int actplayers = -1;
    int maxplayers = -1;
    int resplayers = -1;
    int botplayers = 0;
    int publicslots = 0;
    ShortString<20> publicslotskey;
    ShortString<40> anticheat;
    ShortString<20> anticheatver;
    std::vector<Tplayerdata> players;
    std::vector<Truledata> rules;
    double replytime = 0; // day fraction of the reply; 0 = never answered

    // A fresh record for a reply: identity, ping and time from the packet,
    // every reported value still unknown.
    static Tserverdata fromPacket(const Tpacket &packet);
    // Placeholder for an entry of a master list.
    static Tserverdata masterPlaceholder(const QByteArray &ip, int port, const QByteArray &gametype);
    // Placeholder for an entry of an imported list file.
    static Tserverdata filePlaceholder(const QByteArray &ip, int port, int gameport);

    bool answered() const { return replytime != 0; }
    bool isPlaceholder() const { return hostname == kNotQueried; }

    // A player already tied to this server (serverip/serverport set).
    Tplayerdata newPlayer() const;
    void addRule(const QByteArray &key, const QByteArray &value) { rules.push_back({key, value}); }
    // Value of the first rule with this key (keys compared exactly), or null.
    const Truledata *findRule(const QByteArray &key) const;

    // A rules-only reply adds what it knows to the record already listed.
    void mergeRulesFrom(const Tserverdata &rulesOnly);
};

using ServerPtr = std::unique_ptr<Tserverdata>;

// Local time of day as a fraction of a day, never 0 for a real reply.
double dayFraction(const QDateTime &time);

} // namespace vantix
