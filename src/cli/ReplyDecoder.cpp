// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ReplyDecoder.h"

#include "engine/Tparser1.h"
#include "parsing/ParserRegistry.h"

#include <QFile>

namespace vantix {

namespace {

// Files larger than any datagram are not captures.
constexpr qint64 kMaxDatagram = 65536;

// The reply type a game's servers send, for bytes the identifier cannot type
// (a GameSpy 2 reply echoing another tool's request id, say).
QByteArray typeForGame(const QByteArray &code)
{
    // Maps a --game code to a parser type by exact, case-sensitive match. An unknown code gives an
    // empty type, the same as giving no code.
    static const struct
    {
        const char *code;
        const char *type;
    } kTypes[] = {{"Q3", "q3"},       {"QW", "qw"},     {"Q2", "q2"},       {"D3", "d3"},
                  {"Q4", "d3"},       {"Q4D", "d3"},    {"GS", "gamespy2"}, {"UT", "gamespy"},
                  {"UT2", "gamespy"}, {"TR", "tribes"}, {"SV", "savage"},   {"WARSOW", "wsw_info"}};
    for (const auto &t : kTypes)
        if (code == t.code)
            return t.type;
    return {};
}

// Our GameSpy 2 request id; captures made by other tools echo theirs.
const QByteArray kGameSpy2Id("\x04\x05\x06\x07", 4);

} // namespace

// Each file is one datagram. The identifier types it and holds split parts itself. GameSpy 2
// pieces are joined and parsed last, all other replies are parsed at once, and afterwards separate
// rules and players replies are merged into the server record.
ReplyDecoder::Outcome ReplyDecoder::decode(const QStringList &files, const QByteArray &gameCode)
{
    Outcome outcome;
    Tparser1 identifier;
    identifier.setArms(false);
    ServerPtr &record = outcome.record;
    ServerPtr rulesOnly;
    std::vector<Tplayerdata> players;
    bool havePlayers = false;
    QByteArray gameSpy2; // info, then the players and teams of another reply appended
    QString gameSpy2File;
    // Counts every file the identifier took as a multi-part piece. It is used only in the message
    // about incomplete sets.
    int waiting = 0;
    const QDateTime now = QDateTime::currentDateTime();

    const auto handle = [&](const QString &file, Tpacket &packet, const QByteArray &type) {
        const ParserRow *row = ParserRegistry::find(type);
        if (!row) {
            outcome.problems.append(
                file + QStringLiteral(": the bytes match no reply type%1")
                           .arg(gameCode.isEmpty() ? QStringLiteral(" (try --game CODE)") : QString()));
            return;
        }
        const ParseResult result = ParserRegistry::parse(*row, packet, ParseContext{});
        if (result.verdict == ParseVerdict::Failed) {
            outcome.problems.append(
                file +
                QStringLiteral(": %1 reply not understood: %2").arg(QString::fromLatin1(type), result.error));
            return;
        }
        if (!result.record)
            return;
        switch (row->shape) {
        case ReplyShape::Server:
            // A later server reply replaces an earlier one but keeps its players or rules when the
            // new one has none. For example, an info reply with rules followed by a status reply
            // without rules keeps the rules.
            if (record) {
                if (result.record->players.empty())
                    result.record->players = std::move(record->players);
                if (result.record->rules.empty())
                    result.record->rules = std::move(record->rules);
            }
            record = std::make_unique<Tserverdata>(std::move(*result.record));
            break;
        case ReplyShape::RulesOnly:
            rulesOnly = std::make_unique<Tserverdata>(std::move(*result.record));
            break;
        case ReplyShape::PlayersOnly:
            players = std::move(result.record->players);
            havePlayers = true;
            break;
        case ReplyShape::MasterList:
            outcome.problems.append(file + QStringLiteral(": a master-list reply, not a server reply"));
            break;
        }
    };

    for (const QString &file : files) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            outcome.problems.append(file + QStringLiteral(": cannot be read: ") + f.errorString());
            continue;
        }
        if (f.size() > kMaxDatagram) {
            outcome.problems.append(file + QStringLiteral(": larger than any datagram"));
            continue;
        }
        auto packet = std::make_unique<Tpacket>();
        packet->data = f.readAll();
        // Every packet gets a loopback source, port 0, ping 0 and one shared timestamp, because a
        // parser needs a packet origin even for saved bytes.
        packet->ip = "127.0.0.1";
        packet->port = 0;
        packet->ping = 0;
        packet->time = now;
        QByteArray type = identifier.identify(*packet);
        if (type == Tparser1::kMultipacket) {
            ++waiting;
            continue;
        }
        // The game code is used only when the bytes themselves could not be typed.
        if (type.isEmpty() && !gameCode.isEmpty())
            type = typeForGame(gameCode);
        if (type == "gamespy2") {
            // One reply of ours carries info, players and teams; a capture of
            // two separate requests is joined into that shape.
            QByteArray data = packet->data;
            // Bytes 1–4 are overwritten with our request id. The first piece is kept whole and
            // each later one loses its 5-byte header: 40 and 30 bytes join into 65.
            if (data.size() >= 5)
                data.replace(1, 4, kGameSpy2Id);
            gameSpy2 = gameSpy2.isEmpty() ? data : gameSpy2 + data.mid(5);
            // Problems with the joined reply are reported under the last GameSpy 2 file.
            gameSpy2File = file;
            continue;
        }
        handle(file, *packet, type);
    }
    if (!gameSpy2.isEmpty()) {
        Tpacket packet;
        packet.data = gameSpy2;
        packet.ip = "127.0.0.1";
        packet.ping = 0;
        packet.time = now;
        handle(gameSpy2File, packet, "gamespy2");
    }
    if (identifier.pendingSplitSets() > 0 || identifier.pendingGameSpySets() > 0)
        outcome.problems.append(
            QStringLiteral("%1 part(s) of a split or multi-part reply wait for parts that were not given")
                .arg(waiting));

    // When only rules or players replies came, an empty record is built from a bare packet to hold
    // them.
    if (!record && (rulesOnly || havePlayers)) {
        Tpacket packet;
        packet.ip = "127.0.0.1";
        packet.time = now;
        packet.ping = 0;
        record = std::make_unique<Tserverdata>(Tserverdata::fromPacket(packet));
    }
    // Rules from a separate rules reply replace the record's own, and the same holds for players
    // below.
    if (record && rulesOnly) {
        record->rules = rulesOnly->rules;
        record->mergeRulesFrom(*rulesOnly);
    }
    if (record && havePlayers)
        record->players = std::move(players);
    return outcome;
}

} // namespace vantix
