// SPDX-License-Identifier: GPL-3.0-or-later
// The per-protocol rules that no captured reply happens to exercise, on
// small hand-built replies.
#include "ParsingTestSupport.h"

#include "parsing/HalfLifeParser.h"
#include "parsing/ParseSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

using namespace vantix;
using namespace vantix::test;

namespace {

using namespace std::literals;

// Builds the array from the view's pointer and size, so NUL bytes inside a literal are kept; the
// tests pair it with the `sv` suffix so that "\0" in a literal is not read as the end of the
// string.
QByteArray B(std::string_view bytes)
{
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// Four 0xFF bytes that open the Quake 3 and Half-Life replies built below.
const QByteArray kFF4 = B("\xff\xff\xff\xff"sv);

// Quake 3 status reply: header line, one info-string line, then the player lines. With no players
// the reply ends right after the info line's newline.
QByteArray status(const QByteArray &info, const QByteArray &players = {})
{
    return kFF4 + "statusResponse\n" + info + "\n" + players;
}

// Adds a non-fatal failure carrying the parser's error text when the verdict is not Parsed, then
// hands back the record moved out of the result.
ServerPtr parsed(const char *type, const QByteArray &data, const ParseContext &context = {})
{
    ParseResult r = parseAs(type, data, context);
    EXPECT_EQ(r.verdict, ParseVerdict::Parsed) << r.error.toStdString();
    return std::move(r.record);
}

// Writes the least significant byte first, shifting the value as unsigned so that negative numbers
// keep their bits; for example 3 becomes 03 00 00 00.
QByteArray le32(qint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((quint32(v) >> (8 * i)) & 0xff);
    return b;
}

// Copies the float's bits with memcpy and writes them little-endian through le32.
QByteArray f32(float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    return le32(qint32(bits));
}

// --- Quake 3 status

TEST(Quake3Status, StripsColourDigitsFromTheHostNameOnly)
{
    // "^1" and "^7" go from the host name but "^a" stays, because only a caret followed by a digit
    // is stripped; the player name keeps its quotes and its "^1".
    auto s = parsed("q3", status("\\sv_hostname\\^1Red^7Server^aX", "0 48 \"^1Bob\"\n"));
    EXPECT_EQ(s->hostname.bytes(), QByteArray("RedServer^aX"));
    EXPECT_EQ(s->players[0].name.bytes(), QByteArray("\"^1Bob\""));
}

TEST(Quake3Status, ColourDigitsGoPassByPassInPlaceAsInACopy)
{
    // Carets in runs, a caret at the very end, pairs that become new pairs once the inner ones are
    // removed, and texts at or beyond 100 bytes.
    const QByteArray cases[] = {
        "",
        "^",
        "^^",
        "^^10",
        "^1^^00",
        "^9^8^7^6^5^4^3^2^1^0",
        "a^0^",
        "^^^^1122",
        "x^a^0y^",
        QByteArray(99, '^') + "1",
        QByteArray(50, 'n') + QByteArray(50, '^'),
    };
    for (const QByteArray &text : cases) {
        ShortString<100> inPlace(text);
        parse::stripColourDigits(inPlace);
        // The copying strip runs on the text cut to its first 100 bytes, so that both sides start
        // from what a ShortString<100> holds.
        EXPECT_EQ(inPlace.bytes(), parse::stripColourDigits(text.first(qMin<qsizetype>(text.size(), 100))))
            << text.toStdString();
    }
}

TEST(Quake3Status, ByteCountAgreesWithAPlainCountAtEveryLengthAndOffset)
{
    QByteArray text;
    // A mix of backslashes (every 7th index), bytes with bit 7 set (other multiples of 5), NULs
    // (other multiples of 3) and letters; for example index 0 is '\\', index 5 is 0x85, index 3 is
    // NUL and index 1 is 'b'.
    for (int i = 0; i < 300; ++i)
        text += char(i % 7 == 0 ? '\\' : i % 5 == 0 ? char(0x80 | i) : i % 3 == 0 ? '\0' : 'a' + i % 26);
    // Start offsets 0 to 8 and sizes in steps of 13 make the count begin and end at many byte
    // alignments.
    for (qsizetype from = 0; from < 9; ++from)
        for (qsizetype size = 0; from + size <= text.size(); size += 13) {
            const QByteArrayView part = QByteArrayView(text).sliced(from, size);
            for (const char byte : {'\\', '\0', char(0x85), 'z'})
                EXPECT_EQ(parse::countOf(part, byte), qsizetype(std::count(part.begin(), part.end(), byte)));
        }
}

TEST(Quake3Status, LongKeyIsStoredCutAndLowerCased)
{
    // The key is 11 + 45 = 56 bytes long. It is stored cut to 50 and lower-cased, and because the
    // whole key is not sv_hostname the host name stays empty, while "Mapname" still fills the map
    // field whatever its case.
    const QByteArray longKey = "SV_HOSTNAME" + QByteArray(45, 'X');
    auto s = parsed("q3", status("\\" + longKey + "\\long\\Mapname\\q3dm1"));
    EXPECT_EQ(s->hostname.bytes(), QByteArray(""));
    EXPECT_EQ(s->map.bytes(), QByteArray("q3dm1"));
    ASSERT_EQ(s->rules.size(), 2u);
    EXPECT_EQ(s->rules[0].key.bytes(), longKey.toLower().first(50));
    EXPECT_EQ(s->rules[0].value.bytes(), QByteArray("long"));
    EXPECT_EQ(s->rules[1].key.bytes(), QByteArray("mapname"));
}

TEST(Quake3Status, PlayerLineGivesScorePingAndQuotedName)
{
    // The second player line has no newline after it. actplayers counts the player lines, and
    // maxplayers comes from sv_maxclients.
    auto s = parsed("q3", status("\\sv_maxclients\\8", "0 48 \"Some Name\"\n12 100 \"x\""));
    ASSERT_EQ(s->players.size(), 2u);
    EXPECT_EQ(s->players[0].score, 0);
    EXPECT_EQ(s->players[0].ping, 48);
    // Each player line reads as score, ping, name; the name is kept with its quotes.
    EXPECT_EQ(s->players[0].name.bytes(), QByteArray("\"Some Name\""));
    EXPECT_EQ(s->players[1].score, 12); // the last line may lack its newline
    EXPECT_EQ(s->actplayers, 2);
    EXPECT_EQ(s->maxplayers, 8);
}

TEST(Quake3Status, CallOfDutyNameAfterVersionSetsGameAndMode)
{
    // When gamename "Call of Duty" comes after version, both gametype and serverver take the game
    // name, and g_gametype is upper-cased into modtype: "tdm" becomes "TDM".
    auto s = parsed("q3", status("\\version\\1.5\\gamename\\Call of Duty\\g_gametype\\tdm"));
    EXPECT_EQ(s->gametype.bytes(), QByteArray("Call of Duty"));
    EXPECT_EQ(s->modtype.bytes(), QByteArray("TDM"));
    EXPECT_EQ(s->serverver.bytes(), QByteArray("Call of Duty"));
}

TEST(Quake3Status, VersionAfterCallOfDutyNameLeavesAQuake3Server)
{
    // The same keys with version last leave the game as Q3 and serverver as the version, so the
    // order of the keys decides the result.
    auto s = parsed("q3", status("\\gamename\\Call of Duty\\g_gametype\\tdm\\version\\1.5"));
    EXPECT_EQ(s->gametype.bytes(), QByteArray("Q3"));
    EXPECT_EQ(s->serverver.bytes(), QByteArray("1.5"));
}

TEST(Quake3Status, CallOfDutyTeamsComeFromTheTeamLists)
{
    const QByteArray lines = "1 10 \"a\"\n2 20 \"b\"\n3 30 \"c\"\n";
    // The test expects the list numbers to be taken as player positions counted from 1. The 1 and
    // 2 in the allies list give the first two players team "1", the 3 in the axis list gives the
    // third player team "2", and 5 matches no line.
    auto s = parsed("q3", status("\\players_allies\\1 2 5\\players_axis\\3", lines));
    EXPECT_EQ(s->players[1].team.bytes(), QByteArray("1"));
    EXPECT_EQ(s->players[2].team.bytes(), QByteArray("2"));
    // Without the team-list keys every player's team stays empty.
    auto plain = parsed("q3", status("\\sv_hostname\\x", lines));
    for (const auto &p : plain->players)
        EXPECT_TRUE(p.team.isEmpty());
}

TEST(Quake3Status, EnemyTerritoryVersionAndPunkbuster)
{
    // A version that starts with "ET" gives gametype ET, and sv_punkbuster 1 gives Punkbuster with
    // no anticheat version.
    auto s = parsed("q3", status("\\version\\ET 2.60b\\sv_punkbuster\\1"));
    EXPECT_EQ(s->gametype.bytes(), QByteArray("ET"));
    EXPECT_EQ(s->anticheat.bytes(), QByteArray("Punkbuster"));
    EXPECT_EQ(s->anticheatver.bytes(), QByteArray(""));
}

TEST(Quake3Status, NonNumericCountFailsTheReply)
{
    // A count that does not parse fails the whole reply: the result carries error text and no
    // record, not a partial one.
    const ParseResult r = parseAs("q3", status("\\sv_maxclients\\lots"));
    EXPECT_EQ(r.verdict, ParseVerdict::Failed);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(r.record, nullptr);
}

TEST(Quake3Status, ReplyWithoutCountsKeepsThemUnknown)
{
    // An info reply with no count keys leaves max, active and password at -1 (unknown), not at 0.
    auto s = parsed("q3_infostring", kFF4 + "infoResponse\n\\hostname\\x");
    EXPECT_EQ(s->maxplayers, -1);
    EXPECT_EQ(s->actplayers, -1);
    EXPECT_EQ(s->passworded, -1);
}

// --- Quake 3 info, Warsow

TEST(Quake3Info, WarsowPlayersAndShortLastLine)
{
    // Warsow player lines carry a fourth field, the team. The closing "x" line lacks the fields
    // and adds no player. g_gametype goes into modtype unchanged, unlike the Call of Duty case,
    // which upper-cases it.
    const QByteArray reply = kFF4 + "infoResponse\n\\gamename\\Warsow\\g_gametype\\ca\\clients\\2\n" +
                             "5 40 \"Alpha One\" 2\n7 33 \"Beta\" 3\nx\n";
    auto s = parsed("q3_infostring", reply);
    EXPECT_EQ(s->gametype.bytes(), QByteArray("Warsow"));
    EXPECT_EQ(s->modtype.bytes(), QByteArray("ca"));
    ASSERT_EQ(s->players.size(), 2u);
    EXPECT_EQ(s->players[0].name.bytes(), QByteArray("Alpha One"));
    EXPECT_EQ(s->players[0].team.bytes(), QByteArray("2"));
    EXPECT_EQ(s->players[0].score, 5);
    EXPECT_EQ(s->players[1].ping, 33);
}

TEST(Quake3Info, EnemyTerritoryTvVersion)
{
    // An "ETTV" version still maps to ET, and sv_privateclients gives the reserved slots.
    auto s = parsed("q3_infostring", kFF4 + "infoResponse\n\\version\\ETTV 1.0\\sv_privateclients\\2");
    EXPECT_EQ(s->gametype.bytes(), QByteArray("ET"));
    EXPECT_EQ(s->resplayers, 2);
}

// --- Warsow info, Quake 2

TEST(WarsowInfo, PlayersAndSlotsFromU)
{
    // Keys and values are split by doubled backslashes, and "u" carries "active/max": "3/16" gives
    // 3 active and 16 maximum. This reply has no player lines.
    auto s = parsed("wsw_info", kFF4 + "info\n\\\\n\\\\My Server\\\\m\\\\wca1\\\\u\\\\3/16\\\\g\\\\ca\n");
    EXPECT_EQ(s->hostname.bytes(), QByteArray("My Server"));
    EXPECT_EQ(s->map.bytes(), QByteArray("wca1"));
    EXPECT_EQ(s->actplayers, 3);
    EXPECT_EQ(s->maxplayers, 16);
    EXPECT_EQ(s->modtype.bytes(), QByteArray("ca"));
    EXPECT_TRUE(s->players.empty());
}

TEST(Quake2Status, DefaultsAndPassword)
{
    // A Quake 2 reply with no game key defaults modtype to baseq2. "private" 1 marks it
    // passworded, and with no player lines actplayers is 0 rather than the -1 the Quake 3 info
    // reply keeps.
    auto s = parsed("q2", kFF4 + "print\n\\hostname\\h\\private\\1\n");
    EXPECT_EQ(s->modtype.bytes(), QByteArray("baseq2"));
    EXPECT_EQ(s->passworded, 1);
    EXPECT_EQ(s->actplayers, 0);
}

// --- Doom 3 / Quake 4

QByteArray d3Reply(quint8 protocol, const QByteArray &pairs, const QByteArray &players)
{
    // Only the protocol byte and the pairs vary between tests. The double NUL closes the pair
    // list, and the player records follow it.
    return B("\xff\xffinfoResponse\0"sv) + "PiNG" + QByteArray(1, char(protocol)) + B("\0\x02\0"sv) + pairs +
           B("\0\0"sv) + players;
}

TEST(Doom3Info, ProtocolByte62IsQuake4)
{
    // A fixed-size block of player bytes followed by NUL-terminated name and clan strings.
    const QByteArray player = B("\x00\x30\x00\x00\x64\x00\x00"sv) + B("Bob\0Clan\0"sv);
    // Protocol byte 62 selects Quake 4 whatever gamename says.
    auto s = parsed("d3", d3Reply(62, B("si_name\0Q\0gamename\0q4mp\0"sv), player + "\x20"));
    EXPECT_EQ(s->gametype.bytes(), QByteArray("Q4"));
    EXPECT_TRUE(s->modtype.isEmpty()); // Quake 4 ignores gamename
    ASSERT_EQ(s->players.size(), 1u);
    EXPECT_EQ(s->players[0].name.bytes(), QByteArray("Bob"));
    EXPECT_EQ(s->players[0].team.bytes(), QByteArray("Clan"));
    EXPECT_EQ(s->players[0].ping, 0x30);
    EXPECT_EQ(s->players[0].time.bytes(), QByteArray("25600"));
    EXPECT_EQ(s->actplayers, 1);
}

TEST(Doom3Info, Doom3PlayerAndDefaults)
{
    // The name carries spaces on both sides, which are trimmed to "Alice".
    const QByteArray player = B("\x01\x20\x00\x10\x27\x00\x00"sv) + B(" Alice \0"sv);
    auto s = parsed("d3", d3Reply(41,
                                  B("si_usepass\0"
                                    "1\0"sv),
                                  player + B("\x20\0\0\0\0"sv)));
    // Protocol 41 gives D3. No pair sets the maximum, so the test expects the 4 it reports.
    EXPECT_EQ(s->gametype.bytes(), QByteArray("D3"));
    EXPECT_EQ(s->passworded, 1);
    EXPECT_EQ(s->maxplayers, 4);
    ASSERT_EQ(s->players.size(), 1u);
    EXPECT_EQ(s->players[0].name.bytes(), QByteArray("Alice"));
    EXPECT_EQ(s->players[0].time.bytes(), QByteArray("10000"));
}

// --- Savage

TEST(Savage, KeysRacesAndTeamLines)
{
    QByteArray reply("\x9e\x4c\x23\x00\x00", 5);
    reply += QByteArray(7, 'x');
    // Each key is followed by 0xFE and its value by 0xFF. The literal is split so that the digits
    // and 'b' after "\xfe" are not read as part of a hex escape.
    reply += "name\xfeSav Server\xff"
             "race1\xfehuman\xff"
             "race2\xfe"
             "beast\xff"
             "cnum\xfe"
             "3\xff"
             "cmax\xfe"
             "16\xff";
    // The players value lists a "Team N (Race)" header and then the names under that team; each
    // name takes the race from its header.
    reply += "players\xfeTeam 1 (Humans)\nAnna\nTeam 2 (Beasts)\nBert\nCarl\n";
    auto s = parsed("savage", reply);
    EXPECT_EQ(s->hostname.bytes(), QByteArray("Sav Server"));
    EXPECT_EQ(s->servertype, 'H');
    EXPECT_EQ(s->ostype, 'B');
    EXPECT_EQ(s->actplayers, 3);
    ASSERT_EQ(s->players.size(), 3u);
    EXPECT_EQ(s->players[0].name.bytes(), QByteArray("Anna"));
    EXPECT_EQ(s->players[0].team.bytes(), QByteArray("Humans  "));
    EXPECT_EQ(s->players[2].team.bytes(), QByteArray("Beasts  "));
    // Player ids count from 1 in reply order, so the third name, Carl, gets id 3.
    EXPECT_EQ(s->players[2].id, 3);
}

// --- Half-Life

TEST(HalfLifePlayers, ConnectionTimeText)
{
    // 3725.4 seconds drops its fraction to 3725 = 3600 + 2×60 + 5, giving "1:02:05". NaN, infinity
    // and negative times all give zero.
    EXPECT_EQ(parse::connectionTime(3725.4f), QByteArray("1:02:05"));
    EXPECT_EQ(parse::connectionTime(59.0f), QByteArray("0:00:59"));
    EXPECT_EQ(parse::connectionTime(std::numeric_limits<float>::quiet_NaN()), QByteArray("0:00:00"));
    EXPECT_EQ(parse::connectionTime(std::numeric_limits<float>::infinity()), QByteArray("0:00:00"));
    EXPECT_EQ(parse::connectionTime(-5.0f), QByteArray("0:00:00"));
    // One player named X, with le32(3) and a float time of -1; a negative time read from a reply
    // also shows as zero.
    const QByteArray reply = kFF4 + "D" + char(1) + char(0) + B("X\0"sv) + le32(3) + f32(-1.0f);
    auto s = parsed("hl_players", reply);
    EXPECT_EQ(s->players[0].time.bytes(), QByteArray("0:00:00"));
}

TEST(HalfLifePlayers, CountZeroGivesNothingToPlace)
{
    // A player count of zero gives the Nothing verdict, not Failed.
    const ParseResult r = parseAs("hl_players", kFF4 + "D" + char(0));
    EXPECT_EQ(r.verdict, ParseVerdict::Nothing);
}

TEST(HalfLifeRules, KeysLowerCaseAsciiOnlyForEveryByte)
{
    // Every byte a key can hold, in keys of stored length and beyond, at each
    // alignment; only 'A'..'Z' change.
    QByteArray every;
    // Every byte from 0x21 to 0xFF, so no space or control byte appears in a key.
    for (int c = 0x21; c <= 0xFF; ++c)
        every += char(c);
    // The rule count bytes are zero, yet the test expects every pair back.
    QByteArray reply = kFF4 + "E" + char(0) + char(0);
    QList<QByteArray> keys;
    for (qsizetype at = 0; at < every.size(); at += 7) {
        // Keys start at every 7th byte with length 1 + at % 61; for example at = 56 gives 57
        // bytes, so some keys exceed the 50 that are stored.
        keys += every.mid(at, 1 + at % 61);
        reply += keys.back() + '\0' + "v" + '\0';
    }
    auto s = parsed("hl_rules", reply);
    ASSERT_EQ(s->rules.size(), size_t(keys.size()));
    for (qsizetype i = 0; i < keys.size(); ++i)
        EXPECT_EQ(s->rules[size_t(i)].key.bytes(),
                  keys[i].toLower().first(qMin<qsizetype>(keys[i].size(), 50)));
}

TEST(HalfLifeRules, ReservedSlotsCheatingDeathAndPublicSlots)
{
    // "2.000000" is read as 2 reserved slots. cdversion and cdrequired 1 give "Cheating Death
    // Required" at version 4.3, cdrequiredversion "auto" keeps 4.3, and "18.0" gives 18 public
    // slots along with the key that set them.
    QByteArray reply = kFF4 + "E" + B("\x05\x00"sv);
    reply += B("amx_real_res_slots\0"
               "2.000000\0"sv);
    reply += B("cdversion\0"
               "4.3\0"sv);
    reply += B("cdrequired\0"
               "1\0"sv);
    reply += B("cdrequiredversion\0auto\0"sv);
    reply += B("sv_visiblemaxplayers\0"
               "18.0\0"sv);
    auto rules = parsed("hl_rules", reply);
    EXPECT_EQ(rules->resplayers, 2);
    EXPECT_EQ(rules->anticheatver.bytes(), QByteArray("4.3")); // "auto" changes nothing
    EXPECT_EQ(rules->anticheat.bytes(), QByteArray("Cheating Death Required"));
    EXPECT_EQ(rules->publicslots, 18);
    EXPECT_EQ(rules->publicslotskey.bytes(), QByteArray("sv_visiblemaxplayers"));

    Tserverdata listed;
    listed.maxplayers = 20;
    // Merging these rules onto a listed record with 20 slots keeps 2 reserved.
    listed.mergeRulesFrom(*rules);
    EXPECT_EQ(listed.resplayers, 2);
}

TEST(HalfLifeRules, VisibleMaxPlayersSixteenOfTwenty)
{
    // With only sv_visiblemaxplayers 16, merging onto 20 slots gives 20 - 16 = 4 reserved.
    auto rules = parsed("hl_rules", kFF4 + "E" +
                                        B("\x01\x00sv_visiblemaxplayers\0"
                                          "16\0"sv));
    Tserverdata listed;
    listed.maxplayers = 20;
    listed.mergeRulesFrom(*rules);
    EXPECT_EQ(listed.resplayers, 4);
}

TEST(HalfLifeRules, UnterminatedValueIsEmptyAndEnds)
{
    // The last value "2" has no closing NUL, so the test expects an empty value and no further
    // pairs.
    auto rules = parsed("hl_rules", kFF4 + "E" +
                                        B("\x02\x00"
                                          "a\0"
                                          "1\0"
                                          "b\0"
                                          "2"sv));
    ASSERT_EQ(rules->rules.size(), 2u);
    EXPECT_EQ(rules->rules[1].key.bytes(), QByteArray("b"));
    EXPECT_TRUE(rules->rules[1].value.isEmpty());
}

TEST(HalfLifeDetails, SecureFlagGivesVac)
{
    // After the address, host, map, game directory and description come the number and flag bytes;
    // the test expects VAC, three bots and version 47 from them.
    QByteArray reply = kFF4 + B("m1.2.3.4:27015\0Host\0map\0CSTRIKE\0Counter\0"sv);
    reply += B("\x05\x10\x2f"
               "dl\x00\x00\x01\x03"sv);
    auto s = parsed("hl_details", reply);
    // The game directory is lower-cased into modtype.
    EXPECT_EQ(s->modtype.bytes(), QByteArray("cstrike"));
    EXPECT_EQ(s->anticheat.bytes(), QByteArray("VAC"));
    EXPECT_EQ(s->anticheatver.bytes(), QByteArray(""));
    EXPECT_EQ(s->botplayers, 3);
    EXPECT_EQ(s->serverver.bytes(), QByteArray("47"));
}

TEST(HalfLifeInfoString, KeysAndSecure)
{
    const QByteArray reply =
        kFF4 + B("infostringresponse\0"sv) +
        "\\protocol\\46\\hostname\\Old\\players\\0\\max\\12\\type\\dedicated\\secure\\1\\map\\c1a0";
    // Bytes after the NUL that ends the info string are ignored.
    auto s = parsed("hl_infostring", reply + B("\0junk"sv));
    // Protocol 46 with secure 1 gives "46 (secure)" and VAC, and type "dedicated" gives 'd'.
    EXPECT_EQ(s->serverver.bytes(), QByteArray("46 (secure)"));
    EXPECT_EQ(s->anticheat.bytes(), QByteArray("VAC"));
    EXPECT_EQ(s->servertype, 'd');
    EXPECT_EQ(s->map.bytes(), QByteArray("c1a0"));
    EXPECT_EQ(s->actplayers, 0);
}

// --- GameSpy

TEST(GameSpy, PlayersByNumberAndPlayerKeysAsRules)
{
    // player_N, frags_N and ping_N fill player N. frags becomes the score, and the per-player keys
    // also stay as rules.
    const QByteArray reply =
        "\\hostname\\H\\numplayers\\2\\player_0\\A\\frags_0\\5\\player_1\\B\\ping_1\\40\\final\\";
    auto s = parsed("gamespy", reply);
    ASSERT_EQ(s->players.size(), 2u);
    EXPECT_EQ(s->players[0].id, 0);
    EXPECT_EQ(s->players[0].name.bytes(), QByteArray("A"));
    EXPECT_EQ(s->players[0].score, 5);
    EXPECT_EQ(s->players[1].id, 1);
    EXPECT_EQ(s->players[1].ping, 40);
    EXPECT_NE(s->findRule("frags_0"), nullptr);
}

TEST(GameSpy, PlayerNumberBeyondTheStoredKeyLengthStillCounts)
{
    // The number sits past the 50 bytes a rule key keeps.
    const QByteArray key = "PING_" + QByteArray(50, ' ') + "2";
    // The prefix is upper case yet still matched. hostname is the first rule, so the long key is
    // the second.
    auto s = parsed("gamespy", "\\hostname\\H\\" + key + "\\33\\final\\");
    ASSERT_EQ(s->players.size(), 1u);
    EXPECT_EQ(s->players[0].id, 2);
    EXPECT_EQ(s->players[0].ping, 33);
    ASSERT_GE(s->rules.size(), 2u);
    EXPECT_EQ(s->rules[1].key.bytes(), key.toLower().first(50));
}

TEST(GameSpy, NegativeFragsLeaveScoreZero)
{
    // Negative frags leave the score at its zero default.
    auto s = parsed("gamespy", "\\player_0\\A\\frags_0\\-3");
    EXPECT_EQ(s->players[0].score, 0);
}

TEST(GameSpy, Battlefield1942StopsAtPlayersBeyondTheCount)
{
    // Battlefield 1942 stops at playername_5, which is beyond numplayers 2, so the mapname after
    // it is never read.
    auto s = parsed("gamespy",
                    "\\gamename\\bfield1942\\numplayers\\2\\playername_0\\A\\playername_5\\Z\\mapname\\m");
    EXPECT_EQ(s->players.size(), 1u);
    EXPECT_TRUE(s->map.isEmpty());
}

TEST(GameSpy, HaloAndBattlefrontDetection)
{
    // A gamever of this form marks Halo, and the mere presence of swbregion marks Battlefront,
    // even with an empty value.
    EXPECT_EQ(parsed("gamespy", "\\gamever\\01.00.09.0620")->gametype.bytes(), QByteArray("HALO"));
    EXPECT_EQ(parsed("gamespy", "\\swbregion\\")->gametype.bytes(), QByteArray("SWB"));
}

TEST(GameSpy, Descent3PseudoPlayerIsDropped)
{
    // "-Server-" with team -1 is dropped, and the test expects 3 players to become 2 and 9 slots
    // to become 8.
    const QByteArray reply = "\\numplayers\\3\\maxplayers\\9\\player_0\\-Server-\\ping_0\\0\\team_0\\-"
                             "1\\player_1\\Real\\ping_1\\50";
    auto s = parsed("gamespy", reply);
    ASSERT_EQ(s->players.size(), 1u);
    EXPECT_EQ(s->players[0].name.bytes(), QByteArray("Real"));
    EXPECT_EQ(s->actplayers, 2);
    EXPECT_EQ(s->maxplayers, 8);
    ParseContext keep;
    keep.filterDescent3Server = false;
    // Turning filterDescent3Server off keeps both players.
    EXPECT_EQ(parsed("gamespy", reply, keep)->players.size(), 2u);
}

TEST(GameSpy, BareFinalTrailerIsNothing)
{
    // A reply holding only the final and queryid trailer gives Nothing.
    EXPECT_EQ(parseAs("gamespy", "\\final\\\\queryid\\3.1").verdict, ParseVerdict::Nothing);
}

TEST(GameSpy, EmptyStatusFails)
{
    // An empty status value fails the reply.
    EXPECT_EQ(parseAs("gamespy", "\\hostname\\x\\status\\").verdict, ParseVerdict::Failed);
}

TEST(GameSpy2, NamesArriveLowerCased)
{
    QByteArray reply("\x00\x04\x05\x06\x07", 5);
    // Pairs end with an empty key. The player section names its fields, ends them with an empty
    // name, and then gives each player's values in that same order.
    reply += B("hostname\0Srv\0numplayers\0"
               "1\0\0"sv);
    reply += B("\x00\x01player_\0score_\0\0BIG Name\0"
               "7\0\0"sv);
    auto s = parsed("gamespy2", reply);
    EXPECT_EQ(s->hostname.bytes(), QByteArray("Srv"));
    ASSERT_EQ(s->players.size(), 1u);
    // The test expects the name lower-cased.
    EXPECT_EQ(s->players[0].name.bytes(), QByteArray("big name"));
    EXPECT_EQ(s->players[0].score, 7);
    EXPECT_EQ(s->players[0].id, 0);
}

// --- Tribes

QByteArray pascal(const QByteArray &text)
{
    // One length byte and then the text; every text here is short.
    return char(text.size()) + text;
}

QByteArray tribesReply(int players, const QByteArray &playerBytes)
{
    QByteArray r = "c**b";
    // Spaces around the host name are trimmed to "My Tribes".
    r += pascal("Tribes") + pascal("1.11") + pascal(" My Tribes ");
    r += char(1);       // dedicated
    r += char(0);       // no password
    r += char(players); // players
    r += char(32);      // slots
    r += QByteArray(2, '\0');
    r += pascal("base") + pascal("CTF") + pascal("Raindance") + pascal("");
    r += char(2) + pascal("") + pascal("");
    // The team list pairs a name with a score; the index a player carries picks from it in this
    // order.
    r += pascal("Blood Eagle") + pascal("3") + pascal("Diamond Sword") + pascal("1");
    return r + playerBytes;
}

TEST(Tribes, NoPlayersStillParses)
{
    auto s = parsed("tribes", tribesReply(0, {}));
    EXPECT_EQ(s->hostname.bytes(), QByteArray("My Tribes"));
    EXPECT_EQ(s->servertype, 'd');
    EXPECT_EQ(s->passworded, 0);
    EXPECT_EQ(s->maxplayers, 32);
    EXPECT_EQ(s->map.bytes(), QByteArray("Raindance"));
    EXPECT_EQ(s->actplayers, 0);
}

TEST(Tribes, TeamsPingsAndScores)
{
    QByteArray players;
    // Each player record holds a ping byte, a zero byte, a team byte, the name and a text line.
    // The test expects ping 100 from the byte 25, team 1 as the second team (Diamond Sword) and
    // 12.6 rounded to 13.
    players += char(25) + QByteArray(1, '\0') + char(1) + pascal("Alpha") + pascal("Alpha 12.6\t3");
    // Team byte 0xFF is an observer, and a text that is not a number after the name leaves the
    // score at 0.
    players += char(10) + QByteArray(1, '\0') + char(0xFF) + pascal("Watcher") + pascal("Watcher x");
    auto s = parsed("tribes", tribesReply(2, players));
    ASSERT_EQ(s->players.size(), 2u);
    EXPECT_EQ(s->players[0].ping, 100);
    EXPECT_EQ(s->players[0].team.bytes(), QByteArray("Diamond Sword"));
    EXPECT_EQ(s->players[0].score, 13);
    EXPECT_EQ(s->players[1].team.bytes(), QByteArray("Observer"));
    EXPECT_EQ(s->players[1].score, 0);
}

TEST(Tribes, PlayerCountBeyondTheDataFails)
{
    // A count of 3 with no player bytes after it fails the reply.
    EXPECT_EQ(parseAs("tribes", tribesReply(3, {})).verdict, ParseVerdict::Failed);
}

// --- Country

TEST(Country, LookedUpForServersButNotForRules)
{
    ParseContext context;
    context.country = [](const QByteArray &ip) {
        return ip == "127.0.0.1" ? QByteArray("DE") : QByteArray();
    };
    EXPECT_EQ(parsed("q3", status("\\sv_hostname\\x"), context)->country.bytes(), QByteArray("DE"));
    EXPECT_TRUE(parsed("hl_rules",
                       kFF4 + "E" +
                           B("\x01\x00"
                             "a\0"
                             "1\0"sv),
                       context)
                    ->country.isEmpty());
}

} // namespace

TEST(ParseNumber, ReadsEveryTextAsTheGeneralIntegerReaderDoes)
{
    // Scores, pings and counts: the short decimals taken directly and the
    // rest (signs, overflow, stray bytes) must come out the same.
    const char *texts[] = {"0",
                           "7",
                           "-0",
                           "-12",
                           "123456789",
                           "-123456789",
                           "1234567890",
                           "2147483647",
                           "2147483648",
                           "-2147483648",
                           "-2147483649",
                           "0000000001",
                           "00000000012",
                           "+5",
                           "+-5",
                           "-+5",
                           "--5",
                           "-",
                           "+",
                           "",
                           "   ",
                           " 42 ",
                           "\t-3\n",
                           "4 2",
                           "4x",
                           "x4",
                           "0x10",
                           "1e3",
                           "1.5",
                           "\xB9",
                           "99999999999999999999"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const QByteArrayView view(text);
        bool ok = false;
        // The reference result is QByteArrayView::toInt in base 10 on the trimmed text. Where it
        // succeeds, number must give the same value, and where it fails, number must throw
        // ParseError. The cases cover both int limits, leading zeros, stray signs, blanks and
        // non-digit bytes.
        const int expected = parse::trimmedView(view).toInt(&ok, 10);
        if (ok) {
            EXPECT_EQ(parse::number(view, "value"), expected);
        } else {
            EXPECT_THROW(parse::number(view, "value"), ParseError);
        }
    }
}
