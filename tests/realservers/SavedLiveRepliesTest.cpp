// SPDX-License-Identifier: GPL-3.0-or-later
// Replies saved from the live servers of RealServersTest (see MANIFEST.tsv),
// decoded without any server: what vantix4-query prints for them must be
// what the players saw, which is also what qstat printed for the live server.
#include "cli/CliRunner.h"
#include "support/TestData.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace vantix::test;

namespace {

struct SavedCase
{
    const char *file;
    const char *game;
    const char *hostname;
    const char *map;
    int players;
    int maxPlayers;
    int ping; // of both players: 999 while not in the game, DarkPlaces' least is 1
    const char *names[2];
};

const SavedCase kCases[] = {
    // QuakeWorld letters with bit 7 set are the red forms of the plain ones:
    // qstat printed "Red", the program printed "Òåä" (read as Latin-1).
    {"captures/live-mvdsv-status.bin", "QW", "Vantix live qw", "start", 2, 8, 999, {"Plain", "Red"}},
    // The status line quotes names; qstat printed ^1Red^7Bot, the program
    // printed the quotes as part of the name.
    {"captures/live-ioq3-getstatus.bin",
     "Q3",
     "Vantix live q3",
     "floor",
     2,
     12,
     999,
     {"^1Red^7Bot", "Plain"}},
    // DarkPlaces sends "hostname" only (no "sv_hostname").
    {"captures/live-darkplaces-getstatus.bin",
     "Q3",
     "Vantix live dp",
     "start",
     2,
     10,
     1,
     {"^1Red^7Dp", "Plain"}},
};

TEST(SavedLiveReplies, DecodeToWhatThePlayersSaw)
{
    for (const SavedCase &c : kCases) {
        SCOPED_TRACE(c.file);
        const CliResult r =
            runCli({QStringLiteral("--json"), QStringLiteral("--game"), QString::fromLatin1(c.game),
                    QStringLiteral("--decode"), dataPath(QString::fromLatin1(c.file))});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonObject s = r.json().first().toObject();
        EXPECT_EQ(s.value("hostname").toString(), QString::fromLatin1(c.hostname));
        EXPECT_EQ(s.value("map").toString(), QString::fromLatin1(c.map));
        EXPECT_EQ(s.value("actplayers").toInt(), c.players);
        EXPECT_EQ(s.value("maxplayers").toInt(), c.maxPlayers);
        const QJsonArray players = s.value("players").toArray();
        ASSERT_EQ(players.size(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(players[i].toObject().value("name").toString(), QString::fromLatin1(c.names[i]));
            EXPECT_EQ(players[i].toObject().value("ping").toInt(), c.ping);
            EXPECT_EQ(players[i].toObject().value("score").toInt(), 0);
        }
    }
}

// The table and CSV show QuakeWorld host names in the same letters
// ("live" is sent in red letters).
TEST(SavedLiveReplies, QuakeWorldRedLettersInTableAndCsv)
{
    const QString file = dataPath(QStringLiteral("captures/live-mvdsv-status.bin"));
    for (const QStringList &style : {QStringList{}, QStringList{QStringLiteral("--csv")}}) {
        const CliResult r = runCli(style + QStringList{QStringLiteral("--game"), QStringLiteral("QW"),
                                                       QStringLiteral("--decode"), file});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("Vantix live qw")) << r.out.toStdString();
    }
}

} // namespace
