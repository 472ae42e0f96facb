// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/Quake3Parser.h"

#include "parsing/ByteReader.h"
#include "parsing/Separators.h"

#include <array>
#include <string_view>

namespace vantix {

namespace {

constexpr qsizetype kStatusHeader = 20; // FF FF FF FF "statusResponse" "\n" "\"
constexpr qsizetype kInfoHeader = 18;   // FF FF FF FF "infoResponse" "\n" "\"

bool isCallOfDuty(QByteArrayView text)
{
    return parse::equals(text, "Call of Duty") || parse::equals(text, "CoD:United Offensive") ||
           parse::equals(text, "Call of Duty 2");
}

void applyPunkbuster(Tserverdata &s, QByteArrayView value)
{
    s.anticheat = parse::equals(value, "1") ? "Punkbuster" : "";
    s.anticheatver = "";
}

} // namespace

namespace parse {

namespace {

// Position of a byte expected within the first few (the space after a score
// or a ping), or -1: a plain loop beats a library call at that distance.
qsizetype findNear(QByteArrayView text, char byte)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == byte)
            return i;
    return -1;
}

} // namespace

void readScorePingNameLines(Tserverdata &server, QByteArrayView lines, bool keep)
{
    server.actplayers = 0;
    if (!lines.contains(' '))
        return;
    const Separators ends(lines, '\n');
    if (!keep) {
        for (qsizetype i = 0; i <= ends.count(); ++i) {
            const QByteArrayView line = ends.piece(i);
            if (trimmedView(line).isEmpty())
                continue;
            // The same checks as below: a line that would throw the record
            // away still does.
            const qsizetype firstSpace = findNear(line, ' ');
            number(firstSpace < 0 ? line : line.first(firstSpace), "player score");
            const QByteArrayView rest = firstSpace < 0 ? QByteArrayView() : line.sliced(firstSpace + 1);
            const qsizetype space = findNear(rest, ' ');
            number(space >= 0 ? rest.first(space) : rest.first(qMin<qsizetype>(1, rest.size())),
                   "player ping");
            ++server.actplayers;
        }
        return;
    }
    server.players.reserve(server.players.size() + size_t(ends.count()) + 1);
    for (qsizetype i = 0; i <= ends.count(); ++i) {
        const QByteArrayView line = ends.piece(i);
        if (trimmedView(line).isEmpty())
            continue;
        // Built in place; a line that fails throws the whole record away.
        Tplayerdata &player = server.players.emplace_back();
        assignShort(player.serverip, server.ip.view());
        player.serverport = server.port;
        const qsizetype firstSpace = findNear(line, ' ');
        player.score = number(firstSpace < 0 ? line : line.first(firstSpace), "player score");
        const QByteArrayView rest = firstSpace < 0 ? QByteArrayView() : line.sliced(firstSpace + 1);
        const qsizetype space = findNear(rest, ' ');
        if (space >= 0) {
            player.ping = number(rest.first(space), "player ping");
            assignShort(player.name, trimmedView(rest.sliced(space + 1)));
        } else {
            // A line with only two fields: its ping is the first character.
            player.ping = number(rest.first(qMin<qsizetype>(1, rest.size())), "player ping");
        }
        player.id = int(server.players.size());
        ++server.actplayers;
    }
}

} // namespace parse

