// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/Quake3Parser.h"

#include "parsing/ByteReader.h"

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

void readScorePingNameLines(Tserverdata &server, QByteArrayView lines)
{
    server.actplayers = 0;
    if (!lines.contains(' '))
        return;
    server.players.reserve(server.players.size() + size_t(countOf(lines, '\n')) + 1);
    ByteReader reader(lines);
    while (!reader.atEnd()) {
        const QByteArrayView line = reader.untilOrRest('\n');
        if (trimmedView(line).isEmpty())
            continue;
        ByteReader fields(line);
        Tplayerdata player = server.newPlayer();
        bool spaced = false;
        player.score = number(fields.untilOrRest(' ', &spaced), "player score");
        const QByteArrayView rest = fields.rest();
        const qsizetype space = rest.indexOf(' ');
        if (space >= 0) {
            player.ping = number(rest.first(space), "player ping");
            player.name = trimmedView(rest.sliced(space + 1));
        } else {
            // A line with only two fields: its ping is the first character.
            player.ping = number(rest.first(qMin<qsizetype>(1, rest.size())), "player ping");
        }
        player.id = int(server.players.size()) + 1;
        server.players.push_back(std::move(player));
        ++server.actplayers;
    }
}

} // namespace parse

ServerPtr parseQ3Status(const Tpacket &packet, const ParseContext &context)
{
    using namespace parse;
    if (packet.data.size() < kStatusHeader)
        throw ParseError(QStringLiteral("statusResponse shorter than its header"));
    ServerPtr s = newRecord(packet, context, "Q3");
    ByteReader reader(QByteArrayView(packet.data).sliced(kStatusHeader));
    const QByteArrayView info = reader.untilOrRest('\n');
    const QByteArrayView playerText = reader.rest();

    // Call of Duty state belongs to this reply only.
    QByteArray gameMode;
    QByteArray allies;
    QByteArray axis;
    bool teamLists = false;

    s->rules.reserve(size_t(countOf(info, '\\') / 2 + 1));
    forEachPair(info, "\\", [&](QByteArrayView rawKey, QByteArrayView rawValue) {
        const AddedRule rule = addRule(*s, rawKey, rawValue);
        const QByteArrayView k = rule.key();
        const QByteArrayView v = rule.value();
        if (parse::equals(k, "sv_maxclients"))
            s->maxplayers = number(v, "sv_maxclients");
        else if (parse::equals(k, "sv_hostname") ||
                 parse::equals(k, "hostname")) // DarkPlaces says "hostname"
            s->hostname = v;
        else if (parse::equals(k, "sv_privateclients"))
            s->resplayers = number(v, "sv_privateclients");
        else if (parse::equals(k, "g_needpass") || parse::equals(k, "pswrd"))
            s->passworded = flag(v);
        else if (parse::equals(k, "sv_punkbuster"))
            applyPunkbuster(*s, v);
        else if (parse::equals(k, "game"))
            s->modtype = v;
        else if (parse::equals(k, "gamename")) {
            if (isCallOfDuty(v))
                s->serverver = v;
            else
                s->modtype = v;
        } else if (parse::equals(k, "g_gametype"))
            gameMode = v.toByteArray().toUpper();
        else if (parse::equals(k, "mapname"))
            s->map = v;
        else if (parse::equals(k, "version")) {
            s->serverver = v;
            if (v.startsWith("ET "))
                s->gametype = "ET";
        } else if (parse::equals(k, "players_allies")) {
            allies = " " + v.toByteArray() + " ";
            teamLists = true;
        } else if (parse::equals(k, "players_axis")) {
            axis = " " + v.toByteArray() + " ";
            teamLists = true;
        }
        return true;
    });

    if (isCallOfDuty(s->serverver.bytes())) {
        s->modtype = gameMode;
        s->gametype = s->serverver.bytes();
    }
    stripColourDigits(s->hostname);

    readScorePingNameLines(*s, playerText);
    if (teamLists) {
        for (Tplayerdata &p : s->players) {
            const QByteArray id = " " + QByteArray::number(p.id) + " ";
            if (allies.contains(id))
                p.team = "1";
            else if (axis.contains(id))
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

    s->rules.reserve(size_t(countOf(info, '\\') / 2 + 1));
    forEachPair(info, "\\", [&](QByteArrayView rawKey, QByteArrayView rawValue) {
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
