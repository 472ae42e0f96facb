// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/UpdateReply.h"

namespace vantix {

namespace {

std::optional<qint64> number(const QByteArray &text)
{
    // Blanks around the value are dropped; an empty value or text that is not a whole number
    // fails, so parse leaves the tag missing.
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

qint64 localNumber(const QString &text)
{
    // -1 when not a number, which compares below any offered value of zero or more.
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : -1;
}

} // namespace

UpdateReply UpdateReply::parse(const QList<QByteArray> &lines)
{
    UpdateReply r;
    static const QByteArray kMenu = "MASTERLIST-ID_TAG=";
    static const QByteArray kGames = "GAMEDEF-ID_TAG=";
    static const QByteArray kProgram = "VANTIXBASE-VERSION=";
    // A repeated tag keeps the value of its last line; other lines are ignored.
    for (const QByteArray &line : lines) {
        if (line.startsWith(kMenu))
            r.menuVersion = number(line.mid(kMenu.size()));
        else if (line.startsWith(kGames))
            r.gameDefinitionId = number(line.mid(kGames.size()));
        else if (line.startsWith(kProgram))
            r.programVersion = number(line.mid(kProgram.size()));
    }
    return r;
}

UpdateReply::Offer UpdateReply::compare(const QString &localGameDefinitionId, const QString &localMenuVersion,
                                        const QString &localProgramVersion) const
{
    Offer o;
    // All false unless every tag is present, which also guards the dereferences below.
    if (!complete())
        return o;
    // Strict: local 5 against offered 6 offers the games; 6 against 6 does not.
    o.games = localNumber(localGameDefinitionId) < *gameDefinitionId;
    o.menu = localNumber(localMenuVersion) < *menuVersion;
    o.program = localNumber(localProgramVersion) < *programVersion;
    if (o.program)
        o.games = o.menu = false;
    return o;
}

} // namespace vantix