namespace {

// Call of Duty state belongs to one reply only.
struct StatusState
{
    // Reads the reply; upper-cased only where it is used.
    QByteArrayView gameMode;
    QByteArray allies;
    QByteArray axis;
    bool teamLists = false;
};

// The keys applyStatusRule() reads. A rule that is not kept is passed over
// unless its key has the length and the last letter of one of them: most
// rules of a reply are none, and leave before their key is lower-cased.
constexpr std::string_view kStatusKeys[] = {
    "game",          "pswrd",         "mapname",        "version",           "hostname",
    "gamename",      "g_needpass",    "g_gametype",     "sv_hostname",       "players_axis",
    "sv_maxclients", "sv_punkbuster", "players_allies", "sv_privateclients",
};
constexpr qsizetype kLongestStatusKey = 17;
// Per key length, a bit for each last letter ('a'..'z' and '_' folded to
// bits 0..26) some key of that length ends with.
constexpr std::array<quint32, kLongestStatusKey + 1> kStatusKeyEnds = [] {
    std::array<quint32, kLongestStatusKey + 1> ends{};
    for (const std::string_view key : kStatusKeys) {
        const char last = key.back();
        ends[key.size()] |= 1u << (last == '_' ? 26 : last - 'a');
    }
    return ends;
}();

bool mayBeStatusKey(QByteArrayView key)
{
    if (key.size() > kLongestStatusKey)
        return false;
    const quint32 ends = kStatusKeyEnds[size_t(key.size())];
    if (ends == 0)
        return false;
    const char last = char(key.back() | 0x20); // letters only: case folded
    if (last >= 'a' && last <= 'z')
        return ends & (1u << (last - 'a'));
    return key.back() == '_' && (ends & (1u << 26));
}

// The keys statusResponse fills the record from, by length first: most rules
// of a reply are none of them and leave after one compare.
void applyStatusRule(Tserverdata &s, StatusState &state, QByteArrayView k, QByteArrayView v)
{
    using parse::equals;
    switch (k.size()) {
    case 4:
        if (equals(k, "game"))
            s.modtype = v;
        break;
    case 5:
        if (equals(k, "pswrd"))
            s.passworded = parse::flag(v);
        break;
    case 7:
        if (equals(k, "mapname")) {
            s.map = v;
        } else if (equals(k, "version")) {
            s.serverver = v;
            if (v.startsWith("ET "))
                s.gametype = "ET";
        }
        break;
    case 8:
        if (equals(k, "hostname")) { // DarkPlaces says "hostname"
            s.hostname = v;
        } else if (equals(k, "gamename")) {
            if (isCallOfDuty(v))
                s.serverver = v;
            else
                s.modtype = v;
        }
        break;
    case 10:
        if (equals(k, "g_needpass"))
            s.passworded = parse::flag(v);
        else if (equals(k, "g_gametype"))
            state.gameMode = v;
        break;
    case 11:
        if (equals(k, "sv_hostname"))
            s.hostname = v;
        break;
    case 12:
        if (equals(k, "players_axis")) {
            state.axis = " " + v.toByteArray() + " ";
            state.teamLists = true;
        }
        break;
    case 13:
        if (equals(k, "sv_maxclients"))
            s.maxplayers = parse::number(v, "sv_maxclients");
        else if (equals(k, "sv_punkbuster"))
            applyPunkbuster(s, v);
        break;
    case 14:
        if (equals(k, "players_allies")) {
            state.allies = " " + v.toByteArray() + " ";
            state.teamLists = true;
        }
        break;
    case 17:
        if (equals(k, "sv_privateclients"))
            s.resplayers = parse::number(v, "sv_privateclients");
        break;
    default:
        break;
    }
}

} // namespace

ServerPtr parseQ3Status(const Tpacket &packet, const ParseContext &context)
{
    using namespace parse;
    if (packet.data.size() < kStatusHeader)
        throw ParseError(QStringLiteral("statusResponse shorter than its header"));
    ServerPtr s = newRecord(packet, context, "Q3");
    ByteReader reader(QByteArrayView(packet.data).sliced(kStatusHeader));
    const QByteArrayView info = reader.untilOrRest('\n');
    const QByteArrayView playerText = reader.rest();

    StatusState state;
    Tserverdata &server = *s;
    const Separators cuts(info, '\\');
    if (context.keepRules) {
        server.rules.reserve(size_t(cuts.pairCount()));
        cuts.forEachPair([&server, &state](QByteArrayView rawKey, QByteArrayView rawValue) {
            const AddedRule rule = addRule(server, rawKey, rawValue);
            applyStatusRule(server, state, rule.key(), rule.value());
            return true;
        });
    } else {
        // The same keys and values as above, only nothing is stored: a key
        // of a length no field uses is passed over unread.
        cuts.forEachPair([&server, &state](QByteArrayView rawKey, QByteArrayView rawValue) {
            const QByteArrayView k = trimmedView(rawKey);
            if (!mayBeStatusKey(k))
                return true;
            char lower[kLongestStatusKey];
            copyLowered(k.data(), k.size(), lower);
            applyStatusRule(server, state, QByteArrayView(lower, k.size()), trimmedView(rawValue));
            return true;
        });
    }

    if (isCallOfDuty(s->serverver.view())) {
        s->modtype = state.gameMode.toByteArray().toUpper();
        s->gametype = s->serverver.bytes();
    }
    stripColourDigits(s->hostname);

    readScorePingNameLines(*s, playerText, context.keepPlayers);
    if (state.teamLists) {
        for (Tplayerdata &p : s->players) {
            const QByteArray id = " " + QByteArray::number(p.id) + " ";
            if (state.allies.contains(id))
                p.team = "1";
            else if (state.axis.contains(id))
                p.team = "2";
        }
    }
    return s;
}

