// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SettingsStore.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace vantix;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(SettingsStore, RoundTripsTypedValuesAndSubkeys)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/cfg";
    {
        // The folder "cfg" does not exist yet; the first setValue has to create it.
        SettingsStore store(dir);
        EXPECT_TRUE(store.setValue("network_packetrate", 250));
        // The value holds non-ASCII letters, the control byte 0x03 and quotes. The literal is
        // split after "\x03" because a C++ hex escape takes every following hex digit, and "\x034"
        // would be one escape.
        EXPECT_TRUE(store.setValue("VX_USER", QString::fromUtf8("Pl\xc3\xa4yer \x03"
                                                                "4,0 \"q\"")));
        // The third argument is a subkey. Its values live in their own file, settings.lists.json,
        // and are not visible among the top-level names.
        EXPECT_TRUE(store.setValue("1.2.3.4:27960", QString("x"), "lists"));
    }
    SettingsStore again(dir);
    EXPECT_EQ(again.value("network_packetrate"), SettingsValue(250));
    EXPECT_EQ(again.value("VX_USER"), SettingsValue(QString::fromUtf8("Pl\xc3\xa4yer \x03"
                                                                      "4,0 \"q\"")));
    EXPECT_FALSE(again.exists("1.2.3.4:27960"));
    EXPECT_EQ(again.value("1.2.3.4:27960", "lists"), SettingsValue(QString("x")));
    EXPECT_EQ(again.names("lists"), QStringList{"1.2.3.4:27960"});
    EXPECT_TRUE(again.takeErrors().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dir + "/settings.lists.json"));
}

TEST(SettingsStore, FilesAndFolderAreReadableByTheUserOnly)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/cfg";
    SettingsStore store(dir);
    ASSERT_TRUE(store.setValue("a", 1));
    const auto perms = QFileInfo(dir + "/settings.json").permissions();
    // The settings file must give no read access to group or others and no write access to others.
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
    const auto dirPerms = QFileInfo(dir).permissions();
    // The folder must give group and others neither listing nor search access.
    EXPECT_FALSE(dirPerms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
}

TEST(SettingsStore, RemoveDeletesValue)
{
    QTemporaryDir tmp;
    SettingsStore store(tmp.path());
    store.setValue("a", 1);
    store.remove("a");
    EXPECT_FALSE(store.exists("a"));
    SettingsStore again(tmp.path());
    // A second store reads the file from disk, which proves the removal was written and not only
    // held in memory.
    EXPECT_FALSE(again.exists("a"));
}

TEST(SettingsStore, FailedWriteKeepsOldFileAndPendingChange)
{
    QTemporaryDir tmp;
    SettingsStore store(tmp.path());
    ASSERT_TRUE(store.setValue("a", 1));
    const QByteArray before = fileBytes(tmp.path() + "/settings.json");

    // Makes the next write fail. setValue then returns false and queues an error, and the file on
    // disk stays byte-for-byte the same.
    AtomicFile::failNextWriteForTesting();
    EXPECT_FALSE(store.setValue("a", 2));
    EXPECT_FALSE(store.takeErrors().isEmpty());
    EXPECT_EQ(fileBytes(tmp.path() + "/settings.json"), before);
    // A temporary store reads only what is on disk, so it still sees 1.
    EXPECT_EQ(SettingsStore(tmp.path()).value("a"), SettingsValue(1));
    // The change was not lost: it is written with the next successful flush.
    EXPECT_EQ(store.value("a"), SettingsValue(2));
    // The failed change stayed pending, so the next flush writes the 2.
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(SettingsStore(tmp.path()).value("a"), SettingsValue(2));
}

