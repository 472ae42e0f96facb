// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/Tgamelist.h"

#include <gtest/gtest.h>

using namespace vantix;

namespace {

// One row of the list: name, game code, match key, small and large icon, and the comma-delimited
// port list.
struct Def
{
    const char *name;
    const char *code;
    const char *key;
    int small;
    int large;
    const char *ports;
};

// Builds one sixteen-field line per row, joined by 0xFF, with fixed executable and parameter
// fields, then parses the whole text.
Tgamelist listOf(std::initializer_list<Def> defs)
{
    QByteArray file;
    for (const Def &d : defs) {
        file += QList<QByteArray>{d.name,
                                  d.code,
                                  d.key,
                                  QByteArray::number(d.small),
                                  QByteArray::number(d.large),
                                  "exe",
                                  "par",
                                  "",
                                  d.ports,
                                  "",
                                  "",
                                  "",
                                  "",
                                  "",
                                  "",
                                  ""}
                    .join(char(0xFF));
        file += "\n";
    }
    return Tgamelist::parse(file);
}

// Sets only the fields the icon lookups read: game code, mod and server version.
Tserverdata server(const char *code, const char *mod, const char *version = "")
{
    Tserverdata s;
    s.gametype = code;
    s.modtype = mod;
    s.serverver = version;
    return s;
}

} // namespace

// Port 7777 is listed by both UT and UT2004 but yields only UT, and the second UT row adds no
// repeat. 7787 is listed only by UT2004 and yields UT2. 777 is not matched as part of 7777.
TEST(GameListLookup, UnrealPortsPreferTheOlderQuery)
{
    const Tgamelist list = listOf({{"UT", "UT", "", 1, 1, ",7777,7778,"},
                                   {"UT2004", "UT2", "UT2004", 2, 2, ",7777,7787,"},
                                   {"Other UT", "UT", "", 3, 3, ",7777,"}});
    EXPECT_EQ(list.gameCodesForPort(7777), "UT,");
    EXPECT_EQ(list.gameCodesForPort(7787), "UT2,");
    EXPECT_EQ(list.gameCodesForPort(777), "");
    EXPECT_EQ(list.codesForPort(7777), QList<QByteArray>{"UT"});
    EXPECT_TRUE(list.codesForPort(1).isEmpty());
}

// 27015 gives HL then SQ in list order, with C's repeat of HL dropped. 2701, a prefix of 27015,
// finds nothing.
TEST(GameListLookup, CodesForAPortInListOrderWithoutRepeats)
{
    const Tgamelist list = listOf({{"A", "HL", "", 1, 1, ",27015,"},
                                   {"B", "SQ", "", 1, 1, ",27015,27016,"},
                                   {"C", "HL", "x", 1, 1, ",27015,"}});
    EXPECT_EQ(list.gameCodesForPort(27015), "HL,SQ,");
    EXPECT_EQ(list.codesForPort(27015), (QList<QByteArray>{"HL", "SQ"}));
    EXPECT_EQ(list.gameCodesForPort(2701), "");
}

// The stored keys are compared upper-cased but the query is not. So "SOURCE" finds SQ once for
// both Source rows, while "Source" and the empty key find nothing.
TEST(GameListLookup, MatchKeysAreComparedUpperCased)
{
    const Tgamelist list = listOf({{"ET", "Q3", "ET", 1, 1, ","},
                                   {"Source", "SQ", "Source", 1, 1, ","},
                                   {"Source again", "SQ", "source", 1, 1, ","}});
    EXPECT_EQ(list.codesForMatchKey("ET"), QList<QByteArray>{"Q3"});
    EXPECT_EQ(list.codesForMatchKey("SOURCE"), QList<QByteArray>{"SQ"});
    EXPECT_TRUE(list.codesForMatchKey("Source").isEmpty());
    EXPECT_TRUE(list.codesForMatchKey("").isEmpty());
}

// Traced: A gives Q3 27960 and 27961, and B repeats Q3 27960 and adds nothing. C gives QW 80 and
// 27500. D's list ",27666" lacks a closing comma but still gives 27666, and E's lone comma gives
// none.
TEST(GameListLookup, PortProbesFollowTheListAndSkipShortEntries)
{
    const Tgamelist list = listOf({{"A", "Q3", "", 1, 1, ",27960,27961,"},
                                   {"B", "Q3", "x", 1, 1, ",27960,"},
                                   {"C", "QW", "", 1, 1, ",80,27500,"},
                                   {"D", "D3", "", 1, 1, ",27666"},
                                   {"E", "Q2", "", 1, 1, ","}});
    const auto probes = list.defaultPortProbes();
    QStringList seen;
    for (const auto &p : probes)
        seen << QString::fromLatin1(p.gameCode) + ":" + QString::number(p.port);
    // A repeated code and port is probed once; a list without its final
    // comma still yields its last port.
    EXPECT_EQ(seen, (QStringList{"Q3:27960", "Q3:27961", "QW:80", "QW:27500", "D3:27666"}));
}

