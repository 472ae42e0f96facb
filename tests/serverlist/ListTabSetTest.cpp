// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/ListTabSet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace vantix;

namespace {

// Creates an empty file; fails the test if it cannot be opened for writing.
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

// With no .lst files, rebuild creates "Default Serverlist.lst" and an empty "Favourites.lst" and
// lists them in that order, neither locked.
TEST(ListTabSet, EmptyFolderGetsTheTwoDefaultLists)
{
    QTemporaryDir dir;
    ListTabSet set(dir.path());
    set.rebuild();
    EXPECT_EQ(set.names(), QStringList({"Default Serverlist", "Favourites"}));
    EXPECT_TRUE(QFile::exists(dir.path() + "/Default Serverlist.lst"));
    EXPECT_EQ(QFile(dir.path() + "/Favourites.lst").size(), 0);
    EXPECT_FALSE(set.isLocked(0));
}

// Any file name containing ".lst" counts and is cut there, while notes.txt is skipped. Names sort
// case-insensitively with the underscore list first, and after rebuild that list at index 0 is
// locked while ordinary lists are not.
TEST(ListTabSet, SortedCaseInsensitivelySystemListsLocked)
{
    QTemporaryDir dir;
    for (const char *f : {"beta.lst", "Alpha.lst", "_previously joined.lst", "notes.txt", "Gamma.lst.bak"})
        touch(dir.path() + "/" + f);
    ListTabSet set(dir.path());
    set.rebuild();
    // "contains .lst": a backup copy shows too, cut before the extension.
    EXPECT_EQ(set.names(), QStringList({"_previously joined", "Alpha", "beta", "Gamma"}));
    EXPECT_TRUE(set.isLocked(0));
    EXPECT_FALSE(set.isLocked(1));
}

// Locks are stored as comma-wrapped indices. An empty text clears them all and writes back as ",".
// Index 99 fits the table but 100 is ignored.
TEST(ListTabSet, LockTextRoundTrip)
{
    ListTabSet set;
    set.setLockText(",1,10,");
    EXPECT_FALSE(set.isLocked(0));
    EXPECT_TRUE(set.isLocked(1));
    EXPECT_TRUE(set.isLocked(10));
    EXPECT_EQ(set.lockText(), ",1,10,");
    set.setLockText(",0,3,");
    EXPECT_EQ(set.lockText(), ",0,3,");
    set.setLockText("");
    EXPECT_EQ(set.lockText(), ",");
    set.setLocked(99, true);
    set.setLocked(100, true); // outside the table: ignored
    EXPECT_EQ(set.lockText(), ",99,");
}

// insertLockAt shifts every flag from the index up by one, dropping the one at 99. removeLockAt
// shifts them back down.
TEST(ListTabSet, FlagsMoveWithAddedAndDeletedLists)
{
    ListTabSet set;
    set.setLockText(",0,99,");
    set.insertLockAt(0); // "Alpha" added before the locked "Beta"
    EXPECT_FALSE(set.isLocked(0));
    EXPECT_TRUE(set.isLocked(1));
    EXPECT_FALSE(set.isLocked(99)); // the last flag falls off
    set.removeLockAt(0);
    EXPECT_TRUE(set.isLocked(0));
    EXPECT_FALSE(set.isLocked(1));
}

// create refuses an existing name (never truncating it), path separators, parent references, blank
// names, a leading dot and a name ending in ".lst". rename refuses to overwrite an existing list.
// A set with no folder rebuilds to no names.
TEST(ListTabSet, FileOperationsRefuseUnsafeNames)
{
    QTemporaryDir dir;
    ListTabSet set(dir.path());
    EXPECT_TRUE(set.create("Mine"));
    EXPECT_FALSE(set.create("Mine")); // exists: never truncated
    for (const char *bad : {"../escape", "a/b", "", "  ", ".hidden", "x.lst"})
        EXPECT_FALSE(set.create(bad)) << bad;
    EXPECT_TRUE(set.rename("Mine", "Yours"));
    EXPECT_TRUE(QFile::exists(dir.path() + "/Yours.lst"));
    touch(dir.path() + "/Other.lst");
    EXPECT_FALSE(set.rename("Yours", "Other")); // would overwrite a list
    EXPECT_TRUE(set.remove("Yours"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/Yours.lst"));
    ListTabSet none;
    none.rebuild();
    EXPECT_TRUE(none.names().isEmpty());
}
