// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/GameSpyReassembler.h"
#include "support/TestData.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>

using namespace vantix;
using Result = GameSpyReassembler::Result;

namespace {

// Reads the fixture parts for one reply, named base-part1.bin up to base-partN.bin, so index 0
// always holds part 1 and the list is in part order.
QList<QByteArray> parts(const char *base, int count)
{
    QList<QByteArray> out;
    for (int i = 1; i <= count; ++i)
        out.append(test::readData(QStringLiteral("reference/%1-part%2.bin").arg(QLatin1String(base)).arg(i)));
    return out;
}

} // namespace

// Each fixture set is fed in every possible arrival order, and each order must rebuild the same
// payload exactly once.
TEST(GameSpyReassembler, FixturesRebuildInPartOrderWhateverTheArrivalOrder)
{
    const std::pair<const char *, int> sets[] = {
        {"gamespy-ut-1", 3}, {"gamespy-bf1942-1", 3}, {"gamespy-bf1942-3", 2}, {"gamespy-mohaa-1", 2}};
    for (const auto &[base, count] : sets) {
        const QList<QByteArray> p = parts(base, count);
        QByteArray expected;
        for (const QByteArray &part : p)
            expected += part;
        // The expected payload is the parts joined in part-number order, followed by one 0xFF byte
        // that the reassembler appends to a completed set.
        expected += char(0xFF);
        std::vector<int> order(static_cast<size_t>(count));
        std::iota(order.begin(), order.end(), 0);
        // The order starts sorted as 0..count-1, so next_permutation visits all count! orders
        // before it returns false: 6 orders for three parts, 2 for two.
        do {
            GameSpyReassembler r;
            GameSpyReassembler::Outcome out;
            int completions = 0;
            // The ping drops by one with each part added, so the last part added also has the
            // smallest ping. With three parts the pings are 50, 49 and 48, which matches the
            // expected 50 - count + 1.
            int ping = 50;
            for (int i : order) {
                out = r.add("10.0.0.1", 7778, p[i], ping--, 0);
                completions += out.result == Result::Complete;
            }
            ASSERT_EQ(out.result, Result::Complete) << base;
            // Only the final part may complete the set; every earlier part has to come back
            // Stored.
            EXPECT_EQ(completions, 1);
            EXPECT_EQ(out.payload, expected) << base;
            EXPECT_EQ(out.ping, 50 - count + 1);
            EXPECT_EQ(r.pendingSets(), 0);
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// Replies that already fit in one datagram come back as Single and leave no pending set. The two
// handwritten replies cover a text with a final marker and no queryid, and a queryid with no part
// number after a dot.
TEST(GameSpyReassembler, SingleDatagramRepliesPassStraightOn)
{
    for (const char *file : {"reference/gamespy-bf1942-2-part1.bin", "reference/gamespy-ut-3-part1.bin",
                             "reference/gamespy-mohaa-3-part1.bin"}) {
        GameSpyReassembler r;
        EXPECT_EQ(r.add("10.0.0.1", 7778, test::readData(file), 10, 0).result, Result::Single) << file;
        EXPECT_EQ(r.pendingSets(), 0);
    }
    GameSpyReassembler r;
    EXPECT_EQ(r.add("10.0.0.1", 7778, "\\hostname\\x\\final\\", 10, 0).result, Result::Single);
    EXPECT_EQ(r.add("10.0.0.1", 7778, "\\hostname\\x\\queryid\\7", 10, 0).result, Result::Single);
}

// The parts arrive from 12 down to 1, so parts 10, 11 and 12 come before part 1. A reader that
// looked only at the first digit after the dot would take them for part 1. Part 12 carries the
// final marker.
TEST(GameSpyReassembler, PartNumbersPastNineAreNotTakenForPartOne)
{
    GameSpyReassembler r;
    GameSpyReassembler::Outcome out;
    QByteArray expected;
    for (int n = 12; n >= 1; --n) {
        const QByteArray part = "\\k" + QByteArray::number(n) + "\\v" + (n == 12 ? "\\final\\" : "") +
                                "\\queryid\\99." + QByteArray::number(n);
        out = r.add("10.0.0.1", 7778, part, 10, 0);
        if (n > 1) {
            EXPECT_EQ(out.result, Result::Stored) << n;
        }
        // The parts arrive in falling order, so prepending each one leaves the expected payload
        // ordered 1..12.
        expected.prepend(part);
    }
    ASSERT_EQ(out.result, Result::Complete);
    EXPECT_EQ(out.payload, expected + char(0xFF));
}

// The same three parts are used, but part 2 first comes from a second address, so sets are keyed
// by sender as well as by queryid.
TEST(GameSpyReassembler, SameQueryIdFromTwoServersNeverMixes)
{
    const QList<QByteArray> p = parts("gamespy-ut-1", 3);
    GameSpyReassembler r;
    EXPECT_EQ(r.add("10.0.0.1", 7778, p[0], 10, 0).result, Result::Stored);
    EXPECT_EQ(r.add("10.0.0.2", 7778, p[1], 10, 0).result, Result::Stored);
    EXPECT_EQ(r.add("10.0.0.1", 7778, p[2], 10, 0).result, Result::Stored);
    EXPECT_EQ(r.add("10.0.0.1", 7778, p[1], 10, 0).result, Result::Complete);
    EXPECT_EQ(r.pendingSets(), 1); // the stray part of 10.0.0.2 waits until it expires
    r.prune(5000);
    EXPECT_EQ(r.pendingSets(), 0);
}

// Fifty thousand 900-byte parts, each with its own queryid and only part 2, so no set can ever
// complete. They rotate over 500 addresses while the time argument climbs from 0 to 49, and the
// pending sets and stored bytes must stay within 1024 sets and 4 MiB throughout.
TEST(GameSpyReassembler, AFloodOfPartsStaysBounded)
{
    GameSpyReassembler r;
    for (int i = 0; i < 50000; ++i) {
        const QByteArray part =
            "\\junk\\" + QByteArray(900, 'x') + "\\queryid\\" + QByteArray::number(i) + ".2";
        r.add("10.0." + QByteArray::number(i % 500) + ".9", 7778, part, 10, i / 1000);
        ASSERT_LE(r.pendingSets(), 1024);
        ASSERT_LE(r.storedBytes(), 4 * 1024 * 1024);
    }
    // Part number 999 and the non-numeric part number "x" are both turned away as Dropped.
    EXPECT_EQ(r.add("10.0.0.1", 7778, "\\a\\b\\queryid\\1.999", 10, 100).result, Result::Dropped);
    EXPECT_EQ(r.add("10.0.0.1", 7778, "\\a\\b\\queryid\\1.x", 10, 100).result, Result::Dropped);
}
