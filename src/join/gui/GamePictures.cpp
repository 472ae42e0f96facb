// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/gui/GamePictures.h"

#include "join/GameListHolder.h"
#include "join/Tgamelist.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QPainter>

namespace vantix {
namespace {

// Icon names a game row's executables may have given the icon theme: the
// names as listed (Flatpak application ids are icon names) and without their
// last suffix ("ioquake3.x86_64" -> "ioquake3").
QStringList iconNames(const Tgame &game)
{
    QStringList names;
    // Each ';'-separated entry is trimmed and gives its file name and that name without its last
    // suffix. A plain name such as "quake3" yields the same string twice, and the contains check
    // keeps it once, in order of first appearance.
    for (const QString &part : game.exeFile.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QFileInfo file(part.trimmed());
        for (const QString &name : {file.fileName(), file.completeBaseName()})
            if (!name.isEmpty() && !names.contains(name))
                names << name;
    }
    return names;
}

QPixmap emblem(const QString &label, int index)
{
    QPixmap pm(GamePictures::kSize, GamePictures::kSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Neighbouring indices get clearly different colours.
    const QColor fill = QColor::fromHsv((index * 137) % 360, 150, 170);
    p.setPen(fill.darker(140));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5, 0.5, GamePictures::kSize - 1, GamePictures::kSize - 1), 6, 6);
    QFont font = p.font();
    font.setBold(true);
    // Three-character initials or a long index number get the smaller size so they fit the
    // 32-pixel width.
    font.setPixelSize(label.size() > 2 ? 11 : 14);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(pm.rect(), Qt::AlignCenter, label);
    return pm;
}

} // namespace

GamePictures::GamePictures(const GameListHolder &games, QString installDir)
    : m_games(games), m_installDir(std::move(installDir))
{
}

GamePictures::~GamePictures() = default;

// A letter or digit is taken at a word start, as a capital right after a lower-case letter, or as
// a digit right after a digit; any other character starts a new word. "Unreal Tournament 2004"
// gives U, T, 2, 0, 0, 4, which is cut to "UT2".
QString GamePictures::initials(const QString &name)
{
    QString out;
    bool wordStart = true;
    QChar previous;
    for (const QChar c : name) {
        if (!c.isLetterOrNumber()) {
            wordStart = true;
            previous = c;
            continue;
        }
        const bool innerCapital = c.isUpper() && previous.isLower();
        const bool digitRun = c.isDigit() && previous.isDigit();
        if (wordStart || innerCapital || digitRun)
            out += c.toUpper();
        wordStart = false;
        previous = c;
    }
    return out.left(3);
}

QPixmap GamePictures::large(int index) const
{
    if (index < 0)
        return {};
    const std::shared_ptr<const Tgamelist> list = m_games.current();
    // Lists are compared by pointer. Holding the shared pointer keeps the cached list alive until
    // a different one replaces it.
    if (list != m_cachedFor) {
        m_cache.clear();
        m_cachedFor = list;
    }
    auto it = m_cache.constFind(index);
    // A picture is made once per index and list, so a PNG added later is not seen until the game
    // list changes.
    if (it == m_cache.constEnd())
        it = m_cache.insert(index, load(*list, index));
    return *it;
}

QPixmap GamePictures::forServer(const Tserverdata &server) const
{
    return large(m_games.current()->findLargeIcon(server));
}

QPixmap GamePictures::load(const Tgamelist &list, int index) const
{
    if (!m_installDir.isEmpty()) {
        const QString file = m_installDir + QStringLiteral("/gameicons/large/") + QString::number(index) +
                             QStringLiteral(".png");
        QPixmap pm;
        if (QFile::exists(file) && pm.load(file))
            return pm.scaled(kSize, kSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // Several rows can share one large-icon index. The theme is searched through all of them in
    // list order and the first hit wins, while only the first row names the emblem.
    const Tgame *owner = nullptr;
    for (const Tgame &game : list.games()) {
        if (game.largeIcon != index)
            continue;
        if (!owner)
            owner = &game;
        for (const QString &name : iconNames(game)) {
            const QIcon themed = QIcon::fromTheme(name);
            if (!themed.isNull())
                return themed.pixmap(kSize, kSize);
        }
    }
    // With no row for the index, the number itself is the label: index 12 draws "12" at 14 pixels.
    return emblem(owner ? initials(owner->name) : QString::number(index), index);
}

} // namespace vantix
