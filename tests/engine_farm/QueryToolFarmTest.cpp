// SPDX-License-Identifier: GPL-3.0-or-later
// vantix4-query against the simulated-server farm, with what it sent counted
// by the farm itself.
#include "FarmProcess.h"
#include "cli/CliRunner.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantix::test;

namespace {

// The farm's closing line: "vantix-farm: done after ...: rx N tx N ...".
qint64 requestsSeen(const QByteArray &farmLog)
{
    const auto match =
        QRegularExpression(QStringLiteral("done after [^:]*: rx (\\d+)")).match(QString::fromLatin1(farmLog));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

} // namespace

TEST(QueryToolFarm, FarAwaySourceServersWantingTheChallengeAreAskedOnceForEachStep)
{
    // 3,000 Source servers 50-70 ms away, every one wanting the info
    // challenge: an answer takes two round trips, while a retry is due after
    // about one and a half. Counted from the first query instead of from the
    // challenge, most of them were asked again for nothing (8,100 requests).
    constexpr int kServers = 3000;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString list = dir.filePath(QStringLiteral("list.txt"));
    FarmProcess farm;
    ASSERT_TRUE(farm.start(1, {"--addrs", "127.4.0.1-127.4.11.184", "--a2s-challenge", "100", "--delay", "50",
                               "--jitter", "20", "--list", list}))
        << farm.error().toStdString();

    const CliResult r =
        runCli({"--quiet", "--csv", "--game", "SQ", "--rate", "20000", "--file", list}, {}, 60000);
    farm.stop();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out.count(",farm 127.4."), kServers) << r.out.left(400).constData();
    const qint64 requests = requestsSeen(farm.log());
    ASSERT_GT(requests, 0) << farm.log().constData();
    // The query and the query with the challenge; some more for a machine
    // too busy to keep up (a sanitizer build with both CPUs loaded sends up
    // to 11 % more).
    EXPECT_LE(requests, 2 * kServers * 115 / 100);
}
