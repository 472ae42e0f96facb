// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/Doom3Parser.h"

#include "parsing/ByteReader.h"

namespace vantix {

namespace {

constexpr qsizetype kHeader = 15; // FF FF "infoResponse" 00
// Client number that closes the player list; what follows is the OS mask
// (and Quake 4's extra bytes), not a player.
constexpr quint8 kEndOfPlayers = 32;

bool isQuake4(const Tserverdata &s)
{
    return s.gametype == "Q4" || s.gametype == "Q4D";
}

} // namespace

ServerPtr parseD3Info(const Tpacket &packet, const ParseContext &context)
{
    using namespace parse;
    ServerPtr s = newRecord(packet, context, "D3");
    ByteReader reader(packet.data);
    reader.skip(kHeader);
    reader.skip(4); // challenge echo
    const quint8 protocol = reader.u8();
    reader.skip(3);
    if (reader.overrun())
        throw ParseError(QStringLiteral("infoResponse shorter than its header"));
    // Any other protocol value leaves gametype as newRecord set it.
    if (protocol == 62 || protocol == 66)
        s->gametype = "Q4";
    else if (protocol == 64)
        s->gametype = "Q4D";
    // These defaults stand until si_maxplayers or clients arrives in the rules.
    s->maxplayers = 4;
    s->actplayers = 0;

    for (bool last = false; !last && !reader.atEnd();) {
        // last marks the pair as final when three zero bytes follow and at least three bytes
        // remain.
        last = reader.peek(0) == 0 && reader.peek(1) == 0 && reader.peek(2) == 0 && reader.remaining() >= 3;
        const QByteArrayView key = reader.cstring();
        bool terminated = false;
        // untilOrRest is used so that a value without a terminator ends the loop instead of
        // flagging overrun.
        const QByteArrayView value = reader.untilOrRest('\0', &terminated);
        if (!terminated)
            last = true;
        // The section ends with an empty key and value; they are no rule.
        if (key.isEmpty() && value.isEmpty())
            break;
        // All matching below uses the key and value that addRule returns, not the raw bytes.
        const AddedRule rule = addRule(*s, key, value);
        const QByteArrayView k = rule.key();
        const QByteArrayView v = rule.value();
        if (parse::equals(k, "fs_game"))
            s->modtype = v;
        else if (parse::equals(k, "si_version")) {
            s->serverver = v;
            // A si_version beginning "Quake4" sets Q4 even when the protocol byte did not.
            if (v.startsWith("Quake4"))
                s->gametype = "Q4";
        } else if (parse::equals(k, "si_usepass"))
            s->passworded = flag(v);
        else if (parse::equals(k, "si_maxplayers"))
            s->maxplayers = number(v, "si_maxplayers");
        else if (parse::equals(k, "si_map"))
            s->map = v;
        else if (parse::equals(k, "si_name"))
            s->hostname = v;
        else if (parse::equals(k, "gamename")) {
            // For Quake 4, gamename leaves modtype alone; otherwise whichever of fs_game and
            // gamename comes later wins.
            if (!isQuake4(*s))
                s->modtype = v;
        } else if (parse::equals(k, "clients"))
            s->actplayers = number(v, "clients");
    }

    // The clients rule is discarded here; actplayers is recounted, one per player record read
    // below.
    s->actplayers = 0;
    if (reader.remaining() > 6) {
        bool lastPlayer = false;
        // Reading continues only while more than five bytes remain, the next byte is not 32, and a
        // zero byte still lies ahead to end a name.
        while (!lastPlayer && reader.remaining() > 5 && reader.peek() != kEndOfPlayers &&
               QByteArrayView(packet.data).sliced(reader.pos()).contains('\0')) {
            Tplayerdata player = s->newPlayer();
            reader.skip(1); // client number
            // Ping and rate are little-endian 16-bit values.
            player.ping = reader.u16();
            const quint16 rate = reader.u16();
            // Quake 4 records have two more bytes, then name and team as zero-ended strings. Doom
            // 3 records skip past the first run of two zero bytes, and if there is none, this
            // record is the last one; the name is then the trimmed text up to the next zero byte.
            if (isQuake4(*s)) {
                reader.skip(2);
                player.name = reader.cstring();
                player.team = reader.cstring();
            } else {
                bool found = false;
                reader.untilOrRest(QByteArrayView("\0\0", 2), &found);
                lastPlayer = !found;
                player.name = trimmedView(reader.untilOrRest('\0'));
            }
            // A short u16 or a cstring without its terminator sets overrun, and the whole reply
            // fails.
            if (reader.overrun())
                throw ParseError(QStringLiteral("player record cut short"));
            // The rate value is stored in the time field as decimal text.
            player.time = QByteArray::number(rate);
            // Ids are 1-based in arrival order.
            player.id = int(s->players.size()) + 1;
            s->players.push_back(std::move(player));
            ++s->actplayers;
        }
    }
    return s;
}

} // namespace vantix
