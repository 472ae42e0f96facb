// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/GameSpyParser.h"

#include "parsing/GameSpyKeys.h"

#include <QHash>

namespace vantix {

namespace {

// The identifier closes a reassembled reply with this byte; it is not data.
constexpr char kCompleteMark = char(0xFF);

// The first player counts as this pseudo player only when ping is 0, the name starts with '-', and
// team is "-1".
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
    // The trailing mark is removed so that it does not end up in the last value.
    if (data.endsWith(kCompleteMark))
        data.chop(1);
    ServerPtr s = newRecord(packet, context, "UT");
    // Keys for one player number may arrive in any order; the hash sends each of them to one
    // record.
    QHash<int, size_t> playerIndex; // player number -> position in the list

    forEachPair(data.sliced(1), "\\", [&](QByteArrayView rawKey, QByteArrayView rawValue) {
        const AddedRule rule = addRule(*s, rawKey, rawValue);
        const QByteArrayView k = rule.key();
        const QByteArrayView v = rule.value();
        // Every pair is also offered to the server keys, player keys included; only keys that
        // split as player keys go on.
        gamespy::applyServerKey(*s, k, v);
        QByteArrayView prefix;
        QByteArrayView numberText;
        if (!gamespy::splitPlayerKey(k, &prefix, &numberText))
            return true;
        const int id = number(numberText, "player number");
        // Battlefield 1942 keeps sending keys of players that have left.
        if (s->gametype == "BFIELD1942" && id >= s->actplayers)
            return false;
        auto found = playerIndex.constFind(id);
        if (found == playerIndex.constEnd()) {
            // The position is stored before push_back, so it is the index of the record added
            // next.
            found = playerIndex.insert(id, s->players.size());
            s->players.push_back(s->newPlayer());
            s->players.back().id = id;
        }
        gamespy::applyPlayerField(s->players[*found], prefix, v);
        return true;
    });

    // Filtering runs only when the context asks for it and the first record matches the
    // pseudo-player pattern.
    if (context.filterDescent3Server && !s->players.empty() && isDescent3PseudoPlayer(s->players.front())) {
        s->players.erase(s->players.begin());
        // Counts the reply did not give stay unknown.
        if (s->actplayers > 0)
            --s->actplayers;
        // Each count drops by one only when it is positive, so a count the reply never set is not
        // made negative.
        if (s->maxplayers > 0)
            --s->maxplayers;
    }
    return s;
}

} // namespace vantix
