// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/WarsowInfoParser.h"

#include "parsing/ByteReader.h"

namespace vantix {

namespace {
constexpr qsizetype kHeader = 9; // FF FF FF FF "info" and one byte
}

ServerPtr parseWarsowInfo(const Tpacket &packet, const ParseContext &context)
{
    using namespace parse;
    // Short replies are refused before sliced(kHeader), which needs at least kHeader bytes.
    if (packet.data.size() < kHeader)
        throw ParseError(QStringLiteral("info reply shorter than its header"));
    ServerPtr s = newRecord(packet, context, "WSW");
    s->modtype = "warsow";
    ByteReader reader(QByteArrayView(packet.data).sliced(kHeader));
    // Skips to the first double backslash. Without one the reader overruns and the reply is
    // refused.
    reader.until("\\\\");
    if (reader.overrun())
        throw ParseError(QStringLiteral("info reply without key section"));
    // The pairs end at the first newline, or at the end of the data if there is none.
    const QByteArrayView info = reader.untilOrRest('\n');

    forEachPair(info, "\\\\", [&](QByteArrayView rawKey, QByteArrayView rawValue) {
        // Every pair is kept as a rule through addRule, whether or not its key is known.
        const AddedRule rule = addRule(*s, rawKey, rawValue);
        const QByteArrayView k = rule.key();
        const QByteArrayView v = rule.value();
        if (parse::equals(k, "n"))
            s->hostname = v;
        else if (parse::equals(k, "g"))
            s->modtype = v;
        else if (parse::equals(k, "m"))
            s->map = v;
        else if (parse::equals(k, "u")) {
            // "u" holds players and slots as a/b, so "5/16" gives 5 players and 16 slots. A value
            // without the slash refuses the whole reply.
            const qsizetype slash = v.indexOf('/');
            if (slash < 0)
                throw ParseError(QStringLiteral("players value without '/'"));
            s->actplayers = number(QByteArrayView(v).first(slash), "players");
            s->maxplayers = number(QByteArrayView(v).sliced(slash + 1), "slots");
        }
        return true;
    });
    return s;
}

} // namespace vantix
