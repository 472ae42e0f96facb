// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/GameSpyKeys.h"

#include "parsing/ParseSupport.h"

#include <array>

namespace vantix::gamespy {

namespace {

constexpr std::array<const char *, 9> kPlayerPrefixes = {
    "player_", "playername_", "frags_", "score_", "ping_", "enemy_", "goal_", "team_", "honor_",
};

} // namespace

void applyServerKey(Tserverdata &s, QByteArrayView k, QByteArrayView v)
{
    using namespace parse;
    if (k == "gamename")
        s.gametype = trimmed(v).toUpper();
    else if (k == "gamever") {
        s.serverver = v;
        if (v.contains("01.00."))
            s.gametype = "HALO";
    } else if (k == "hostname")
        s.hostname = v;
    else if (k == "hostport") {
        if (!v.isEmpty())
            s.gameport = number(v, "hostport");
    } else if (k == "gametype") {
        if (s.modtype.isEmpty())
            s.modtype = v;
    } else if (k == "mapname")
        s.map = v;
    else if (k == "numplayers")
        s.actplayers = number(v, "numplayers");
    else if (k == "maxplayers")
        s.maxplayers = number(v, "maxplayers");
    else if (k == "reservedslots")
        s.resplayers = number(v, "reservedslots");
    else if (k == "game_id")
        s.gametype = v.toByteArray().toUpper();
    else if (k == "gameid")
        s.modtype = v;
    else if (k == "swbregion")
        s.gametype = "SWB";
    else if (k == "password") {
        if (v != "0" && v.toByteArray().toLower() != "false")
            s.passworded = 1;
    } else if (k == "sv_punkbuster") {
        if (v != "0") {
            s.anticheat = "PunkBuster";
            s.anticheatver = "";
        }
    } else if (k == "dedicated")
        s.servertype = v == "1" ? 'd' : 'l';
    else if (k == "status") {
        if (v.isEmpty())
            throw ParseError(QStringLiteral("empty status value"));
        s.ostype = v[0];
    }
}

bool splitPlayerKey(QByteArrayView key, QByteArrayView *prefix, QByteArrayView *number)
{
    if (key == "player_flags" || key.startsWith("team_t") || key.startsWith("score_t"))
        return false;
    for (const char *candidate : kPlayerPrefixes) {
        if (key.startsWith(candidate)) {
            const qsizetype underscore = key.indexOf('_');
            *prefix = key.first(underscore + 1);
            *number = parse::trimmedView(key.sliced(underscore + 1));
            return true;
        }
    }
    return false;
}

void applyPlayerField(Tplayerdata &p, QByteArrayView prefix, QByteArrayView v)
{
    using namespace parse;
    const bool plain = !v.contains(':') && beginsWithDigit(v);
    if (prefix == "player_" || prefix == "playername_")
        p.name = v;
    else if (prefix == "frags_") {
        if (beginsWithDigit(v))
            p.score = number(v, "frags");
    } else if (prefix == "score_" || prefix == "enemy_") {
        if (plain)
            p.score = number(v, "score");
    } else if (prefix == "ping_") {
        if (beginsWithDigit(v))
            p.ping = number(v, "ping");
    } else if (prefix == "team_")
        p.team = v;
    else if (prefix == "goal_") {
        if (plain)
            p.team = v == "0" ? QByteArrayView("00") : v;
    } else if (prefix == "honor_") {
        if (plain)
            p.time = v;
    }
}

} // namespace vantix::gamespy
