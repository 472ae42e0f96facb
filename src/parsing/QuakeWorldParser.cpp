// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/QuakeWorldParser.h"

#include "parsing/ByteReader.h"
#include "parsing/Separators.h"

namespace vantix {

namespace {

// Skipping all six header bytes, the backslash included, makes the info string begin at its first
// key instead of an empty one.
constexpr qsizetype kHeader = 6; // FF FF FF FF 'n' '\'

// Text inside the next pair of double quotes; empty when there is none.
QByteArrayView quoted(ByteReader &line)
{
    // The first read steps past the opening quote and reports whether there was one; the second
    // runs to the closing quote or to the end of the line. For `"bob" "base"` the first call gives
    // "bob", and the next call skips the space and gives "base".
    bool open = false;
    line.untilOrRest('"', &open);
    if (!open)
        return {};
    return line.untilOrRest('"');
}

} // namespace

ServerPtr parseQwStatus(const Tpacket &packet, const ParseContext &context)
{
    using namespace parse;
    if (packet.data.size() < kHeader)
        throw ParseError(QStringLiteral("QuakeWorld status shorter than its header"));
    ServerPtr s = newRecord(packet, context, "QW");
    ByteReader reader(QByteArrayView(packet.data).sliced(kHeader));
    // The info string is the first line; afterwards the reader stands at the first player line.
    const QByteArrayView info = reader.untilOrRest('\n');

    const Separators cuts(info, '\\');
    s->rules.reserve(size_t(cuts.pairCount()));
    cuts.forEachPair([&](QByteArrayView rawKey, QByteArrayView rawValue) {
        const AddedRule rule = addRule(*s, rawKey, rawValue);
        const QByteArrayView k = rule.key();
        const QByteArrayView v = rule.value();
        // "game" and "*gamedir" both set modtype, so whichever comes later in the string wins.
        if (parse::equals(k, "maxclients"))
            s->maxplayers = number(v, "maxclients");
        else if (parse::equals(k, "hostname"))
            s->hostname = v;
        else if (parse::equals(k, "pswrd"))
            s->passworded = flag(v);
        else if (parse::equals(k, "game") || parse::equals(k, "*gamedir"))
            s->modtype = v;
        else if (parse::equals(k, "map"))
            s->map = v;
        else if (parse::equals(k, "*version"))
            s->serverver = v;
        return true;
    });

    // `userid frags time ping "name" "skin" top bottom`; the reply ends "\n\0".
    s->actplayers = 0;
    // The closing "\n\0" and other leftovers under six bytes end the loop instead of becoming a
    // player.
    while (reader.remaining() >= 6) {
        ByteReader line(reader.untilOrRest('\n'));
        Tplayerdata player = s->newPlayer();
        // Skips userid; the skip of time follows the frags field.
        line.until(' ');
        player.score = number(line.until(' '), "player frags");
        line.until(' ');
        player.ping = number(line.until(' '), "player ping");
        // The check comes after ping, so a line that runs out before its ping rejects the whole
        // reply.
        if (line.overrun())
            throw ParseError(QStringLiteral("QuakeWorld player line cut short"));
        player.name = quoted(line);
        player.team = quoted(line);
        player.id = int(s->players.size()) + 1;
        s->players.push_back(std::move(player));
        ++s->actplayers;
    }
    return s;
}

} // namespace vantix
