// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/GameListLoader.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Built from a compile definition, so the tests read the data files in the source tree rather than
// any installed copy.
const QString kDataDir = QStringLiteral(VANTIX_SOURCE_DATA_DIR);

// The codes query composition sends datagrams for by itself.
const QSet<QString> kQueryableCodes = {"HL", "SQ", "TR",     "UT", "UT2", "Q3",  "GS",
                                       "Q2", "QW", "WARSOW", "D3", "Q4",  "Q4D", "SV"};

// Uses EXPECT_EQ because gtest's ASSERT macros only work in functions returning void. A failed
// load is recorded as a failure, and the list is still returned so the caller's checks run.
Tgamelist shipped()
{
    const auto result = GameListLoader::load(kDataDir + "/gamelist_fallback.txt");
    EXPECT_EQ(result.status, GameListLoader::Status::Loaded);
    return result.list;
}

// Builds a server record with only the three fields the icon lookups read here: game code, mod and
// version string. The version defaults to empty.
Tserverdata server(const char *code, const char *mod, const char *version = "")
{
    Tserverdata s;
    s.gametype = code;
    s.modtype = mod;
    s.serverver = version;
    return s;
}

} // namespace

// Beyond loading cleanly with more than 30 games and a definition id, the fallback file must be
// byte-for-byte identical to gamelist.txt. Editing one file without the other fails here.
TEST(ShippedGameList, LoadsWithoutErrorsAndMatchesTheDefaultCopy)
{
    const Tgamelist list = shipped();
    EXPECT_GT(list.count(), 30);
    EXPECT_TRUE(list.errors().isEmpty());
    EXPECT_FALSE(list.definitionId().isEmpty());
    QFile a(kDataDir + "/gamelist_fallback.txt");
    QFile b(kDataDir + "/gamelist.txt");
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

TEST(ShippedGameList, EveryCodeIsQueryableAndItsPortsMapBack)
{
    const Tgamelist list = shipped();
    for (const Tgame &game : list.games()) {
        EXPECT_TRUE(kQueryableCodes.contains(game.gameCode)) << game.name.toStdString();
        // Ports are stored wrapped in commas, such as ",27960,". The split below drops the empty
        // pieces at both ends.
        EXPECT_TRUE(game.defaultPorts.startsWith(',') && game.defaultPorts.endsWith(','))
            << game.name.toStdString();
        for (const QString &p : game.defaultPorts.split(',', Qt::SkipEmptyParts)) {
            // gameCodesForPort ends every code with a comma, so one more comma in front lets a
            // whole code be matched. For example, ",HL,SQ," contains ",SQ,", while ",UT2," does
            // not contain ",UT,".
            const QString codes = list.gameCodesForPort(p.toInt());
            // Unreal Tournament 2004 shares its game port with the older
            // Unreal Tournament, whose query wins there.
            if (game.gameCode == "UT2" && ("," + codes).contains(",UT,"))
                continue;
            EXPECT_TRUE(("," + codes).contains("," + game.gameCode + ","))
                << game.name.toStdString() << " port " << p.toStdString();
        }
    }
}

TEST(ShippedGameList, ServerCodesThatAreNoProtocolResolveToOne)
{
    // Game codes the reply parsers put into records that are not query
    // protocols themselves: a refresh must still know what to send.
    const Tgamelist list = shipped();
    const QList<std::pair<QByteArray, QByteArray>> expected = {
        {"SOURCE", "SQ"},         {"ET", "Q3"},
        {"WSW", "WARSOW"},        {"CALL OF DUTY", "Q3"},
        {"CALL OF DUTY 2", "Q3"}, {"COD:UNITED OFFENSIVE", "Q3"},
        {"HALO", "GS"},           {"BFIELD1942", "UT"},
        {"UT2004", "UT2"},
    };
    // Each key must resolve to exactly that one code, not to a list holding it among others.
    for (const auto &[key, code] : expected)
        EXPECT_EQ(list.codesForMatchKey(key), QList<QByteArray>{code}) << key.constData();
}

TEST(ShippedGameList, PortsOfCommonServers)
{
    const Tgamelist list = shipped();
    // The result keeps the comma after every code. A shared port lists every game on it, as 27015
    // does.
    EXPECT_EQ(list.gameCodesForPort(27960), "Q3,");
    EXPECT_EQ(list.gameCodesForPort(27015), "HL,SQ,");
    EXPECT_EQ(list.gameCodesForPort(27500), "QW,");
    EXPECT_EQ(list.gameCodesForPort(27910), "Q2,");
    EXPECT_EQ(list.gameCodesForPort(44400), "WARSOW,");
    EXPECT_EQ(list.gameCodesForPort(27666), "D3,");
    EXPECT_EQ(list.gameCodesForPort(28004), "Q4,");
    EXPECT_EQ(list.gameCodesForPort(26000), "Q3,");
    EXPECT_EQ(list.gameCodesForPort(7777), "UT,");
    // findByName gives null when no game carries that name.
    ASSERT_NE(list.findByName("Steam"), nullptr);
}

TEST(ShippedGameList, IconsOfTypicalServers)
{
    const Tgamelist list = shipped();
    // Expected icons come from the list's own entries, looked up by name, so the checks hold
    // whatever index numbers the file assigns.
    const auto largeOf = [&](const char *name) { return list.findByName(name)->largeIcon; };
    // The one code Q3 resolves to different games depending on mod and version, so findLargeIcon
    // must look past the code.
    EXPECT_EQ(list.findLargeIcon(server("Q3", "baseq3", "ioq3 1.36_GIT linux-x86_64")),
              largeOf("Quake III Arena"));
    EXPECT_EQ(list.findLargeIcon(server("Q3", "baseoa", "ioq3+oa 1.36_SVN1910M linux-x86_64")),
              largeOf("OpenArena"));
    EXPECT_EQ(list.findLargeIcon(server("Q3", "q3urt43", "ioq3 1.35 urt 4.3.4 linux-x86_64")),
              largeOf("Urban Terror"));
    EXPECT_EQ(list.findLargeIcon(server("ET", "legacy", "ET Legacy v2.81.1 linux-x86_64")),
              largeOf("ET: Legacy"));
    EXPECT_EQ(list.findLargeIcon(server("ET", "etmain", "ET 2.60b linux-i386")),
              largeOf("Wolfenstein: Enemy Territory"));
    EXPECT_EQ(list.findLargeIcon(server("Call of Duty 2", "dm", "Call of Duty 2")),
              largeOf("Call of Duty 2"));
    EXPECT_EQ(list.findLargeIcon(server("QW", "qw")), largeOf("QuakeWorld"));
    EXPECT_EQ(list.findLargeIcon(server("D3", "baseDOOM-1")), largeOf("Doom 3"));
    EXPECT_EQ(list.findLargeIcon(server("HL", "valve")), largeOf("Half-Life"));
    EXPECT_EQ(list.findLargeIcon(server("Source", "tf")), largeOf("Source engine games"));
    // findSmallIcon takes code and mod directly, while q3FamilySmallIcon tells games apart by the
    // version string alone.
    EXPECT_EQ(list.findSmallIcon("HL", "valve"), list.findByName("Half-Life")->smallIcon);
    EXPECT_EQ(list.findSmallIcon("Q3", ""), list.findByName("Quake III Arena")->smallIcon);
    EXPECT_EQ(list.q3FamilySmallIcon("ioq3 1.36_GIT linux-x86_64"),
              list.findByName("Quake III Arena")->smallIcon);
    EXPECT_EQ(list.q3FamilySmallIcon("tremulous 1.1.0 linux-x86_64"),
              list.findByName("Tremulous")->smallIcon);
}

TEST(ShippedGameList, IconIndicesAreDistinctPerGame)
{
    const Tgamelist list = shipped();
    QSet<int> small;
    QSet<int> large;
    // Each index is checked against those of earlier games before it is added, so a repeat is
    // reported under the second game's name.
    for (const Tgame &game : list.games()) {
        EXPECT_FALSE(small.contains(game.smallIcon)) << game.name.toStdString();
        EXPECT_FALSE(large.contains(game.largeIcon)) << game.name.toStdString();
        small.insert(game.smallIcon);
        large.insert(game.largeIcon);
    }
}
