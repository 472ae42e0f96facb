// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/GameListLoader.h"
#include "services/DebugLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Creates no folders, so the path must lie inside an existing directory.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A minimal line of sixteen fields joined by byte 0xFF; only the name varies.
QByteArray game(const QByteArray &name)
{
    return QList<QByteArray>{name, "Q3", "", "1", "1", "e", "p", "", ",27960,", "", "", "", "", "", "", ""}
        .join(char(0xFF));
}

// Records what the loader asks for. The question callback stores the message and returns the
// preset answer, while the download and quit callbacks only count calls.
struct Calls
{
    int downloads = 0;
    int quits = 0;
    QStringList asked;
    CorruptGameListChoice answer = CorruptGameListChoice::Redownload;

    GameListLoader::Recovery recovery()
    {
        return {[this](const QString &message) {
                    asked << message;
                    return answer;
                },
                [this] { ++downloads; }, [this] { ++quits; }};
    }
};

// Connects in its member initializer, so capture starts at construction and ends at destruction.
// Each captured line is prefixed with its level.
struct LogCapture
{
    QStringList lines;
    QMetaObject::Connection connection =
        QObject::connect(&DebugLog::instance(), &DebugLog::line, [this](int level, const QString &text) {
            lines << QString::number(level) + " " + text;
        });
    ~LogCapture() { QObject::disconnect(connection); }
};

} // namespace

TEST(GameListLoader, LoadsAndLogsEachBadLine)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("gamelist.txt"), "// x\n" + game("One") + "\nbroken line\n" + game("Two") + "\n");
    LogCapture log;
    Calls calls;
    const Tgamelist list = GameListLoader::loadInstalled(dir.path(), calls.recovery());
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(calls.downloads, 0);
    EXPECT_TRUE(calls.asked.isEmpty());
    EXPECT_TRUE(log.lines.contains("0 Building Game Database"));
    EXPECT_TRUE(log.lines.contains("1 Game Definition file has an error at line 3 - broken line"));
}

// A missing file is not put to the user; the load returns empty and starts exactly one download.
TEST(GameListLoader, MissingFileStartsADownload)
{
    QTemporaryDir dir;
    Calls calls;
    const Tgamelist list = GameListLoader::loadInstalled(dir.path(), calls.recovery());
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(calls.downloads, 1);
    EXPECT_TRUE(calls.asked.isEmpty());
}

TEST(GameListLoader, UnreadableFileOffersThreeChoices)
{
    QTemporaryDir dir;
    // A download cut off into zeros is not a list.
    writeFile(dir.filePath("gamelist.txt"), game("Real") + "\n" + QByteArray(64, '\0'));
    // A valid first line followed by 64 NUL bytes makes the main file unreadable as a whole. The
    // fallback file is what UseDefaultCopy loads.
    writeFile(dir.filePath("gamelist_fallback.txt"), game("Fallback") + "\n");

    // Each answer is tried on the same files with a fresh recorder. UseDefaultCopy loads the
    // fallback entry. Redownload returns empty with one download. Quit returns empty with one quit
    // and no download.
    Calls ignore;
    ignore.answer = CorruptGameListChoice::UseDefaultCopy;
    Tgamelist list = GameListLoader::loadInstalled(dir.path(), ignore.recovery());
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(0).name, "Fallback");
    ASSERT_EQ(ignore.asked.size(), 1);
    EXPECT_EQ(ignore.asked.at(0), GameListLoader::corruptMessage());
    EXPECT_TRUE(ignore.asked.at(0).contains("IGNORE to use a default copy"));

    Calls ok;
    ok.answer = CorruptGameListChoice::Redownload;
    list = GameListLoader::loadInstalled(dir.path(), ok.recovery());
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(ok.downloads, 1);
    EXPECT_EQ(ok.quits, 0);

    Calls cancel;
    cancel.answer = CorruptGameListChoice::Quit;
    list = GameListLoader::loadInstalled(dir.path(), cancel.recovery());
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(cancel.quits, 1);
    EXPECT_EQ(cancel.downloads, 0);
}

// A folder named like the list cannot be read as a file. Choosing the default copy when none
// exists still leaves an empty list after exactly one question.
TEST(GameListLoader, DirectoryInPlaceOfTheFileIsUnreadable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("gamelist.txt"));
    const auto result = GameListLoader::load(dir.filePath("gamelist.txt"));
    EXPECT_EQ(result.status, GameListLoader::Status::Unreadable);
    Calls calls;
    calls.answer = CorruptGameListChoice::UseDefaultCopy; // and no default copy exists
    EXPECT_TRUE(GameListLoader::loadInstalled(dir.path(), calls.recovery()).isEmpty());
    EXPECT_EQ(calls.asked.size(), 1);
}

// An empty file counts as Loaded with no entries, unlike the missing and corrupt cases above.
TEST(GameListLoader, EmptyFileIsAnEmptyList)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("gamelist.txt"), "");
    const auto result = GameListLoader::load(dir.filePath("gamelist.txt"));
    EXPECT_EQ(result.status, GameListLoader::Status::Loaded);
    EXPECT_TRUE(result.list.isEmpty());
}
