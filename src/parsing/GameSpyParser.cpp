// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/GameSpyParser.h"

#include "parsing/GameSpyKeys.h"

namespace vantix {

namespace {

// The identifier closes a reassembled reply with this byte; it is not data.
constexpr char kCompleteMark = char(0xFF);

bool isDescent3PseudoPlayer(const Tplayerdata &p)
{
    return p.ping == 0 && p.name.bytes().startsWith('-') && p.team == "-1";
}

} // namespace

ServerPtr parseGameSpy(const Tpacket &packet, const ParseContext &context)
{
    using namespace parse;
    QByteArrayView data(packet.data);
    if (data.startsWith("\\final\\"))
        return nullptr;
    if (!data.startsWith('\\'))
        throw ParseError(QStringLiteral("GameSpy reply does not begin with a backslash"));
    if (data.endsWith(kCompleteMark))
        data.chop(1);
    ServerPtr s = newRecord(packet, context, "UT");

    forEachPair(data.sliced(1), "\\", [&](QByteArrayView rawKey, QByteArrayView rawValue) {
        QByteArray v;
        const QByteArray k = addRule(*s, rawKey, rawValue, &v);
        gamespy::applyServerKey(*s, k, v);
        QByteArray prefix;
        QByteArrayView numberText;
        if (!gamespy::splitPlayerKey(k, &prefix, &numberText))
            return true;
        const int id = number(numberText, "player number");
        // Battlefield 1942 keeps sending keys of players that have left.
        if (s->gametype == "BFIELD1942" && id >= s->actplayers)
            return false;
        Tplayerdata *player = nullptr;
        for (Tplayerdata &p : s->players)
            if (p.id == id) {
                player = &p;
                break;
            }
        if (!player) {
            s->players.push_back(s->newPlayer());
            player = &s->players.back();
            player->id = id;
        }
        gamespy::applyPlayerField(*player, prefix, v);
        return true;
    });

    if (context.filterDescent3Server && !s->players.empty() && isDescent3PseudoPlayer(s->players.front())) {
        s->players.erase(s->players.begin());
        // Counts the reply did not give stay unknown.
        if (s->actplayers > 0)
            --s->actplayers;
        if (s->maxplayers > 0)
            --s->maxplayers;
    }
    return s;
}

} // namespace vantix
