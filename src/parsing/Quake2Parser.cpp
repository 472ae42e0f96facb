// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/Quake2Parser.h"

#include "parsing/ByteReader.h"
#include "parsing/Separators.h"
#include "parsing/Quake3Parser.h"

namespace vantix {

namespace {
// 4 bytes of 0xFF, 5 of "print", the newline and the leading backslash: 4 + 5 + 1 + 1 = 11.
constexpr qsizetype kHeader = 11; // FF FF FF FF "print" "\n" "\"
}

ServerPtr parseQ2Status(const Tpacket &packet, const ParseContext &context)
{
    using namespace parse;
    if (packet.data.size() < kHeader)
        throw ParseError(QStringLiteral("print reply shorter than its header"));
    // A reply under 11 bytes has already thrown, so the slice below never starts past the end.
    ServerPtr s = newRecord(packet, context, "Q2");
    // The default mod, replaced only when the reply carries a gamedir rule.
    s->modtype = "baseq2";
    ByteReader reader(QByteArrayView(packet.data).sliced(kHeader));
    // The first line holds the backslash-separated rules; everything after it is player lines.
    const QByteArrayView info = reader.untilOrRest('\n');
    const QByteArrayView playerText = reader.rest();

    const Separators cuts(info, '\\');
    s->rules.reserve(size_t(cuts.pairCount()));
    // Every pair is stored as a rule; the known keys are compared in the form addRule() hands
    // back.
    cuts.forEachPair([&](QByteArrayView rawKey, QByteArrayView rawValue) {
        const AddedRule rule = addRule(*s, rawKey, rawValue);
        const QByteArrayView k = rule.key();
        const QByteArrayView v = rule.value();
        if (parse::equals(k, "hostname"))
            s->hostname = v;
        else if (parse::equals(k, "gamedir"))
            s->modtype = v;
        else if (parse::equals(k, "gamename"))
            s->modname = v;
        else if (parse::equals(k, "mapname"))
            s->map = v;
        else if (parse::equals(k, "version"))
            s->serverver = v;
        else if (parse::equals(k, "maxclients"))
            s->maxplayers = number(v, "maxclients");
        else if (parse::equals(k, "private"))
            s->passworded = flag(v);
        return true;
    });
    // Resets actplayers and counts player lines; e.g. line "12 50 Bob" gives score 12, ping 50,
    // name Bob, and records players only when keepPlayers is set.
    readScorePingNameLines(*s, playerText, context.keepPlayers);
    return s;
}

} // namespace vantix
