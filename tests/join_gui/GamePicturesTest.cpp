// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/gui/GamePictures.h"
#include "join/GameListHolder.h"
#include "join/GameListLoader.h"

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Same three-field record builder as in the list tests, except that the version is required here.
Tserverdata server(const char *code, const char *mod, const char *version)
{
    Tserverdata s;
    s.gametype = code;
    s.modtype = mod;
    s.serverver = version;
    return s;
}

// An icon theme of our own, so the machine's installed games do not count.
struct ThemeRig
{
    QTemporaryDir dir;
    // Member initializers run before the constructor body, so these hold the process-wide theme
    // settings from before the rig replaced them. The destructor puts them back.
    QStringList oldPaths = QIcon::themeSearchPaths();
    QString oldTheme = QIcon::themeName();
    ThemeRig()
    {
        // The theme has a single fixed 32-pixel directory. add() writes solid-colour 32x32 PNGs
        // into it, named by the icon name asked for.
        QDir(dir.path()).mkpath("testtheme/32x32/apps");
        QFile index(dir.path() + "/testtheme/index.theme");
        EXPECT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=testtheme\nDirectories=32x32/apps\n\n"
                    "[32x32/apps]\nSize=32\nType=Fixed\n");
        index.close();
        QIcon::setThemeSearchPaths({dir.path()});
        QIcon::setThemeName("testtheme");
    }
    ~ThemeRig()
    {
        QIcon::setThemeSearchPaths(oldPaths);
        QIcon::setThemeName(oldTheme);
    }
    void add(const QString &name, QColor colour)
    {
        QImage img(32, 32, QImage::Format_ARGB32);
        img.fill(colour);
        EXPECT_TRUE(img.save(dir.path() + "/testtheme/32x32/apps/" + name + ".png"));
    }
};

} // namespace

TEST(GamePictures, EveryKnownGameGetsAPictureOfItsOwn)
{
    ThemeRig theme;
    GameListHolder games;
    games.replace(GameListLoader::load(QStringLiteral(VANTIX_SOURCE_DATA_DIR) + "/gamelist.txt").list);
    QTemporaryDir install;
    // Both the theme and the install folder are empty at this point, so these pictures come from
    // neither.
    GamePictures pictures(games, install.path());

    const QPixmap q3 = pictures.forServer(server("Q3", "baseq3", "ioq3 1.36"));
    const QPixmap oa = pictures.forServer(server("Q3", "baseoa", "ioq3+oa 0.8.8"));
    const QPixmap cs = pictures.forServer(server("HL", "cstrike", "1.1.2.7"));
    ASSERT_FALSE(q3.isNull());
    EXPECT_EQ(q3.size(), QSize(32, 32));
    // Different games must give different images, compared pixel by pixel through QImage.
    EXPECT_NE(q3.toImage(), oa.toImage());
    EXPECT_NE(oa.toImage(), cs.toImage());
    // Asked again, the same picture comes back without being drawn anew.
    EXPECT_EQ(pictures.forServer(server("Q3", "baseq3", "ioq3 1.36")).cacheKey(), q3.cacheKey());
    // An unknown code and a negative index both give a null pixmap.
    EXPECT_TRUE(pictures.forServer(server("NOPE", "", "")).isNull());
    EXPECT_TRUE(pictures.large(-1).isNull());

    // The installed game's own theme icon, found by its executable's name.
    theme.add("ws.openarena.OpenArena", Qt::red);
    // A new GamePictures is made after the icon file exists. Its centre pixel at (16,16) shows
    // whether the theme file was used.
    GamePictures themed(games, install.path());
    EXPECT_EQ(themed.forServer(server("Q3", "baseoa", "ioq3+oa 0.8.8")).toImage().pixelColor(16, 16),
              QColor(Qt::red));

    // A picture in the installation folder comes first.
    QDir(install.path()).mkpath("gameicons/large");
    QImage blue(64, 64, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    // The file is 64x64 and named by large-icon index 11. large(11) returns it scaled to 32x32.
    ASSERT_TRUE(blue.save(install.path() + "/gameicons/large/11.png"));
    GamePictures installed(games, install.path());
    const QPixmap fromFile = installed.large(11);
    EXPECT_EQ(fromFile.size(), QSize(32, 32));
    EXPECT_EQ(fromFile.toImage().pixelColor(16, 16), QColor(Qt::blue));

    // A new game list is drawn for afresh.
    games.replace(Tgamelist::parse("Other Game\xffQ3\xff\xff"
                                   "0\xff"
                                   "0\xff\n"));
    EXPECT_NE(pictures.large(0).cacheKey(), q3.cacheKey());
}

TEST(GamePictures, Initials)
{
    // Initials are taken per word, camel case splits a word, and digits are kept: "OpenArena"
    // gives "OA" and "Team Fortress 2" gives "TF2". Empty input gives empty output.
    EXPECT_EQ(GamePictures::initials("Urban Terror"), "UT");
    EXPECT_EQ(GamePictures::initials("OpenArena"), "OA");
    EXPECT_EQ(GamePictures::initials("Team Fortress 2"), "TF2");
    EXPECT_EQ(GamePictures::initials("Half-Life 2: Deathmatch"), "HL2");
    EXPECT_EQ(GamePictures::initials("Wolfenstein: Enemy Territory"), "WET");
    EXPECT_EQ(GamePictures::initials(""), "");
}
