// SPDX-License-Identifier: GPL-3.0-or-later
// Half-Life and Source players and rules replies, split ones reassembled.
#include "ParsingTestSupport.h"

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::test;

namespace {

// One expected players reply. Its bytes come from a function, so a fixture file is read only when
// the test instance that uses it runs.
struct PlayersCase
{
    const char *name;
    std::function<QByteArray()> bytes;
    // Expected number of players. Ids run from 1 to count, so this is also the last player's id.
    int count;
    const char *firstName;
    int firstScore;
    // Compared as the bytes of the time text, such as "0:08:34".
    const char *firstTime;
    // Null skips the last-name check, as for the reassembled CS:GO reply.
    const char *lastName;
};

// clang-format off
const std::vector<PlayersCase> &playerCases()
{
    // Built once on first call and then shared. INSTANTIATE_TEST_SUITE_P needs its size when
    // instances are registered, and each instance indexes into it by its parameter.
    static const std::vector<PlayersCase> all = {
        {"source-players-wiki", [] { return readData("reference/source-players-wiki.bin"); },
         2, "[D]---->T.N.W<----", 14, "0:08:34", "Killer !!!"},
        {"goldsrc-cs16-1", [] { return readData("reference/goldsrc-cs16-1-players-D.bin"); },
         23, "|SgK| Vicking **PT**", 10, "0:15:18", "Ze Alves"},
        {"goldsrc-cs16-2", [] { return readData("reference/goldsrc-cs16-2-players-D.bin"); },
         23, "Rewel", 30, "1:12:08", "TIC TAC.STK.435.((((<>))))>k"},
        {"goldsrc-hl1-1", [] { return readData("reference/goldsrc-hl1-1-players-D.bin"); },
         26, "Rider", 6, "2:24:01", "SMERTb_BPArAM"},
        {"goldsrc-won-cs15-1", [] { return readData("reference/goldsrc-won-cs15-1-players-D.bin"); },
         7, "~Aktas,`+Ajm;?` ^^", 12, "0:12:58", "~sadeceiz|e."},
        {"goldsrc-won-cs15-2", [] { return readData("reference/goldsrc-won-cs15-2-players-D.bin"); },
         5, "~[`]~ -Agr!Ly :}}}", 0, "0:00:29", "`- Realize -` # Druq ~C~"},
        {"source-players-csgo-split", [] {
             // Two Source parts, each with its 12-byte split header dropped, joined in part order
             // the way the identifier hands them over.
             return joinSplit({"reference/source-players-csgo-split-part0.bin",
                               "reference/source-players-csgo-split-part1.bin"}, kSourceSplitHeader); },
         58, "Zien", 0, "3:12:18", nullptr},
    };
    return all;
}
// clang-format on

class Players : public testing::TestWithParam<size_t>
{
};

// Parses each case as hl_players. It checks the count, the first player's name, score, time, ping
// and id, the last id and, when given, the last name.
TEST_P(Players, ListEveryPlayerWithScoreAndTime)
{
    const PlayersCase &c = playerCases()[GetParam()];
    SCOPED_TRACE(c.name);
    const ParseResult r = parseAs("hl_players", c.bytes());
    // ASSERT stops the test before record is dereferenced when parsing did not succeed, and prints
    // the parser's error text.
    ASSERT_EQ(r.verdict, ParseVerdict::Parsed) << r.error.toStdString();
    const auto &players = r.record->players;
    // Asserted before front() and back() are used. Every case expects at least two players, so
    // both exist once the count matches.
    ASSERT_EQ(int(players.size()), c.count);
    EXPECT_EQ(players.front().name.bytes(), QByteArray(c.firstName));
    EXPECT_EQ(players.front().score, c.firstScore);
    EXPECT_EQ(players.front().time.bytes(), QByteArray(c.firstTime));
    // Every case expects the first player's ping to be 0.
    EXPECT_EQ(players.front().ping, 0);
    EXPECT_EQ(players.front().id, 1);
    // Ids are numbered from 1 in reply order: goldsrc-cs16-1, with 23 players, must end on id 23.
    EXPECT_EQ(players.back().id, c.count);
    if (c.lastName) {
        EXPECT_EQ(players.back().name.bytes(), QByteArray(c.lastName));
    }
    // A players-only record claims nothing about the server.
    EXPECT_EQ(r.record->actplayers, -1);
    EXPECT_TRUE(r.record->rules.empty());
}

// Range(0, size) yields 0 to size-1, one instance per entry of playerCases().
INSTANTIATE_TEST_SUITE_P(Replies, Players, testing::Range<size_t>(0, playerCases().size()));

// Looks for a full-width name in the reassembled CS:GO reply. It compares against the name's UTF-8
// encoding, so the stored bytes must match that encoding exactly.
TEST(Players, Utf8NamesKeepTheirBytes)
{
    const ParseResult r = parseAs("hl_players", joinSplit({"reference/source-players-csgo-split-part0.bin",
                                                           "reference/source-players-csgo-split-part1.bin"},
                                                          kSourceSplitHeader));
    ASSERT_EQ(r.verdict, ParseVerdict::Parsed);
    bool found = false;
    // Once found is true it stays true, and the || skips the comparison for the remaining players.
    for (const Tplayerdata &p : r.record->players)
        found = found || p.name.bytes() == QStringLiteral("Ｄｏｆｆｙ").toUtf8();
    EXPECT_TRUE(found);
}

// One expected rules reply. A null firstKey skips the key and value check, as it does for every
// case but the first.
struct RulesCase
{
    const char *name;
    std::function<QByteArray()> bytes;
    // size_t, so it compares directly with rules.size().
    size_t count;
    const char *firstKey;
    const char *firstValue;
};

// clang-format off
const std::vector<RulesCase> &ruleCases()
{
    // Built once, like playerCases(). GoldSrc parts drop a 9-byte split header and Source parts a
    // 12-byte one.
    static const std::vector<RulesCase> all = {
        {"source-rules-wiki-cs16", [] { return readData("reference/source-rules-wiki-cs16.bin"); },
         93, "_tutor_bomb_viewable_check_interval", "0.5"},
        {"goldsrc-hl1-1-rules", [] { return readData("reference/goldsrc-hl1-1-rules-E.bin"); },
         61, nullptr, nullptr},
        {"goldsrc-cs16-1-rules-split", [] {
             return joinSplit({"reference/goldsrc-cs16-1-rules-split-part0.bin",
                               "reference/goldsrc-cs16-1-rules-split-part1.bin"}, kGoldSrcSplitHeader); },
         98, nullptr, nullptr},
        {"goldsrc-cs16-2-rules-split", [] {
             return joinSplit({"reference/goldsrc-cs16-2-rules-split-part0.bin",
                               "reference/goldsrc-cs16-2-rules-split-part1.bin"}, kGoldSrcSplitHeader); },
         95, nullptr, nullptr},
        {"goldsrc-won-cs15-1-rules-split", [] {
             return joinSplit({"reference/goldsrc-won-cs15-1-rules-split-part0.bin",
                               "reference/goldsrc-won-cs15-1-rules-split-part1.bin"}, kGoldSrcSplitHeader); },
         94, nullptr, nullptr},
        {"goldsrc-won-cs15-2-rules-split", [] {
             return joinSplit({"reference/goldsrc-won-cs15-2-rules-split-part0.bin",
                               "reference/goldsrc-won-cs15-2-rules-split-part1.bin"}, kGoldSrcSplitHeader); },
         94, nullptr, nullptr},
        {"source-rules-tf2-split", [] {
             // The TF2 rules reply comes in six parts, files part0 to part5.
             QStringList parts;
             for (int i = 0; i < 6; ++i)
                 parts << QStringLiteral("reference/source-rules-tf2-split-part%1.bin").arg(i);
             return joinSplit(parts, kSourceSplitHeader); },
         261, nullptr, nullptr},
    };
    return all;
}
// clang-format on

class Rules : public testing::TestWithParam<size_t>
{
};

// Checks each case's rule count and, where given, that the record's first rule is the reply's
// first key and value.
TEST_P(Rules, KeepEveryRuleInReplyOrder)
{
    const RulesCase &c = ruleCases()[GetParam()];
    SCOPED_TRACE(c.name);
    const ParseResult r = parseAs("hl_rules", c.bytes());
    ASSERT_EQ(r.verdict, ParseVerdict::Parsed) << r.error.toStdString();
    EXPECT_EQ(r.record->rules.size(), c.count);
    if (c.firstKey) {
        EXPECT_EQ(r.record->rules.front().key.bytes(), QByteArray(c.firstKey));
        EXPECT_EQ(r.record->rules.front().value.bytes(), QByteArray(c.firstValue));
    }
    // Rules replies never look up a country.
    EXPECT_TRUE(r.record->country.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Replies, Rules, testing::Range<size_t>(0, ruleCases().size()));

// Looks up two rules by lower-case name in the six-part TF2 reply. ASSERT_NE keeps the value
// checks from dereferencing a null result.
TEST(Rules, Tf2ValuesLandUnderLowerCaseKeys)
{
    QStringList parts;
    for (int i = 0; i < 6; ++i)
        parts << QStringLiteral("reference/source-rules-tf2-split-part%1.bin").arg(i);
    const ParseResult r = parseAs("hl_rules", joinSplit(parts, kSourceSplitHeader));
    ASSERT_EQ(r.verdict, ParseVerdict::Parsed);
    ASSERT_NE(r.record->findRule("anti_f2p_version"), nullptr);
    EXPECT_EQ(r.record->findRule("anti_f2p_version")->value.bytes(), QByteArray("2.1.0"));
    ASSERT_NE(r.record->findRule("mp_teamlist"), nullptr);
    EXPECT_EQ(r.record->findRule("mp_teamlist")->value.bytes(), QByteArray("hgrunt;scientist"));
}

} // namespace