TEST(SettingsStore, CorruptFileIsSetAsideWithClearError)
{
    QTemporaryDir tmp;
    // A document cut off in the middle, so it cannot be parsed.
    const QByteArray garbage("{\"format\":\"vantix4-settings\",\"values\":{\"a\":");
    {
        QFile f(tmp.path() + "/settings.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    SettingsStore store(tmp.path());
    EXPECT_FALSE(store.exists("a"));
    const QStringList errors = store.takeErrors();
    // The store starts empty and reports exactly one error, naming the file as corrupt and saying
    // where it was kept.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("corrupt"));
    EXPECT_TRUE(errors[0].contains("kept as"));
    // The bad file is renamed to settings.json.corrupt-<suffix> and keeps its original bytes.
    const QStringList aside = QDir(tmp.path()).entryList({"settings.json.corrupt-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(fileBytes(tmp.path() + "/" + aside[0]), garbage);
    // Writing after that creates a fresh file and never touches the bad one.
    EXPECT_TRUE(store.setValue("b", 2));
    EXPECT_EQ(fileBytes(tmp.path() + "/" + aside[0]), garbage);
}

TEST(SettingsStore, RejectsValuesOfUnsupportedType)
{
    QTemporaryDir tmp;
    {
        QFile f(tmp.path() + "/settings.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 1.5 is a fractional number, which is not a supported value type. The entry is dropped
        // and one error is reported.
        f.write(R"({"format":"vantix4-settings","version":1,"values":{"a":1.5}})");
    }
    SettingsStore store(tmp.path());
    EXPECT_FALSE(store.exists("a"));
    EXPECT_EQ(store.takeErrors().size(), 1);
}

TEST(SettingsStore, TwoWritersKeepEachOthersValues)
{
    QTemporaryDir tmp;
    SettingsStore first(tmp.path());
    SettingsStore second(tmp.path());
    // Both stores load before either one writes. The second write must keep the first store's
    // value and not overwrite the file from its stale copy.
    first.names();
    second.names();
    ASSERT_TRUE(first.setValue("from_first", 1));
    ASSERT_TRUE(second.setValue("from_second", 2));
    SettingsStore reader(tmp.path());
    EXPECT_EQ(reader.value("from_first"), SettingsValue(1));
    EXPECT_EQ(reader.value("from_second"), SettingsValue(2));
}

TEST(SettingsStore, BatchWritesOnceAtEnd)
{
    QTemporaryDir tmp;
    SettingsStore store(tmp.path());
    store.beginBatch();
    store.setValue("a", 1);
    store.setValue("b", QString("two"));
    // While a batch is open, nothing reaches disk; endBatch writes everything once.
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/settings.json"));
    EXPECT_TRUE(store.endBatch());
    SettingsStore again(tmp.path());
    EXPECT_EQ(again.value("b"), SettingsValue(QString("two")));
}

TEST(SettingsStore, ReadOnlyStoreNeverWrites)
{
    QTemporaryDir tmp;
    SettingsStore store(tmp.path() + "/sys", SettingsStore::Access::ReadOnly);
    EXPECT_FALSE(store.setValue("a", 1));
    // A read-only store refuses to write and does not even create its folder.
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/sys"));
}

TEST(SettingsStore, SubkeyNamesMustBePlainWords)
{
    QTemporaryDir tmp;
    SettingsStore store(tmp.path());
    // A subkey with dots or slashes is refused, so a subkey can never point outside the folder;
    // letters with underscores are accepted.
    EXPECT_FALSE(store.setValue("a", 1, "../escape"));
    EXPECT_TRUE(store.setValue("a", 1, "password_rcon"));
}

TEST(SettingsStore, HandEditedFileInAnyOrderReadsEveryNameOnce)
{
    QTemporaryDir tmp;
    {
        QFile f(tmp.path() + "/settings.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Out of order, a repeated name, and names beyond ASCII whose UTF-8
        // and UTF-16 orders differ (U+FF5E against U+1F600).
        f.write(QString::fromUtf8(R"({"format":"vantix4-settings","version":1,"values":{)"
                                  R"("zeta":1,"alpha":"a","mid":3,"alpha":"again",)"
                                  "\"\xef\xbd\x9e\":4,\"\xf0\x9f\x98\x80\":5,\"Beta\":6}}")
                    .toUtf8());
    }
    // The file was written by hand: keys out of order, "alpha" twice, and two names beyond ASCII.
    SettingsStore store(tmp.path(), SettingsStore::Access::ReadOnly);
    QStringList expected = {
        "zeta", "alpha", "mid", QString::fromUtf8("\xef\xbd\x9e"), QString::fromUtf8("\xf0\x9f\x98\x80"),
        "Beta"};
    // Sorting a QStringList compares UTF-16 code units. U+1F600 is a surrogate pair starting at
    // 0xD83D, which sorts before U+FF5E. In UTF-8 the order is reversed, because the lead bytes
    // are 0xF0 and 0xEF.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(store.names(), expected);
    // When a name appears twice, the later value wins, and the name is listed only once.
    EXPECT_EQ(store.value("alpha"), SettingsValue(QString("again")));
    EXPECT_EQ(store.value("zeta"), SettingsValue(1));
    EXPECT_EQ(store.value(QString::fromUtf8("\xef\xbd\x9e")), SettingsValue(4));
    EXPECT_EQ(store.value(QString::fromUtf8("\xf0\x9f\x98\x80")), SettingsValue(5));
    EXPECT_TRUE(store.takeErrors().isEmpty());

    // A pending change shows among the names.
    SettingsStore writable(tmp.path());
    // The removal is already reflected in names() from the same store.
    ASSERT_TRUE(writable.remove("mid"));
    expected.removeOne("mid");
    EXPECT_EQ(writable.names(), expected);
}
