// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/GameCatalog.h"
#include "engine/Tserverdata.h"
#include "join/Tgame.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

namespace vantix {

// The game definitions in file order, with the header values of the file they
// came from. Immutable once built: a new load makes a new list, so a reader on
// another thread never sees a half-replaced one (see GameListHolder).
class Tgamelist : public GameCatalog
{
public:
    // A record line that did not convert; its game stays in the list.
    struct LineError
    {
        int line = 0; // 1-based line number in the file
        QString text; // the offending line as read
        // "Game Definition file has an error at line N - <line>"
        QString message() const;
    };

    // Reads the list format from Windows-1252 bytes. Never fails: comment and
    // header lines are taken out, every other line becomes a game, and lines
    // that do not convert are kept and listed in errors().
    static Tgamelist parse(QByteArrayView bytes);

    const QList<Tgame> &games() const { return m_games; }
    int count() const { return int(m_games.size()); }
    bool isEmpty() const { return m_games.isEmpty(); }
    const Tgame &at(int index) const { return m_games.at(index); }
    const QList<LineError> &errors() const { return m_errors; }

    // Header values ("VX_GAMEDEFVER", "VX_GAMEDEFDATE", "VX_GAMEDEFID"), empty when absent.
    const QString &definitionVersion() const { return m_version; }
    const QString &definitionDate() const { return m_date; }
    const QString &definitionId() const { return m_id; }

    // The first game with this display name, or null ("Steam" for Steam launches).
    const Tgame *findByName(const QString &name) const;

    // Small (16-pixel) icon of a server by game code and mod; -1 when unknown.
    int findSmallIcon(const QString &gameCode, const QString &mod) const;
    // Large (32-pixel) icon of a server record; -1 when unknown.
    int findLargeIcon(const Tserverdata &server) const;
    // Small icon of the Quake-3-engine game a key (version text or mod) belongs to; -1 when none.
    int q3FamilySmallIcon(const QString &key) const;
    // Comma-separated codes of the games listing this port, each followed by a
    // comma ("HL,SQ,"), "UT2" dropped when "UT" is listed too; empty when none.
    QString gameCodesForPort(int port) const;

    // GameCatalog, for query composition.
    QList<QByteArray> codesForPort(int port) const override;
    QList<QByteArray> codesForMatchKey(const QByteArray &upperKey) const override;
    QList<PortProbe> defaultPortProbes() const override;

private:
    QList<Tgame> m_games;
    QList<LineError> m_errors;
    QString m_version;
    QString m_date;
    QString m_id;
};

} // namespace vantix
