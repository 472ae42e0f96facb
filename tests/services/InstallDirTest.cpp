// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/InstallDir.h"
#include "services/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Tests InstallDir::resolve. When the installdir setting is missing, it creates the given home
// folder, copies in the shipped files that are not already there, subfolders included, and stores
// the path in the setting. A folder already named by the setting is used as it is, with nothing
// copied, and a named folder that does not exist is reported as unusable without the home folder
// being made. writeFile makes parent folders before writing, and readFile returns empty for a file
// it cannot open.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(InstallDir, MissingSettingUsesDataFolderAndSeedsWithoutOverwriting)
{
    QTemporaryDir tmp;
    const QString shipped = tmp.path() + "/shipped";
    const QString home = tmp.path() + "/home/vantix4";
    writeFile(shipped + "/gamelist.txt", "shipped games");
    writeFile(shipped + "/menu.txt", "shipped menu");
    writeFile(shipped + "/themes/dark.v4t", "theme");
    writeFile(home + "/menu.txt", "the user's own menu");

    auto settings = Settings::openDirectory(tmp.path() + "/cfg", true);
    const auto result = InstallDir::resolve(*settings, shipped, home);
    EXPECT_TRUE(result.usable);
    EXPECT_TRUE(result.created);
    EXPECT_EQ(result.path, home);
    // Two files are seeded, gamelist.txt and themes/dark.v4t; the user's menu.txt already exists
    // and is kept.
    EXPECT_EQ(result.seededFiles, 2);
    EXPECT_EQ(settings->string(SettingKey::installdir), home);
    EXPECT_EQ(readFile(home + "/gamelist.txt"), "shipped games");
    EXPECT_EQ(readFile(home + "/menu.txt"), "the user's own menu");
    EXPECT_EQ(readFile(home + "/themes/dark.v4t"), "theme");

    // Once set, the folder is used as it is: nothing is copied again.
    QFile::remove(home + "/gamelist.txt");
    const auto again = InstallDir::resolve(*settings, shipped, home);
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.seededFiles, 0);
    // The deleted file stays deleted, because a set path skips seeding.
    EXPECT_FALSE(QFile::exists(home + "/gamelist.txt"));
}

TEST(InstallDir, SetButUnusableFolderIsReported)
{
    QTemporaryDir tmp;
    auto settings = Settings::openDirectory(tmp.path() + "/cfg", true);
    settings->setString(SettingKey::installdir, tmp.path() + "/gone");
    const auto result = InstallDir::resolve(*settings, tmp.path() + "/shipped", tmp.path() + "/home");
    EXPECT_FALSE(result.usable);
    EXPECT_EQ(result.path, tmp.path() + "/gone");
    EXPECT_FALSE(result.error.isEmpty());
    // The default home folder is not created as a fallback when the configured one is unusable.
    EXPECT_FALSE(QDir(tmp.path() + "/home").exists());
}

TEST(InstallDir, DefaultPathIsUnderXdgDataHome)
{
    // This expects XDG_DATA_HOME to be set in the test environment.
    EXPECT_EQ(InstallDir::defaultPath(), qEnvironmentVariable("XDG_DATA_HOME") + "/vantix4");
}
