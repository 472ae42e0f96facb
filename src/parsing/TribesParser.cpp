// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/TribesParser.h"

#include "parsing/ByteReader.h"

#include <array>
#include <cmath>

namespace vantix {

namespace {

// Teams past 16 are read but dropped. A player team byte of 16 or above, other than kObserver,
// leaves the team empty.
constexpr int kMaxTeams = 16;
constexpr quint8 kObserver = 0xFF;

// "name<space>score<tab>..." — the score is the text after the first space
// up to and including the first tab, as a rounded decimal fraction.
int scoreOf(QByteArrayView text)
{
    const qsizetype space = text.indexOf(' ');
    QByteArrayView part = text.sliced(space + 1); // whole text when no space
    const qsizetype tab = part.indexOf('\t');
    if (tab >= 0)
        part = part.first(tab + 1);
    bool ok = false;
    const double value = parse::trimmedView(part).toDouble(&ok);
    // Text that is not a number, is not finite, or lies beyond ±2e9 scores 0, which keeps the int
    // conversion in range.
    if (!ok || !std::isfinite(value) || std::fabs(value) > 2e9)
        return 0;
    return int(std::nearbyint(value));
}

} // namespace

ServerPtr parseTribes(const Tpacket &packet, const ParseContext &context)
{
    using namespace parse;
    // Fields are read in wire order. Running past the end is checked through overrun, once after
    // the team block and once after each player.
    ServerPtr s = newRecord(packet, context, "TR");
    ByteReader reader(packet.data);
    reader.skip(4);
    reader.pascal();
    s->serverver = trimmed(reader.pascal());
    s->hostname = trimmed(reader.pascal());
    s->servertype = reader.u8() == 1 ? 'd' : 'l';
    s->passworded = reader.u8() == 1 ? 1 : 0;
    s->actplayers = reader.u8();
    s->maxplayers = reader.u8();
    reader.skip(2);
    s->modname = trimmed(reader.pascal());
    s->modtype = trimmed(reader.pascal());
    s->map = trimmed(reader.pascal());
    reader.pascal();

    const int teamCount = reader.u8();
    reader.pascal();
    reader.pascal();
    std::array<QByteArray, kMaxTeams> teams;
    for (int i = 0; i < teamCount; ++i) {
        QByteArray name = trimmed(reader.pascal());
        reader.pascal(); // team score
        if (i < kMaxTeams)
            teams[size_t(i)] = std::move(name);
    }
    if (reader.overrun())
        throw ParseError(QStringLiteral("Tribes reply cut short"));

    // The header's player count drives this loop, so a header that claims more players than the
    // data holds ends in the overrun error.
    for (int i = 0; i < s->actplayers; ++i) {
        Tplayerdata player = s->newPlayer();
        // The ping byte counts in units of 4, so 25 becomes 100.
        player.ping = reader.u8() * 4;
        reader.skip(1);
        const quint8 team = reader.u8();
        if (team == kObserver)
            player.team = "Observer";
        else if (team < kMaxTeams)
            player.team = teams[team];
        player.name = trimmed(reader.pascal());
        player.score = scoreOf(trimmedView(reader.pascal()));
        if (reader.overrun())
            throw ParseError(QStringLiteral("Tribes player record cut short"));
        // Player ids count from 1 in reply order.
        player.id = i + 1;
        s->players.push_back(std::move(player));
    }
    return s;
}

} // namespace vantix
