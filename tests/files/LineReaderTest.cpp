// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/LineReader.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace vantix;

namespace {

QList<QByteArray> readLines(QByteArray data, qsizetype maxLength = 1 << 20)
{
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    LineReader reader(buffer, maxLength);
    QList<QByteArray> lines;
    QByteArray line;
    while (reader.next(line))
        lines << (reader.overlong() ? "!" + line : line);
    return lines;
}

} // namespace

TEST(LineReader, AllLineBreakKinds)
{
    EXPECT_EQ(readLines("a\r\nb\nc\rd"), (QList<QByteArray>{"a", "b", "c", "d"}));
    // The trailing newline ends "b" and does not add an empty line after it.
    EXPECT_EQ(readLines("a\n\nb\n"), (QList<QByteArray>{"a", "", "b"}));
    // A CR LF pair counts as one line break, so this gives one empty line, not two.
    EXPECT_EQ(readLines("\r\n"), (QList<QByteArray>{""}));
    EXPECT_TRUE(readLines("").isEmpty());
}

TEST(LineReader, LinesAcrossChunkBoundaries)
{
    // The reader takes 256 KiB at a time; put a CR LF pair and a long line
    // across the boundary.
    const qsizetype chunk = 256 * 1024;
    QByteArray data(chunk - 1, 'x');
    data += "\r\nshort\n";
    // This line is longer than one read, so it spans two chunks, yet it comes back whole because
    // it is under the default 1 MiB limit.
    data += QByteArray(chunk + 10, 'y') + "\n";
    const auto lines = readLines(data);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].size(), chunk - 1);
    EXPECT_EQ(lines[1], "short");
    EXPECT_EQ(lines[2].size(), chunk + 10);
}

TEST(LineReader, OverlongLinesAreCutAndFlagged)
{
    const auto lines = readLines(QByteArray(1000, 'z') + "\nok\n", 100);
    ASSERT_EQ(lines.size(), 2);
    // The line is cut to maxLength 100 and the rest of it up to the newline is dropped, so "ok"
    // still comes next, unchanged.
    EXPECT_EQ(lines[0], "!" + QByteArray(100, 'z'));
    EXPECT_EQ(lines[1], "ok");
}