// A plain code lookup returns the row's small icon, such as 12 for HL with valve and 13 for Source
// with tf. Some mods instead give numbers found in no row: 23 for HL cstrike, 158 for hl2mp, 162
// and 161 for Source cstrike and dod, and 163 for Q4D, which has no row of its own.
TEST(GameListLookup, SmallIconByCodeThenModOverrides)
{
    const Tgamelist list = listOf({{"Half-Life", "HL", "", 12, 18, ",27015,"},
                                   {"Source", "SQ", "Source", 13, 22, ","},
                                   {"Quake 4", "Q4", "", 40, 41, ","}});
    EXPECT_EQ(list.findSmallIcon("HL", "valve"), 12);
    EXPECT_EQ(list.findSmallIcon("HL", "cstrike"), 23);
    EXPECT_EQ(list.findSmallIcon("HL", "hl2mp"), 158);
    EXPECT_EQ(list.findSmallIcon("Source", "tf"), 13);
    EXPECT_EQ(list.findSmallIcon("Source", "cstrike"), 162);
    EXPECT_EQ(list.findSmallIcon("Source", "dod"), 161);
    EXPECT_EQ(list.findSmallIcon("Q4D", ""), 163);
    EXPECT_EQ(list.findSmallIcon("XX", ""), -1);
}

// Q3 with no mod gets the keyless Quake III row (100). A key found in the server version (ioq3+oa,
// 106) or equal to the mod (Xonotic, 109) picks that row. Call of Duty 2 and Call of Duty stay
// apart (101 and 103), even though one name starts with the other.
TEST(GameListLookup, LargeIconRules)
{
    const Tgamelist list = listOf({{"Quake III Arena", "Q3", "", 0, 100, ","},
                                   {"Call of Duty 2", "Q3", "Call of Duty 2", 1, 101, ","},
                                   {"Call of Duty", "Q3", "Call of Duty", 3, 103, ","},
                                   {"OpenArena", "Q3", "ioq3+oa", 6, 106, ","},
                                   {"Xonotic", "Q3", "Xonotic", 9, 109, ","},
                                   {"Half-Life", "HL", "", 12, 112, ","},
                                   {"Doom 3", "D3", "", 24, 124, ","}});
    EXPECT_EQ(list.findLargeIcon(server("Q3", "")), 100);
    EXPECT_EQ(list.findLargeIcon(server("Q3", "baseoa", "ioq3+oa 1.36_SVN1910M linux-x86_64")), 106);
    EXPECT_EQ(list.findLargeIcon(server("Q3", "Xonotic")), 109);
    EXPECT_EQ(list.findLargeIcon(server("Call of Duty 2", "dm", "Call of Duty 2")), 101);
    EXPECT_EQ(list.findLargeIcon(server("Call of Duty", "dm", "Call of Duty")), 103);
    EXPECT_EQ(list.findLargeIcon(server("HL", "valve")), 112);
    // HL cstrike (2), Source cstrike (56) and Q4 (57) give numbers from no row. D3 gets its row's
    // 124 whether or not it has a mod, and HL with no mod gets its row's 112.
    EXPECT_EQ(list.findLargeIcon(server("HL", "cstrike")), 2);
    EXPECT_EQ(list.findLargeIcon(server("Source", "cstrike")), 56);
    EXPECT_EQ(list.findLargeIcon(server("Q4", "")), 57);
    EXPECT_EQ(list.findLargeIcon(server("D3", "baseDOOM-1")), 124);
    EXPECT_EQ(list.findLargeIcon(server("D3", "")), 124);
    EXPECT_EQ(list.findLargeIcon(server("HL", "")), 112);
    EXPECT_EQ(list.findLargeIcon(server("XX", "yy")), -1);
    // A server that has not answered has no code and gets no game's icon.
    EXPECT_EQ(list.findLargeIcon(server("", "x")), -1);
    EXPECT_EQ(list.findLargeIcon(server("", "")), -1);
    EXPECT_EQ(list.findSmallIcon("", ""), -1);
}

// The argument is searched for each Q3 row's key. "urt 4" inside the urt version string gives 7,
// and the ioq3+oa string gives 16 rather than OpenArena's 6. No key match falls back to the
// keyless Q3 row (0), and a list with no Q3 row gives -1.
TEST(GameListLookup, QuakeThreeFamilyByKey)
{
    const Tgamelist list = listOf({{"Quake III Arena", "Q3", "", 0, 0, ","},
                                   {"Urban Terror", "Q3", "urt 4", 7, 7, ","},
                                   {"OpenArena", "Q3", "baseoa", 6, 6, ","},
                                   {"OA version", "Q3", "ioq3+oa", 16, 16, ","}});
    EXPECT_EQ(list.q3FamilySmallIcon("baseoa"), 6);
    EXPECT_EQ(list.q3FamilySmallIcon("ioq3 1.35 urt 4.2.023 linux-i386"), 7);
    EXPECT_EQ(list.q3FamilySmallIcon("ioq3+oa 1.36_SVN"), 16);
    EXPECT_EQ(list.q3FamilySmallIcon("Q3 1.32c"), 0);
    EXPECT_EQ(listOf({{"HL", "HL", "", 1, 1, ","}}).q3FamilySmallIcon("x"), -1);
}
