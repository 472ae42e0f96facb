// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/GameListOnDemand.h"
#include "join/GameListLoader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Test data is read from the source tree's data directory, whose path is fixed at compile time
// through VANTIX_SOURCE_DATA_DIR.
const QString kDataDir = QStringLiteral(VANTIX_SOURCE_DATA_DIR);

} // namespace

TEST(GameListOnDemand, AnswersAsTheListLoadedAtOnce)
{
    const QString path = kDataDir + "/gamelist.txt";
    // The whole-file load is the reference. The two asserts make sure it really loaded and has
    // codes for 27960, so the comparisons below cannot pass just because both sides are empty.
    const GameListLoader::Result eager = GameListLoader::load(path);
    ASSERT_EQ(eager.status, GameListLoader::Status::Loaded);
    ASSERT_FALSE(eager.list.codesForPort(27960).isEmpty());
    // The first candidate does not exist, so the lazy list has to pass over it and load the
    // second, the same file the eager load used.
    const GameListOnDemand lazy({QStringLiteral("/nonexistent/gamelist.txt"), path});
    // The ports are a mix, so ports with no entry are compared as well as ports with entries.
    for (int port : {0, 7777, 26000, 27015, 27500, 27910, 27960, 28960, 44400})
        EXPECT_EQ(lazy.codesForPort(port), eager.list.codesForPort(port)) << port;
    // Keys include an unknown one and an empty one, so empty answers must match too.
    for (const QByteArray key : {"Q3", "HL", "UT", "NOSUCH", ""})
        EXPECT_EQ(lazy.codesForMatchKey(key), eager.list.codesForMatchKey(key)) << key.constData();
    const auto probes = lazy.defaultPortProbes();
    const auto expected = eager.list.defaultPortProbes();
    ASSERT_EQ(probes.size(), expected.size());
    for (qsizetype i = 0; i < probes.size(); ++i) {
        EXPECT_EQ(probes[i].gameCode, expected[i].gameCode);
        EXPECT_EQ(probes[i].port, expected[i].port);
    }
    EXPECT_EQ(lazy.list().count(), eager.list.count());
}

TEST(GameListOnDemand, TakesTheFirstFileThatExistsEvenWhenItIsUnusable)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath("gamelist.txt");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Fourteen bytes with a NUL inside make a file that exists but cannot be used, and it sits
    // ahead of a good file in the candidate order.
    file.write(QByteArray("Quake 3\0binary", 14));
    file.close();
    // The loaded list is never mixed with a later candidate's.
    const GameListOnDemand lazy({broken, kDataDir + "/gamelist.txt"});
    EXPECT_TRUE(lazy.list().isEmpty());
    EXPECT_TRUE(lazy.codesForPort(27960).isEmpty());

    // With a single missing candidate, the queries give empty results instead of failing.
    const GameListOnDemand none({dir.filePath("missing.txt")});
    EXPECT_TRUE(none.defaultPortProbes().isEmpty());
}
