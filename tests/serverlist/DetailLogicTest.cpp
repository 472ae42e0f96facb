// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/PlayerColumnLayout.h"
#include "serverlist/PlayerSlots.h"
#include "serverlist/RuleHighlights.h"
#include "serverlist/ServerInfoLines.h"

#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Counts how many of the strip's entries hold the given state.
int countState(const PlayerSlots::States &s, int state)
{
    return int(std::count(s.begin(), s.end(), state));
}

// A non-zero replytime and real player counts mark the server as answered, so build produces its
// info lines instead of the empty result a placeholder gets.
Tserverdata answeredServer()
{
    Tserverdata s;
    s.ip = "10.0.0.1";
    s.port = 27960;
    s.hostname = "^1Red ^7Server";
    s.gametype = "Q3";
    s.modtype = "baseq3";
    s.map = "q3dm17";
    s.ping = 42;
    s.country = "DE";
    s.replytime = 0.5;
    s.actplayers = 3;
    s.maxplayers = 12;
    s.resplayers = 0;
    s.servertype = 'd';
    s.ostype = 'l';
    s.passworded = 0;
    return s;
}

} // namespace

// states always returns 32 entries. Up to 32 slots map one to one and the rest are NoSlot, with
// reserved slots at the end of the max range: 3 of 10 with 2 reserved gives occupied 0-2, free
// 3-7, reserved 8-9. Larger servers are scaled down: 16 of 64 with 8 reserved halves to 8 occupied
// and 4 reserved, leaving 20 free.
TEST(PlayerSlots, ScaledAndPlainStrips)
{
    const auto big = PlayerSlots::states(16, 64, 8);
    EXPECT_EQ(countState(big, PlayerSlots::Occupied), 8);
    EXPECT_EQ(countState(big, PlayerSlots::Free), 20);
    EXPECT_EQ(countState(big, PlayerSlots::Reserved), 4);
    const auto small = PlayerSlots::states(3, 10, 2);
    EXPECT_EQ(small[0], PlayerSlots::Occupied);
    EXPECT_EQ(small[2], PlayerSlots::Occupied);
    EXPECT_EQ(small[3], PlayerSlots::Free);
    EXPECT_EQ(small[8], PlayerSlots::Reserved);
    EXPECT_EQ(small[9], PlayerSlots::Reserved);
    for (int i = 10; i < 32; ++i)
        EXPECT_EQ(small[std::size_t(i)], PlayerSlots::NoSlot);
    const auto none = PlayerSlots::states(0, 0, 0);
    EXPECT_EQ(countState(none, PlayerSlots::NoSlot), 32);
    // Unknown counts (-1) never index outside the strip.
    EXPECT_EQ(countState(PlayerSlots::states(-1, -1, -1), PlayerSlots::NoSlot), 32);
}

// hints returns one text per strip entry. An occupied slot gets its 1-based number, name, score
// and ping joined by "\n\r", free and reserved slots get fixed sentences, and NoSlot entries stay
// empty.
TEST(PlayerSlots, Hints)
{
    std::vector<Tplayerdata> players(2);
    players[0].name = "Sarge";
    players[0].score = 5;
    players[0].ping = 50;
    const auto states = PlayerSlots::states(2, 10, 2);
    const auto h = PlayerSlots::hints(players, states);
    EXPECT_EQ(h[0], QStringLiteral("# 1\n\rSarge\n\rScore : 5\n\rPing : 50"));
    EXPECT_EQ(h[2], QStringLiteral("This slot is available"));
    EXPECT_EQ(h[8], QStringLiteral("This slot is reserved"));
    EXPECT_TRUE(h[10].isEmpty());
}

