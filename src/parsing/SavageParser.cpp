// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/SavageParser.h"

#include "parsing/ByteReader.h"

namespace vantix {

namespace {

// The first twelve bytes are skipped without being checked.
constexpr qsizetype kHeader = 12;
// Each key ends with 0xFE, and each value ends with 0xFF.
constexpr char kKeyEnd = char(0xFE);
constexpr char kValueEnd = char(0xFF);

char upperFirst(QByteArrayView value)
{
    // The first byte is uppercased on its own, so "beast" gives 'B'; an empty value gives a space.
    return value.isEmpty() ? ' ' : QByteArray(1, value[0]).toUpper()[0];
}

} // namespace

ServerPtr parseSavage(const Tpacket &packet, const ParseContext &context)
{
    using namespace parse;
    if (packet.data.size() < kHeader)
        throw ParseError(QStringLiteral("Savage reply shorter than its header"));
    ServerPtr s = newRecord(packet, context, "SV");
    // This is the default; a "gametype" key overrides it.
    s->modtype = "savage";
    ByteReader reader(QByteArrayView(packet.data).sliced(kHeader));
    QByteArrayView lastValue;
    QByteArrayView tail; // what follows the newline after the last value

    for (bool last = false; !last && !reader.atEnd();) {
        bool keyEnded = false;
        // A key without 0xFE leaves the value empty and unterminated, so that pair is the last one
        // read.
        const QByteArrayView key = reader.untilOrRest(kKeyEnd, &keyEnded);
        bool valueEnded = false;
        QByteArrayView value;
        if (keyEnded)
            value = reader.untilOrRest(kValueEnd, &valueEnded);
        if (!valueEnded) {
            // The last value runs to the newline that opens the player text;
            // step back so that the player text sees it.
            last = true;
            // An unterminated value is cut at its first newline. "3\nTeam 1 (Beast)\nbob" gives
            // the value "3" and the tail "Team 1 (Beast)\nbob".
            const qsizetype newline = value.indexOf('\n');
            if (newline >= 0) {
                tail = value.sliced(newline + 1);
                value = value.first(newline);
            }
        }
        // Only the final pair's value is used for the player text below.
        lastValue = value;
        const AddedRule rule = addRule(*s, key, value);
        const QByteArrayView k = rule.key();
        const QByteArrayView v = rule.value();
        if (parse::equals(k, "name"))
            s->hostname = v;
        else if (parse::equals(k, "gametype"))
            s->modtype = v;
        else if (parse::equals(k, "race1"))
            s->servertype = upperFirst(v);
        else if (parse::equals(k, "race2"))
            s->ostype = upperFirst(v);
        else if (parse::equals(k, "world"))
            s->map = v;
        else if (parse::equals(k, "cnum"))
            s->actplayers = number(v, "cnum");
        else if (parse::equals(k, "cmax"))
            s->maxplayers = number(v, "cmax");
        else if (parse::equals(k, "players")) {
            // "players" ends the rules. When its value was closed by 0xFF, everything left in the
            // reader becomes the tail.
            last = true;
            if (valueEnded)
                tail = reader.rest();
        } else if (parse::equals(k, "demo") && parse::equals(v, "1"))
            s->serverver = "DEMO";
    }

    // Players are read only when cnum was positive, and actplayers stays the cnum count.
    if (s->actplayers > 0) {
        // The player text is the last value, a newline, and the rest.
        const QByteArray playerText = lastValue.toByteArray() + '\n' + tail.toByteArray();
        ByteReader lines(playerText);
        QByteArray teamName;
        // Leftovers of two bytes or fewer end the loop.
        while (lines.remaining() > 2) {
            const QByteArrayView line = lines.untilOrRest('\n');
            // A team header names the team of the player lines after it. "Team 1 (Beast)" gives
            // "Beast", and without ')' the name runs to the end of the line.
            if (line.contains("Team 1 (") || line.contains("Team 2 (")) {
                const qsizetype open = line.indexOf('(');
                const qsizetype close = line.indexOf(')', open);
                teamName = (close > open ? line.sliced(open + 1, close - open - 1) : line.sliced(open + 1))
                               .toByteArray();
                continue;
            }
            Tplayerdata player = s->newPlayer();
            player.name = line.toByteArray();
            // Two spaces are appended to every team name, which is empty before the first header.
            player.team = teamName + "  ";
            player.id = int(s->players.size()) + 1;
            s->players.push_back(std::move(player));
        }
    }
    return s;
}

} // namespace vantix
