// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/ByteReader.h"

#include "ParsingTestSupport.h"

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::test;

// Every read advances one shared cursor, and multi-byte values are little-endian, so the pair
// 0x34, 0x12 reads as 0x1234. The data is 1+2+4+4+4+8 = 23 bytes, so atEnd holds exactly after
// u64.
TEST(ByteReader, TypedLittleEndianReads)
{
    const QByteArray data = bytesOf("\x01\x34\x12\x78\x56\x34\x12\xff\xff\xff\xff\x00\x00\x80\x3f"
                                    "\x08\x07\x06\x05\x04\x03\x02\x01"sv);
    ByteReader r(data);
    EXPECT_EQ(r.u8(), 1);
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.u32(), 0x12345678u);
    EXPECT_EQ(r.i32(), -1);
    EXPECT_EQ(r.f32(), 1.0f);
    EXPECT_EQ(r.u64(), 0x0102030405060708ull);
    EXPECT_TRUE(r.atEnd());
    EXPECT_FALSE(r.overrun());
}

// A 4-byte read from 3 bytes returns 0, sets overrun and leaves the reader at its end. Every later
// read also yields nothing, and the flag stays set.
TEST(ByteReader, OverrunIsStickyAndReadsYieldNothing)
{
    const QByteArray data = bytesOf("\x01\x02\x03"sv);
    ByteReader r(data);
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_TRUE(r.overrun());
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(r.u8(), 0);
    EXPECT_TRUE(r.bytes(1).isEmpty());
    EXPECT_TRUE(r.overrun());
}

TEST(ByteReader, TextsByTerminatorDelimiterAndLength)
{
    // The literal is split after \x03 so that "abc" is not read as more hex digits. \x03 is the
    // length byte that pascal reads.
    const QByteArray data = bytesOf("name\0key\\\\value\n\x03" "abcrest"sv);
    ByteReader r(data);
    EXPECT_EQ(r.cstring(), "name");
    // until also accepts a two-byte delimiter and consumes it, so the next read starts at "value".
    EXPECT_EQ(r.until("\\\\"), "key");
    EXPECT_EQ(r.until('\n'), "value");
    EXPECT_EQ(r.pascal(), "abc");
    // peek and startsWith do not advance, because rest still returns all four bytes.
    EXPECT_EQ(r.peek(), quint8('r'));
    EXPECT_TRUE(r.startsWith("rest"));
    EXPECT_EQ(r.rest(), "rest");
    EXPECT_FALSE(r.overrun());
}

// untilOrRest reports a missing terminator through found and leaves overrun clear. cstring returns
// the same text but sets overrun.
TEST(ByteReader, MissingTerminatorFlagsUnlessTheRestIsAllowed)
{
    const QByteArray data("no end");
    ByteReader lenient(data);
    bool found = true;
    EXPECT_EQ(lenient.untilOrRest('\0', &found), "no end");
    EXPECT_FALSE(found);
    EXPECT_FALSE(lenient.overrun());

    ByteReader strict(data);
    EXPECT_EQ(strict.cstring(), "no end");
    EXPECT_TRUE(strict.overrun());
}

TEST(ByteReader, LengthBeyondTheDataAndNegativeSkips)
{
    // A length byte of 9 with only 3 bytes behind it gives an empty string and overrun. A negative
    // skip also overruns, and peek past the end of empty data returns 0.
    ByteReader r(bytesOf("\x09" "abc"sv));
    EXPECT_TRUE(r.pascal().isEmpty());
    EXPECT_TRUE(r.overrun());
    ByteReader n("abc");
    n.skip(-1);
    EXPECT_TRUE(n.overrun());
    EXPECT_EQ(ByteReader("").peek(5), 0);
}

#include "parsing/ReplyText.h"

// display picks its decoding by protocol name. The same two high bytes give the same text under
// "Source" and "GS", while "QW" maps bytes its own way.
TEST(ReplyText, EachProtocolReadsItsOwnBytes)
{
    const QByteArray utf8 = QStringLiteral("Ｄｏｆｆｙ").toUtf8();
    EXPECT_EQ(ReplyText::display(utf8, "Source"), QStringLiteral("Ｄｏｆｆｙ"));
    // Cut inside the last character by a field width: the whole ones stay.
    EXPECT_EQ(ReplyText::display(utf8.left(utf8.size() - 1), "Source"), QStringLiteral("Ｄｏｆｆ"));
    // Old engines send code-page bytes, which are no valid UTF-8.
    EXPECT_EQ(ReplyText::display("\xab\xab" "HLN", "Source"), QStringLiteral("««HLN"));
    EXPECT_EQ(ReplyText::display("\xab\xab" "HLN", "GS"), QStringLiteral("««HLN"));
    EXPECT_EQ(ReplyText::display("\xe6\xe1\xeb\xe5", "QW"), QStringLiteral("fake"));
}
