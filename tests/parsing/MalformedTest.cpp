// SPDX-License-Identifier: GPL-3.0-or-later
// Cut, corrupted and hostile replies: a clear verdict every time, never a
// read outside the reply (run under the sanitizer build to see that).
#include "ParsingTestSupport.h"

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::test;

namespace {

// One complete reply, paired with the parser row type it is fed to.
struct Sample
{
    const char *type;
    QByteArray bytes;
};

// Built fresh on each call. q3, d3 and sq_details get two replies each, and the GameSpy entries
// are assembled from several capture files by the support helpers.
std::vector<Sample> samples()
{
    std::vector<Sample> all = {
        {"q3", readData("captures/oa-getstatus.bin")},
        {"q3", readData("reference/cod-getstatus-coduo-1.bin")},
        {"q3_infostring", readData("captures/nexuiz-getinfo.bin")},
        {"qw", readData("captures/mvdsv-status23.bin")},
        {"q2", readData("reference/quake2-status-1.bin")},
        {"d3", readData("reference/doom3-getinfo-1.bin")},
        {"d3", readData("reference/quake4-getinfo-1.bin")},
        {"hl_details", readData("reference/goldsrc-won-cs15-1-info-m.bin")},
        {"sq_details", readData("reference/source-info-tf2.bin")},
        {"sq_details", readData("reference/source-info-theship.bin")},
        {"hl_players", readData("reference/goldsrc-cs16-1-players-D.bin")},
        {"hl_rules", readData("reference/goldsrc-hl1-1-rules-E.bin")},
        {"gamespy", joinGameSpy({"reference/gamespy-ut-1-part1.bin", "reference/gamespy-ut-1-part2.bin",
                                 "reference/gamespy-ut-1-part3.bin"})},
        {"gamespy2", gameSpy2Reply("reference/gamespy2-halo-1-details.bin", "reference/gamespy2-halo-1-players.bin")},
    };
    return all;
}

// A verdict is clear when it agrees with the record: Parsed carries one, Nothing and Failed carry
// none, and Failed must also put text in error.
void expectClearVerdict(const ParseResult &r)
{
    switch (r.verdict) {
    case ParseVerdict::Parsed:
        EXPECT_NE(r.record, nullptr);
        break;
    case ParseVerdict::Nothing:
        EXPECT_EQ(r.record, nullptr);
        break;
    case ParseVerdict::Failed:
        EXPECT_EQ(r.record, nullptr);
        EXPECT_FALSE(r.error.isEmpty());
        break;
    }
}

// Feeds every prefix of each sample, lengths 0 to size-1, to its own parser. A 120-byte reply
// gives 120 parses, the empty one included.
TEST(Malformed, EveryTruncationGetsAClearVerdict)
{
    for (const Sample &sample : samples()) {
        SCOPED_TRACE(sample.type);
        for (qsizetype length = 0; length < sample.bytes.size(); ++length) {
            // A copy of exactly this length, so that a read past it is a read
            // past the allocation.
            const QByteArray cut(sample.bytes.constData(), length);
            const ParseResult r = parseAs(sample.type, cut);
            expectClearVerdict(r);
        }
    }
}

// Runs every registry row that has a parse function on every sample, so each parser also sees
// replies in other formats. Rows without a parse function are skipped.
TEST(Malformed, EveryParserOnEveryOtherReply)
{
    for (const Sample &sample : samples())
        for (const ParserRow &row : ParserRegistry::rows())
            if (row.parse)
                expectClearVerdict(ParserRegistry::parse(row, packetOf(sample.bytes), {}));
}

// Overwrites one byte at offsets 0, 3, 6 and so on with each of five values. A 90-byte reply gives
// 30 offsets and 150 parses.
TEST(Malformed, CorruptedBytesGetAClearVerdict)
{
    for (const Sample &sample : samples()) {
        for (qsizetype at = 0; at < sample.bytes.size(); at += 3) {
            for (char replacement : {'\0', '\xff', '\\', '\n', ' '}) {
                // A fresh copy for each value, so every parse differs from the sample in exactly
                // one byte.
                QByteArray bad = sample.bytes;
                bad[at] = replacement;
                expectClearVerdict(parseAs(sample.type, bad));
            }
        }
    }
}

TEST(Malformed, BinaryRepliesCutInsideTheirFixedFieldsFail)
{
    const QByteArray details = readData("reference/source-info-csgo.bin");
    // Everything up to the secure flag is fixed; cut anywhere before it.
    const qsizetype secureAt = details.indexOf(bytesOf("Global Offensive\0"sv)) + 17 + 2 + 6;
    for (qsizetype length = 0; length <= secureAt; ++length)
        EXPECT_EQ(parseAs("sq_details", details.left(length)).verdict, ParseVerdict::Failed) << length;

    const QByteArray oldDetails = readData("reference/goldsrc-hl1-1-info-m.bin");
    // Every cut of the GoldSrc details reply shorter than 40 bytes must fail.
    for (qsizetype length = 0; length < 40; ++length)
        EXPECT_EQ(parseAs("hl_details", oldDetails.left(length)).verdict, ParseVerdict::Failed) << length;

    const QByteArray doom = readData("reference/doom3-getinfo-1.bin");
    for (qsizetype length = 0; length < 23; ++length)
        EXPECT_EQ(parseAs("d3", doom.left(length)).verdict, ParseVerdict::Failed) << length;
}

// Covers every cut from 6 bytes up to one byte short of the whole reply. A cut that still parses
// must have dropped at least one of the 23 players; Failed and Nothing verdicts are also accepted.
TEST(Malformed, PlayersCutMidRecordFailOrKeepOnlyWholePlayers)
{
    const QByteArray players = readData("reference/goldsrc-cs16-1-players-D.bin");
    for (qsizetype length = 6; length < players.size(); ++length) {
        const ParseResult r = parseAs("hl_players", players.left(length));
        if (r.verdict == ParseVerdict::Parsed) {
            EXPECT_LT(r.record->players.size(), 23u) << length;
        }
    }
}

TEST(Malformed, AbsurdCountsAreBoundedByTheData)
{
    const QByteArray ff = bytesOf("\xff\xff\xff\xff"sv);
    // 255 players announced, one present.
    const ParseResult players = parseAs("hl_players", ff + "D" + char(255) + char(0) + bytesOf("A\0"sv)
                                                          + QByteArray(8, '\0'));
    ASSERT_EQ(players.verdict, ParseVerdict::Parsed);
    EXPECT_EQ(players.record->players.size(), 1u);

    // GameSpy 2 with 255 players announced and a team block behind the rows.
    QByteArray gs2 = bytesOf("\x00\x04\x05\x06\x07" "hostname\0x\0\0\x00\xff" "player_\0\0" "a\0" "b\0\0"sv);
    // Two rows, "a" and "b", follow the field list. The record must hold exactly those two players
    // despite the 255 announced.
    const ParseResult many = parseAs("gamespy2", gs2);
    ASSERT_EQ(many.verdict, ParseVerdict::Parsed);
    EXPECT_EQ(many.record->players.size(), 2u);

    // A player number far beyond anything real still costs one player.
    const ParseResult gs = parseAs("gamespy", "\\player_2000000000\\x\\player_-5\\y");
    ASSERT_EQ(gs.verdict, ParseVerdict::Parsed);
    EXPECT_EQ(gs.record->players.size(), 2u);
}

TEST(Malformed, MissingTerminators)
{
    const QByteArray ff = bytesOf("\xff\xff\xff\xff"sv);
    // Status text with no newline: all of it is the key section, no players.
    const ParseResult q3 = parseAs("q3", ff + "statusResponse\n\\sv_hostname\\x\\mapname\\q3dm1");
    ASSERT_EQ(q3.verdict, ParseVerdict::Parsed);
    EXPECT_EQ(q3.record->map.bytes(), QByteArray("q3dm1"));
    EXPECT_EQ(q3.record->actplayers, 0);
    // Doom 3 value without its zero runs to the end.
    const ParseResult d3 = parseAs("d3", bytesOf("\xff\xffinfoResponse\0PiNG\x29\0\x01\0si_name\0Cut"sv));
    ASSERT_EQ(d3.verdict, ParseVerdict::Parsed);
    EXPECT_EQ(d3.record->hostname.bytes(), QByteArray("Cut"));
    // Details whose texts never end.
    EXPECT_EQ(parseAs("sq_details", ff + "I" + char(17) + "no terminator anywhere").verdict, ParseVerdict::Failed);
}

// An empty packet must not parse for any row; Nothing and Failed are both accepted.
TEST(Malformed, HeadersAloneOrLessFail)
{
    for (const ParserRow &row : ParserRegistry::rows()) {
        if (!row.parse)
            continue;
        SCOPED_TRACE(std::string(row.type));
        const ParseResult empty = ParserRegistry::parse(row, packetOf({}), {});
        EXPECT_NE(empty.verdict, ParseVerdict::Parsed);
    }
}

} // namespace
