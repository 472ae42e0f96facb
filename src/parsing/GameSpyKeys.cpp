// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/GameSpyKeys.h"

#include "parsing/ParseSupport.h"

#include <array>

namespace vantix::gamespy {

namespace {

// Prefixes are tested with startsWith; "playername_3" does not start with "player_", so the two
// never clash.
constexpr std::array<const char *, 9> kPlayerPrefixes = {
    "player_", "playername_", "frags_", "score_", "ping_", "enemy_", "goal_", "team_", "honor_",
};

} // namespace

// A later key overwrites an earlier one: game_id or swbregion after gamename replaces the gametype
// that gamename set.
void applyServerKey(Tserverdata &s, QByteArrayView k, QByteArrayView v)
{
    using namespace parse;
    if (parse::equals(k, "gamename"))
        s.gametype = trimmed(v).toUpper();
    else if (parse::equals(k, "gamever")) {
        s.serverver = v;
        // A gamever containing "01.00." sets gametype to HALO, overriding any earlier gamename.
        if (v.contains("01.00."))
            s.gametype = "HALO";
    } else if (parse::equals(k, "hostname"))
        s.hostname = v;
    else if (parse::equals(k, "hostport")) {
        // An empty hostport leaves gameport unchanged.
        if (!v.isEmpty())
            s.gameport = number(v, "hostport");
    } else if (parse::equals(k, "gametype")) {
        // gametype fills modtype only while it is still empty, whereas gameid always overwrites
        // it.
        if (s.modtype.isEmpty())
            s.modtype = v;
    } else if (parse::equals(k, "mapname"))
        s.map = v;
    else if (parse::equals(k, "numplayers"))
        s.actplayers = number(v, "numplayers");
    else if (parse::equals(k, "maxplayers"))
        s.maxplayers = number(v, "maxplayers");
    else if (parse::equals(k, "reservedslots"))
        s.resplayers = number(v, "reservedslots");
    else if (parse::equals(k, "game_id"))
        s.gametype = v.toByteArray().toUpper();
    else if (parse::equals(k, "gameid"))
        s.modtype = v;
    else if (parse::equals(k, "swbregion"))
        s.gametype = "SWB";
    else if (parse::equals(k, "password")) {
        // Any value other than "0" or "false" in any case marks the server passworded; nothing
        // here clears the flag.
        if (!parse::equals(v, "0") && v.toByteArray().toLower() != "false")
            s.passworded = 1;
    } else if (parse::equals(k, "sv_punkbuster")) {
        // Any value other than "0" names PunkBuster and clears the version text.
        if (!parse::equals(v, "0")) {
            s.anticheat = "PunkBuster";
            s.anticheatver = "";
        }
    } else if (parse::equals(k, "dedicated"))
        s.servertype = parse::equals(v, "1") ? 'd' : 'l';
    else if (parse::equals(k, "status")) {
        // An empty status fails the parse; otherwise its first byte becomes ostype.
        if (v.isEmpty())
            throw ParseError(QStringLiteral("empty status value"));
        s.ostype = v[0];
    }
}

bool splitPlayerKey(QByteArrayView key, QByteArrayView *prefix, QByteArrayView *number)
{
    // These are rejected first because they would otherwise match the "team_", "score_" and
    // "player_" prefixes.
    if (parse::equals(key, "player_flags") || key.startsWith("team_t") || key.startsWith("score_t"))
        return false;
    for (const char *candidate : kPlayerPrefixes) {
        if (key.startsWith(candidate)) {
            // Each prefix has its only underscore at its end, so the first underscore closes the
            // prefix: "frags_12" gives "frags_" and "12", and "playername_3" gives "playername_"
            // and "3".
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
    // plain means the value begins with a digit and has no colon.
    const bool plain = !v.contains(':') && beginsWithDigit(v);
    if (parse::equals(prefix, "player_") || parse::equals(prefix, "playername_"))
        p.name = v;
    else if (parse::equals(prefix, "frags_")) {
        if (beginsWithDigit(v))
            p.score = number(v, "frags");
    } else if (parse::equals(prefix, "score_") || parse::equals(prefix, "enemy_")) {
        if (plain)
            p.score = number(v, "score");
    } else if (parse::equals(prefix, "ping_")) {
        if (beginsWithDigit(v))
            p.ping = number(v, "ping");
    } else if (parse::equals(prefix, "team_"))
        p.team = v;
    else if (parse::equals(prefix, "goal_")) {
        // A goal value of "0" is stored as team "00"; other plain values are stored as they are.
        if (plain)
            p.team = parse::equals(v, "0") ? QByteArrayView("00") : v;
    } else if (parse::equals(prefix, "honor_")) {
        // A plain honor value goes into the time field.
        if (plain)
            p.time = v;
    }
}

} // namespace vantix::gamespy