ServerPtr parseQ3Info(const Tpacket &packet, const ParseContext &context)
{
    using namespace parse;
    if (packet.data.size() < kInfoHeader)
        throw ParseError(QStringLiteral("infoResponse shorter than its header"));
    ServerPtr s = newRecord(packet, context, "Q3");
    ByteReader reader(QByteArrayView(packet.data).sliced(kInfoHeader));
    bool hasPlayerText = false;
    const QByteArrayView info = reader.untilOrRest('\n', &hasPlayerText);
    const QByteArrayView playerText = reader.rest();

    const Separators cuts(info, '\\');
    s->rules.reserve(size_t(cuts.pairCount()));
    cuts.forEachPair([&](QByteArrayView rawKey, QByteArrayView rawValue) {
        const AddedRule rule = addRule(*s, rawKey, rawValue);
        const QByteArrayView k = rule.key();
        const QByteArrayView v = rule.value();
        if (parse::equals(k, "sv_maxclients"))
            s->maxplayers = number(v, "sv_maxclients");
        else if (parse::equals(k, "clients"))
            s->actplayers = number(v, "clients");
        else if (parse::equals(k, "sv_hostname") || parse::equals(k, "hostname"))
            s->hostname = v;
        else if (parse::equals(k, "protocol"))
            s->serverver = v;
        else if (parse::equals(k, "sv_privateclients"))
            s->resplayers = number(v, "sv_privateclients");
        else if (parse::equals(k, "g_needpass") || parse::equals(k, "pswrd"))
            s->passworded = flag(v);
        else if (parse::equals(k, "sv_punkbuster"))
            applyPunkbuster(*s, v);
        else if (parse::equals(k, "gamename")) {
            s->modtype = v;
            if (parse::equals(v, "Warsow"))
                s->gametype = "Warsow";
        } else if (parse::equals(k, "g_gametype")) {
            if (s->gametype == "Warsow")
                s->modtype = v;
        } else if (parse::equals(k, "game"))
            s->modtype = v;
        else if (parse::equals(k, "mapname"))
            s->map = v;
        else if (parse::equals(k, "version")) {
            s->serverver = v;
            if (v.startsWith("ET ") || v.startsWith("ETTV "))
                s->gametype = "ET";
        }
        return true;
    });

    // Warsow lists its players as `score ping "name" team` lines.
    if (s->gametype == "Warsow" && hasPlayerText && playerText.contains('\n')) {
        ByteReader lines(playerText);
        while (lines.remaining() >= 6) {
            bool complete = false;
            const QByteArrayView line = lines.untilOrRest('\n', &complete);
            if (!complete)
                break;
            ByteReader fields(line);
            Tplayerdata player = s->newPlayer();
            player.score = number(fields.until(' '), "player score");
            player.ping = number(fields.until(' '), "player ping");
            if (fields.overrun())
                throw ParseError(QStringLiteral("Warsow player line without name"));
            const QByteArrayView rest = fields.rest();
            const qsizetype lastSpace = rest.lastIndexOf(' ');
            QByteArrayView name = lastSpace > 0 ? rest.first(lastSpace) : rest;
            if (!name.isEmpty())
                name = name.sliced(1); // opening quote
            if (name.endsWith('"'))
                name.chop(1);
            player.name = trimmedView(name);
            if (lastSpace >= 0)
                player.team = trimmedView(rest.sliced(lastSpace + 1));
            player.id = int(s->players.size()) + 1;
            s->players.push_back(std::move(player));
        }
    }
    return s;
}

} // namespace vantix