TEST(PlayerColumnLayout, GamesHideAndRenameColumns)
{
    // The seven flags are the user's column choices; forGame may hide more of them and rename
    // captions per game.
    std::array<bool, 7> all{true, true, true, true, true, true, true};
    const auto q4 = PlayerColumnLayout::forGame("Q4", all);
    EXPECT_EQ(q4.visible, (std::array<bool, 7>{true, false, true, true, true, false, true}));
    EXPECT_EQ(q4.captions[PlayerColumnLayout::Team], QStringLiteral("Clan"));
    EXPECT_EQ(q4.captions[PlayerColumnLayout::Time], QStringLiteral("Rate"));
    const auto army = PlayerColumnLayout::forGame("ARMYGAME", all);
    EXPECT_EQ(army.captions[PlayerColumnLayout::Score], QStringLiteral("Enemy"));
    EXPECT_TRUE(army.timeCentred);
    // An unknown game keeps only columns 0, 3, 5 and 6.
    const auto other = PlayerColumnLayout::forGame("XYZ", all);
    EXPECT_EQ(other.visible, (std::array<bool, 7>{true, false, false, true, false, true, true}));
    // A column the user switched off stays hidden; shown here for Ping under Q3.
    std::array<bool, 7> noPing = all;
    noPing[PlayerColumnLayout::Ping] = false;
    EXPECT_FALSE(PlayerColumnLayout::forGame("Q3", noPing).visible[PlayerColumnLayout::Ping]);
}

// teamText maps "1" to A and "0" to B and strips colour codes from a team name. teamBackground
// gives a colour for "2" but none for the name "Reds". pingText pads to three digits and rowNumber
// to two.
TEST(PlayerColumnLayout, CellTexts)
{
    EXPECT_EQ(PlayerColumnLayout::teamText("1"), QStringLiteral("A"));
    EXPECT_EQ(PlayerColumnLayout::teamText("0"), QStringLiteral("B"));
    EXPECT_EQ(PlayerColumnLayout::teamText("^1Reds"), QStringLiteral("Reds"));
    EXPECT_EQ(PlayerColumnLayout::teamBackground("2"), Colour(0x6262FF));
    EXPECT_FALSE(PlayerColumnLayout::teamBackground("Reds"));
    EXPECT_EQ(PlayerColumnLayout::pingText(7), QStringLiteral("007"));
    EXPECT_EQ(PlayerColumnLayout::rowNumber(3), QStringLiteral("03"));
    Tplayerdata p;
    p.name = "^1Red^7Sarge";
    // Codes become markup only with the colour flag (third argument) on and a game that uses them.
    // Under HL the carets stay as text.
    EXPECT_EQ(PlayerColumnLayout::nameMarkup(p, "Q3", true, true),
              QStringLiteral("<clRed>Red</><clGray>Sarge</>"));
    EXPECT_EQ(PlayerColumnLayout::nameMarkup(p, "Q3", false, true), QStringLiteral("^1Red^7Sarge"));
    EXPECT_EQ(PlayerColumnLayout::nameMarkup(p, "HL", true, true), QStringLiteral("^1Red^7Sarge"));
}

