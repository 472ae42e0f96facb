// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/HalfLifeParser.h"

#include "parsing/ByteReader.h"
#include "parsing/Separators.h"

#include <cmath>

namespace vantix {

namespace {

constexpr qsizetype kInfoStringHeader = 24; // FF FF FF FF "infostringresponse" 00 "\"
constexpr qsizetype kRulesHeader = 7;       // FF FF FF FF 'E' and the rule count
constexpr qsizetype kPlayersHeader = 5;     // FF FF FF FF 'D'

// VAC is set with an empty version text.
void applyVac(Tserverdata &s)
{
    s.anticheat = "VAC";
    s.anticheatver = "";
}

} // namespace

namespace parse {

// Seconds are rounded to the nearest whole second; 3725.4 gives 3725 and "1:02:05". Hours are not
// padded or capped at 24, so 40000 gives "11:06:40".
QByteArray connectionTime(float seconds)
{
    qint64 s = 0;
    // Bytes off the wire may be NaN, infinite or negative: those show 0:00:00.
    if (std::isfinite(seconds) && seconds > 0 && seconds < 2e9f)
        s = qint64(std::nearbyint(double(seconds)));
    const auto two = [](qint64 v) {
        // Pads minutes and seconds to two digits, so 5 becomes "05".
        return (v < 10 ? QByteArray("0") : QByteArray()) + QByteArray::number(v);
    };
    return QByteArray::number(s / 3600) + ':' + two((s % 3600) / 60) + ':' + two(s % 60);
}

} // namespace parse

ServerPtr parseHlDetails(const Tpacket &packet, const ParseContext &context)
{
    using namespace parse;
    ServerPtr s = newRecord(packet, context, "HL");
    ByteReader reader(packet.data);
    reader.cstring(); // header and the server's own address text
    s->hostname = reader.cstring();
    s->map = reader.cstring();
    // The mod directory is lowercased.
    s->modtype = reader.cstring().toByteArray().toLower();
    s->modname = reader.cstring();
    s->actplayers = reader.u8();
    s->maxplayers = reader.u8();
    s->serverver = QByteArray::number(reader.u8());
    s->servertype = char(reader.u8());
    s->ostype = char(reader.u8());
    // Only exactly 1 counts as passworded.
    s->passworded = reader.u8() == 1 ? 1 : 0;
    // Secure flag and bot count close the reply, after the optional mod block.
    if (reader.overrun() || reader.remaining() < 2)
        throw ParseError(QStringLiteral("details reply shorter than its fixed fields"));
    // The last two bytes are taken from the end of the packet, not from where the reader stopped.
    // A packet ending 01 03 gives VAC and 3 bots.
    const qsizetype size = packet.data.size();
    if (packet.data[size - 2] == 1)
        applyVac(*s);
    s->botplayers = quint8(packet.data[size - 1]);
    return s;
}

ServerPtr parseHlInfoString(const Tpacket &packet, const ParseContext &context)
{
    using namespace parse;
    // This check keeps the slice below within the packet.
    if (packet.data.size() < kInfoStringHeader)
        throw ParseError(QStringLiteral("infostringresponse shorter than its header"));
    ServerPtr s = newRecord(packet, context, "HL");
    ByteReader reader(QByteArrayView(packet.data).sliced(kInfoStringHeader));
    // The info text runs to the first zero byte, or to the end of the packet when there is none.
    const QByteArrayView info = reader.untilOrRest('\0');

    // The rules are reserved for the number of backslash-separated pairs before any are added.
    const Separators cuts(info, '\\');
    s->rules.reserve(size_t(cuts.pairCount()));
    cuts.forEachPair([&](QByteArrayView rawKey, QByteArrayView rawValue) {
        const AddedRule rule = addRule(*s, rawKey, rawValue);
        const QByteArrayView k = rule.key();
        const QByteArrayView v = rule.value();
        if (parse::equals(k, "protocol"))
            s->serverver = v;
        else if (parse::equals(k, "players"))
            s->actplayers = number(v, "players");
        else if (parse::equals(k, "hostname"))
            s->hostname = v;
        else if (parse::equals(k, "type"))
            s->servertype = v.isEmpty() ? ' ' : v[0];
        else if (parse::equals(k, "max"))
            s->maxplayers = number(v, "max");
        else if (parse::equals(k, "description"))
            s->modname = v;
        else if (parse::equals(k, "gamedir"))
            s->modtype = v;
        else if (parse::equals(k, "map"))
            s->map = v;
        else if (parse::equals(k, "password"))
            s->passworded = flag(v);
        else if (parse::equals(k, "secure") && parse::equals(v, "1")) {
            // The suffix is lost if a protocol key comes later, because protocol replaces
            // serverver outright.
            s->serverver = s->serverver.bytes() + " (secure)";
            s->anticheat = "VAC";
        }
        return true;
    });
    return s;
}

ServerPtr parseHlRules(const Tpacket &packet, const ParseContext &context)
{
    using namespace parse;
    if (packet.data.size() < kRulesHeader)
        throw ParseError(QStringLiteral("rules reply shorter than its header"));
    ServerPtr s = newRecord(packet, context, "HL", false);
    ByteReader reader(QByteArrayView(packet.data).sliced(kRulesHeader));
    // Sized by the bytes received, not by the count the server claims.
    s->rules.reserve(size_t(countOf(QByteArrayView(packet.data).sliced(kRulesHeader), '\0') / 2 + 1));
    while (!reader.atEnd()) {
        bool keyEnded = false;
        const QByteArrayView key = reader.untilOrRest('\0', &keyEnded);
        bool valueEnded = false;
        QByteArrayView value = reader.untilOrRest('\0', &valueEnded);
        if (!valueEnded)
            value = {};
        const AddedRule rule = addRule(*s, key, value);
        const QByteArrayView k = rule.key();
        const QByteArrayView v = rule.value();
        if (parse::equals(k, "sv_password"))
            s->passworded = flag(v);
        else if (parse::equals(k, "reserve_slots"))
            s->resplayers = number(v, "reserve_slots");
        else if (parse::equals(k, "amx_real_res_slots"))
            s->resplayers = numberBeforeDot(v, "amx_real_res_slots");
        else if (parse::equals(k, "cdversion"))
            s->anticheatver = s->anticheatver == "-1" ? v.toByteArray() : " " + v.toByteArray();
        else if (parse::equals(k, "cdrequired"))
            s->anticheat = parse::equals(v, "1") ? "Cheating Death Required" : "Cheating Death Optional";
        else if (parse::equals(k, "cdrequiredversion")) {
            // "auto" leaves the version text unchanged.
            if (!parse::equals(v, "auto"))
                s->anticheatver = " " + v.toByteArray();
        } else if (parse::equals(k, "sv_visiblemaxplayers") || parse::equals(k, "public_slots_free") ||
                   parse::equals(k, "cm_publicslotsleft")) {
            // The key name serves as the label for the number; publicslotskey records which key
            // gave the value, and a later key of the three wins.
            s->publicslots = numberBeforeDot(v, k.toByteArray().constData());
            s->publicslotskey = k;
        }
        if (!valueEnded)
            break;
    }
    return s;
}

ServerPtr parseHlPlayers(const Tpacket &packet, const ParseContext &context)
{
    using namespace parse;
    ServerPtr s = newRecord(packet, context, "HL", false);
    ByteReader reader(packet.data);
    reader.skip(kPlayersHeader);
    // After the five header bytes, one byte gives the player count, which bounds the loop.
    const int count = reader.u8();
    if (reader.overrun())
        throw ParseError(QStringLiteral("players reply shorter than its header"));
    while (int(s->players.size()) < count) {
        reader.skip(1); // index: recent servers send 0 for everyone
        const QByteArrayView name = reader.untilOrRest('\0');
        // A name that runs to the end leaves no room for score and time, so it is dropped without
        // adding a player.
        if (reader.atEnd())
            break;
        Tplayerdata player = s->newPlayer();
        player.name = name;
        // A little-endian 32-bit score is followed by a 32-bit float of connected seconds.
        player.score = reader.i32();
        const float seconds = reader.f32();
        if (reader.overrun())
            throw ParseError(QStringLiteral("player record cut short"));
        // Exactly -1 seconds shows as "0:00:00"; every other value goes through connectionTime.
        player.time = seconds == -1.0f ? QByteArray("0:00:00") : connectionTime(seconds);
        // Ids are 1-based in arrival order.
        player.id = int(s->players.size()) + 1;
        s->players.push_back(std::move(player));
        // Reading stops when fewer than five bytes remain, even if the count has not been reached.
        if (reader.remaining() < 5)
            break;
    }
    // A reply that yields no players gives null rather than an empty record.
    if (s->players.empty())
        return nullptr;
    return s;
}

} // namespace vantix
