// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

#include <QHash>
#include <QPixmap>
#include <QString>
#include <memory>

namespace vantix {

class GameListHolder;
class Tgamelist;

// The 32-pixel pictures of the games, by the large-icon index the game list
// gives a server. The program ships no game artwork, so a picture comes from,
// in this order: "<installdir>/gameicons/large/<index>.png" (put there by the
// user or a package); the icon the installed game gave the desktop's icon
// theme, under the name of one of its executables; otherwise an emblem drawn
// here - the game's initials on a colour of its own.
class GamePictures
{
public:
    static constexpr int kSize = 32;

    GamePictures(const GameListHolder &games, QString installDir);
    ~GamePictures();

    // The picture of a large-icon index; null for an index below 0.
    QPixmap large(int index) const;
    // The picture of the game a server record belongs to; null when the game
    // list knows no game for it.
    QPixmap forServer(const Tserverdata &server) const;

    // Up to three letters or digits naming a game: the initial of each word
    // and the capitals inside one ("Urban Terror" UT, "OpenArena" OA,
    // "Team Fortress 2" TF2).
    static QString initials(const QString &name);

private:
    QPixmap load(const Tgamelist &list, int index) const;

    const GameListHolder &m_games;
    QString m_installDir;
    // Pictures of the list they were made for; a new list starts afresh.
    mutable std::shared_ptr<const Tgamelist> m_cachedFor;
    mutable QHash<int, QPixmap> m_cache;
};

} // namespace vantix