// An answered server gives seven lines: the name stripped of codes, the map, and the ping padded
// to three digits with the country and coloured pingOk. These are followed by game/mod, a
// MoreInformation line, and server and OS type spelled out from 'd' and 'l'.
TEST(ServerInfoLines, LinesOfAnAnsweredServer)
{
    Tserverdata s = answeredServer();
    const ColourScheme scheme;
    const ServerListOptions options;
    auto lines = ServerInfoLine::build(s, scheme, options);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].text, QStringLiteral("Red Server"));
    EXPECT_EQ(lines[1].text, QStringLiteral("Map : q3dm17"));
    EXPECT_EQ(lines[2].text, QStringLiteral("Ping : 042ms (DE)"));
    EXPECT_EQ(*lines[2].colour, scheme.pingOk);
    EXPECT_EQ(lines[3].text, QStringLiteral("Game : Q3/baseq3"));
    EXPECT_EQ(lines[4].kind, ServerInfoLine::MoreInformation);
    EXPECT_EQ(lines[5].text, QStringLiteral("Server type : dedicated"));
    EXPECT_EQ(lines[6].text, QStringLiteral("OS type : linux"));

    // With a password set, the MoreInformation slot becomes "Server is passworded" and the
    // anti-cheat line follows with its name and version. The reserved-player line goes last and
    // quotes the public-slots key and value. Ping 500 turns the colour to pingBad, and the
    // optional last argument prefixes the name with "[12]".
    s.passworded = 1;
    s.anticheat = "PunkBuster";
    s.anticheatver = "1.2";
    s.resplayers = 2;
    s.publicslotskey = "sv_visiblemaxplayers";
    s.publicslots = 18;
    s.ping = 500;
    lines = ServerInfoLine::build(s, scheme, options, 12);
    EXPECT_EQ(lines[0].text, QStringLiteral("[12] Red Server"));
    EXPECT_EQ(*lines[2].colour, scheme.pingBad);
    EXPECT_EQ(lines[4].text, QStringLiteral("Server is passworded"));
    EXPECT_EQ(lines[5].text, QStringLiteral("Anti Cheat : PunkBuster, 1.2"));
    EXPECT_EQ(lines.back().text, QStringLiteral("Reserved Players (sv_visiblemaxplayers=18 ) : 2"));
    EXPECT_EQ(ServerInfoLine::caption(s), QStringLiteral("Server IP : 10.0.0.1:27960"));

    // A never-queried file placeholder yields no lines, yet the caption still shows its address.
    Tserverdata never = Tserverdata::filePlaceholder("10.0.0.2", 27960, 27960);
    EXPECT_TRUE(ServerInfoLine::build(never, scheme, options).empty());
    EXPECT_EQ(ServerInfoLine::caption(never), QStringLiteral("Server IP : 10.0.0.2:27960"));
}

// A free slot needs actplayers + resplayers below maxplayers: 10+2 of 12 is full, while 9+2 of 12
// leaves one. playersCaption writes "act/max" with a trailing space.
TEST(ServerInfoLines, FreeSlotRule)
{
    Tserverdata s = answeredServer();
    s.actplayers = 10;
    s.resplayers = 2;
    EXPECT_FALSE(ServerInfoLine::hasFreeSlot(s));
    s.actplayers = 9;
    EXPECT_TRUE(ServerInfoLine::hasFreeSlot(s));
    s.resplayers = 0;
    s.actplayers = 12;
    EXPECT_FALSE(ServerInfoLine::hasFreeSlot(s));
    EXPECT_EQ(ServerInfoLine::playersCaption(s), QStringLiteral("12/12 "));
}

// Each line is one exact, case-sensitive key, and both CRLF and LF endings work. Blank lines add
// no key, so an empty rule never matches. A missing file loads as an empty set rather than
// failing.
TEST(RuleHighlights, ExactCaseSensitiveLines)
{
    const auto h = RuleHighlights::fromText("sv_password\r\n\r\ng_needpass\nversion");
    EXPECT_TRUE(h.matches("sv_password"));
    EXPECT_FALSE(h.matches("SV_PASSWORD"));
    EXPECT_TRUE(h.matches("version"));
    EXPECT_FALSE(h.matches(""));
    EXPECT_TRUE(RuleHighlights::load("/nonexistent/ruleshighlight.txt").keys().isEmpty());
    // The shipped list is found relative to the test data folder.
    const auto shipped =
        RuleHighlights::load(QStringLiteral(VANTIX_TEST_DATA) + "/../../data/ruleshighlight.txt");
    EXPECT_TRUE(shipped.matches("sv_password"));
}

// Names still wrapped in the quotes of a status reply lose them before conversion, and ET names
// lose them too.
TEST(PlayerColumnLayout, QuotedNamesOfQuake3Replies)
{
    Tplayerdata p;
    p.name = "\"^4Blue^2Bot\"";
    EXPECT_EQ(PlayerColumnLayout::nameMarkup(p, "Q3", true, true),
              QStringLiteral("<clBlue>Blue</><clGreen>Bot</>"));
    p.name = "\"Beret\"";
    EXPECT_EQ(PlayerColumnLayout::nameMarkup(p, "ET", true, true), QStringLiteral("Beret"));
}
