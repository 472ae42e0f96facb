// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/GameSpy2Parser.h"

#include "parsing/ByteReader.h"
#include "parsing/GameSpyKeys.h"

#include <array>

namespace vantix {

namespace {

// At most eleven column names are kept; further names are still read past but dropped, and rows
// are split by the kept count.
constexpr int kMaxColumns = 11;
constexpr std::array<const char *, 9> kColumns = {
    "player_", "playername_", "frags_", "score_", "team_", "ping_", "goal_", "enemy_", "honor_",
};

bool isPlayerColumn(const QByteArray &name)
{
    for (const char *column : kColumns)
        if (name == column)
            return true;
    return false;
}

} // namespace

ServerPtr parseGameSpy2(const Tpacket &packet, const ParseContext &context)
{
    using namespace parse;
    // A bare "\final\" trailer gives null rather than a record.
    if (packet.data.startsWith("\\final\\"))
        return nullptr;
    ServerPtr s = newRecord(packet, context, "GS");
    ByteReader reader(packet.data);
    reader.skip(1);

    // Server section; trimming the first key also drops the request id bytes.
    while (!reader.atEnd()) {
        const QByteArrayView key = reader.cstring();
        // An empty key, after trimming, ends the server section.
        if (trimmedView(key).isEmpty())
            break;
        const AddedRule rule = addRule(*s, key, reader.cstring());
        gamespy::applyServerKey(*s, rule.key(), rule.value());
    }
    // A key or value without its zero byte sets overrun here.
    if (reader.overrun())
        throw ParseError(QStringLiteral("server section cut short"));

    if (!reader.atEnd()) {
        // One byte is skipped, and the next byte is the player count.
        reader.skip(1);
        const int count = reader.u8();
        std::array<QByteArray, kMaxColumns> columns;
        int columnCount = 0;
        for (;;) {
            // Names are trimmed and lowercased; an empty name or an overrun ends the list.
            const QByteArray name = trimmed(reader.cstring()).toLower();
            if (name.isEmpty() || reader.overrun())
                break;
            if (columnCount < kMaxColumns)
                columns[columnCount++] = name;
        }
        // One more zero byte after the names is consumed when present.
        if (reader.peek() == 0 && !reader.atEnd())
            reader.skip(1);
        if (reader.overrun())
            throw ParseError(QStringLiteral("player columns cut short"));

        // Rows run player by player. The count bounds them: the team block that
        // follows in some replies is no player.
        if (count != 0 && columnCount > 0) {
            // Values fill row by row: with 3 players and 4 columns there are 12 values, and i = 5
            // is player 1, column 1.
            const qsizetype values = qsizetype(count) * columnCount;
            for (qsizetype i = 0; i < values && !reader.atEnd(); ++i) {
                const LowerText lowered(reader.cstring());
                const QByteArrayView value = lowered.view();
                // An empty value ends the rows early.
                if (value.isEmpty())
                    break;
                const int index = int(i / columnCount);
                // Players are appended in index order, so players.back() is always the record for
                // index; ids here start at 0.
                if (index >= int(s->players.size())) {
                    s->players.push_back(s->newPlayer());
                    s->players.back().id = index;
                }
                const QByteArray &column = columns[size_t(i % columnCount)];
                // Values under unknown columns are read but not applied.
                if (isPlayerColumn(column))
                    gamespy::applyPlayerField(s->players.back(), column, value);
            }
        }
    }
    return s;
}

} // namespace vantix
