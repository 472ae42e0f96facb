// SPDX-License-Identifier: GPL-3.0-or-later
// --decode of captured and published replies, checked for the values their
// notes name; split and multi-part sets are given out of order.
#include "CliRunner.h"
#include "support/TestData.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace vantix::test;

namespace {

// Null hostname, firstPlayer and ruleKey skip those checks, and a null game omits --game. Partial
// split sets expect empty hostname and map and -1 for both player totals.
struct DecodeCase
{
    const char *name;
    QStringList files; // relative to tests/data, in the order given
    const char *game;
    const char *hostname;
    const char *map;
    int actplayers;
    int maxplayers;
    int playerCount; // -1: not checked
    int ruleCount;   // -1: not checked
    const char *firstPlayer;
    const char *ruleKey;
    const char *ruleValue;
};

// clang-format off
const std::vector<DecodeCase> &cases()
{
    // Built once on first call; the suite below takes its parameter range from this vector's size.
    static const std::vector<DecodeCase> all = {
        {"oa-getstatus", {"captures/oa-getstatus.bin"}, nullptr,
         "Peer OA 27960", "oasago2", 3, 12, 3, 43, "^1Red^7Sarge", "sv_hostname", "^1Peer ^3OA ^727960"},
        {"quake3-getstatus-1", {"reference/quake3-getstatus-1.bin"}, nullptr,
         "XXXADULTS*ONLYXXX", "q3tourney4", 10, 64, 10, -1, nullptr, nullptr, nullptr},
        {"mvdsv-status", {"captures/mvdsv-status.bin"}, nullptr,
         "peer qw 27500", "start", 2, 8, 2, -1, nullptr, nullptr, nullptr},
        {"quakeworld-status-megatf", {"reference/quakeworld-status-megatf.bin"}, nullptr,
         "tastyspleen.net::MegaTF Co-Op", "rock2a_coop", 3, 26, 3, -1, "TempesT", "*gamedir", "fortress"},
        {"quake2-status-1", {"reference/quake2-status-1.bin"}, nullptr,
         "tastyspleen.net::dm", "q2dm6", 11, 17, 11, -1, "WallFly[BZZZ]", nullptr, nullptr},
        {"doom3-getinfo-1", {"reference/doom3-getinfo-1.bin"}, nullptr,
         "^1ETS^9|^0Eur^1ope^0an Tour^1nam^0ent ^1Squ^0ad^1!", "game/mp/d3dm3", 0, 4, 0, 27, nullptr,
         ".location", "Germany"},
        {"quake4-getinfo-1", {"reference/quake4-getinfo-1.bin"}, nullptr,
         "^3Funhouse Test ^1Try It --- ^2Mikey Likes it", "mp/q4dm10", 7, 12, 7, -1, "spaniard", nullptr, nullptr},
        {"source-info-csgo", {"reference/source-info-csgo.bin"}, nullptr,
         "BombGame by xPaw & Co.", "de_dust2", 0, 16, 0, -1, nullptr, nullptr, nullptr},
        {"goldsrc-hl1-1 info, players and rules", {"reference/goldsrc-hl1-1-rules-E.bin",
         "reference/goldsrc-hl1-1-players-D.bin", "reference/goldsrc-hl1-1-info-m.bin"}, nullptr,
         "-=Bloody Game - [Half-Life] [1000FPS]=-", "bounce", 26, 32, 26, 61, "Rider", nullptr, nullptr},
        {"source-rules-tf2-split shuffled", {"reference/source-rules-tf2-split-part4.bin",
         "reference/source-rules-tf2-split-part1.bin", "reference/source-rules-tf2-split-part5.bin",
         "reference/source-rules-tf2-split-part0.bin", "reference/source-rules-tf2-split-part3.bin",
         "reference/source-rules-tf2-split-part2.bin"}, nullptr,
         "", "", -1, -1, 0, 261, nullptr, "anti_f2p_version", "2.1.0"},
        {"goldsrc-cs16-1-rules-split reversed", {"reference/goldsrc-cs16-1-rules-split-part1.bin",
         "reference/goldsrc-cs16-1-rules-split-part0.bin"}, nullptr,
         "", "", -1, -1, 0, 98, nullptr, nullptr, nullptr},
        {"source-players-csgo-split reversed", {"reference/source-players-csgo-split-part1.bin",
         "reference/source-players-csgo-split-part0.bin"}, nullptr,
         "", "", -1, -1, 58, -1, "Zien", nullptr, nullptr},
        {"gamespy-ut-1 shuffled", {"reference/gamespy-ut-1-part3.bin", "reference/gamespy-ut-1-part1.bin",
         "reference/gamespy-ut-1-part2.bin"}, nullptr,
         nullptr, "CTF-w00tabulousFixed", 11, 13, 11, -1, nullptr, nullptr, nullptr},
        {"gamespy2-halo-1 (foreign request id)", {"reference/gamespy2-halo-1-details.bin",
         "reference/gamespy2-halo-1-players.bin"}, "GS",
         "!", "bloodgulch", 13, 16, 13, -1, "hooded_claw", nullptr, nullptr},
    };
    return all;
}
// clang-format on

QStringList pathsOf(const QStringList &files)
{
    // Each name is resolved through dataPath, keeping the given order, since that order is what
    // the case tests.
    QStringList out;
    for (const QString &f : files)
        out << dataPath(f);
    return out;
}

// The parameter is an index into cases().
class Decode : public testing::TestWithParam<size_t>
{
};

TEST_P(Decode, PrintsTheValuesTheCaptureNotesName)
{
    const DecodeCase &c = cases()[GetParam()];
    SCOPED_TRACE(c.name);
    // JSON output is always requested; every file of a case goes into one --decode run, so all the
    // parts meet in a single decode.
    QStringList args{QStringLiteral("--json")};
    if (c.game)
        args << QStringLiteral("--game") << QString::fromLatin1(c.game);
    args << QStringLiteral("--decode") << pathsOf(c.files);
    const CliResult r = runCli(args);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray all = r.json();
    // All the parts of a case must decode to exactly one record.
    ASSERT_EQ(all.size(), 1) << r.out.toStdString();
    const QJsonObject s = all.first().toObject();
    if (c.hostname) {
        EXPECT_EQ(s.value("hostname").toString(), QString::fromLatin1(c.hostname));
    }
    // The map is always checked; a null map would compare against an empty string.
    EXPECT_EQ(s.value("map").toString(), QString::fromLatin1(c.map));
    EXPECT_EQ(s.value("actplayers").toInt(), c.actplayers);
    EXPECT_EQ(s.value("maxplayers").toInt(), c.maxplayers);
    const QJsonArray players = s.value("players").toArray();
    if (c.playerCount >= 0) {
        EXPECT_EQ(players.size(), c.playerCount);
    }
    if (c.firstPlayer) {
        ASSERT_FALSE(players.isEmpty());
        EXPECT_EQ(players.first().toObject().value("name").toString(), QString::fromLatin1(c.firstPlayer));
    }
    const QJsonArray rules = s.value("rules").toArray();
    if (c.ruleCount >= 0) {
        EXPECT_EQ(rules.size(), c.ruleCount);
    }
    if (c.ruleKey) {
        // The placeholder makes an absent key fail with a readable value instead of an empty one.
        QString value = QStringLiteral("<missing>");
        for (const QJsonValue &rule : rules)
            if (rule.toObject().value("key").toString() == QLatin1String(c.ruleKey)) {
                value = rule.toObject().value("value").toString();
                break;
            }
        EXPECT_EQ(value, QString::fromLatin1(c.ruleValue));
    }
    // The record's own field names, every one of them.
    for (const char *key : {"hostname", "ip", "port", "gameport", "ping", "country", "map", "gametype",
                            "modtype", "actplayers", "maxplayers", "replytime", "players", "rules"})
        EXPECT_TRUE(s.contains(QLatin1String(key))) << key;
}

// One test instance per case, numbered by its index in cases().
INSTANTIATE_TEST_SUITE_P(Fixtures, Decode, testing::Range<size_t>(0, cases().size()));

TEST(Decode, Utf8NamesStayUtf8InJson)
{
    const CliResult r =
        runCli({"--json", "--decode", dataPath("reference/source-players-csgo-split-part0.bin"),
                dataPath("reference/source-players-csgo-split-part1.bin")});
    ASSERT_EQ(r.exitCode, 0);
    QStringList names;
    for (const QJsonValue &p : r.json().first().toObject().value("players").toArray())
        names << p.toObject().value("name").toString();
    // The full-width name must come back unchanged in the JSON output.
    EXPECT_TRUE(names.contains(QStringLiteral("Ｄｏｆｆｙ"))) << names.join(',').toStdString();
}

TEST(Decode, AMissingPartIsReportedAndNothingIsMadeUp)
{
    // Parts 0 and 2 alone: exit code 1, nothing on stdout, and stderr tells the user to wait for
    // the missing parts.
    const CliResult r = runCli({"--json", "--decode", dataPath("reference/source-rules-tf2-split-part0.bin"),
                                dataPath("reference/source-rules-tf2-split-part2.bin")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("wait for parts")) << r.err.toStdString();
}

TEST(Decode, UntypableBytesNameTheFile)
{
    // The details file alone, without --game: the error must name the file and point to --game.
    const QString file = dataPath("reference/gamespy2-halo-1-details.bin");
    const CliResult r = runCli({"--decode", file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(file.toUtf8())) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("--game")) << r.err.toStdString();
}

TEST(Decode, TableAndCsvStripColourCodes)
{
    const QString file = dataPath("captures/oa-getstatus.bin");
    // The default table output must drop the ^ colour codes from the hostname.
    const CliResult table = runCli({"--decode", file});
    ASSERT_EQ(table.exitCode, 0);
    EXPECT_TRUE(table.out.contains("Peer OA 27960"));
    EXPECT_FALSE(table.out.contains('^'));
    // With --color but stdout not a terminal, no escape bytes appear; CSV rows end in CRLF, and
    // the last column holds 1 for a server that answered.
    const CliResult csv = runCli({"--csv", "--color", "--decode", file}); // not a terminal: no colours
    ASSERT_EQ(csv.exitCode, 0);
    EXPECT_TRUE(csv.out.startsWith("address,ping,players,maxplayers,map,gametype,hostname,answered\r\n"));
    EXPECT_TRUE(csv.out.contains(",3,12,oasago2,Q3,Peer OA 27960,1\r\n")) << csv.out.toStdString();
    EXPECT_FALSE(csv.out.contains('\x1b'));
}

} // namespace
