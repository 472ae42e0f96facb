// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/PreviouslyJoined.h"
#include "files/ListImporter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantix;

// Adding a server that is already listed leaves a single line for it. A host name shaped like
// another server's line does not make contains() find that server. After c is added there are
// three lines, each read back as CategoryFiltered, in the order they were added. clear() deletes
// the file and still returns true when the file is already gone.
TEST(PreviouslyJoined, AddsEachServerOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(PreviouslyJoined::kFileName);
    Tserverdata a = Tserverdata::filePlaceholder("10.0.0.1", 27960, 27960);
    a.hostname = "First";
    // A host name that spells out another server's line must not count as it.
    Tserverdata b = Tserverdata::filePlaceholder("10.0.0.2", 27961, 27961);
    b.hostname = "x\xff"
                 "1\xff"
                 "10.0.0.3\xff"
                 "27962\xff";

    EXPECT_TRUE(PreviouslyJoined::add(path, a));
    EXPECT_TRUE(PreviouslyJoined::add(path, b));
    EXPECT_TRUE(PreviouslyJoined::add(path, a));
    EXPECT_TRUE(PreviouslyJoined::contains(path, "10.0.0.1", 27960));
    EXPECT_FALSE(PreviouslyJoined::contains(path, "10.0.0.3", 27962));

    Tserverdata c = Tserverdata::filePlaceholder("10.0.0.3", 27962, 27962);
    EXPECT_TRUE(PreviouslyJoined::add(path, c));

    const ImportResult history = ListImporter().importFile(path);
    ASSERT_EQ(history.entries.size(), 3u);
    for (const ListFileEntry &e : history.entries)
        EXPECT_EQ(e.category, CategoryFiltered);
    EXPECT_EQ(history.entries[0].server.hostname, "First");

    EXPECT_TRUE(PreviouslyJoined::clear(path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(PreviouslyJoined::clear(path));
}
