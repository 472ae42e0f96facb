// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SplitReassembler.h"
#include "support/TestData.h"

#include <QtEndian>
#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <random>

using namespace vantix;
using Result = SplitReassembler::Result;

namespace {

// Used as the clock value passed to prune: a part added at time 0 must be gone once prune runs at
// this time.
constexpr qint64 SplitReassemblerTimeoutForTest = 5000;

// One captured split reply: file name prefix, number of part files, bytes of split header before
// each part's payload, the type byte after the four 0xFF bytes, and its entry count.
struct SplitSet
{
    const char *base;
    int parts;
    int headerSize;
    char replyType;
    int count; // entries in the reassembled reply
};

// Source parts carry a 12-byte split header and GoldSrc parts a 9-byte one, so the expected reply
// is the parts' payloads joined in index order.
const SplitSet kSets[] = {
    {"reference/source-rules-tf2-split-part", 6, 12, 'E', 261},
    {"reference/source-players-csgo-split-part", 2, 12, 'D', 58},
    {"reference/goldsrc-cs16-1-rules-split-part", 2, 9, 'E', 98},
    {"reference/goldsrc-cs16-2-rules-split-part", 2, 9, 'E', 95},
    {"reference/goldsrc-won-cs15-1-rules-split-part", 2, 9, 'E', 94},
    {"reference/goldsrc-won-cs15-2-rules-split-part", 2, 9, 'E', 94},
};

// Reads files named prefix plus index plus ".bin" for each index from 0 to parts - 1.
QList<QByteArray> partsOf(const SplitSet &set)
{
    QList<QByteArray> parts;
    for (int i = 0; i < set.parts; ++i)
        parts.append(test::readData(QStringLiteral("%1%2.bin").arg(QLatin1String(set.base)).arg(i)));
    return parts;
}

int entryCount(const QByteArray &payload, char type)
{
    // For 'D' replies the count is the single byte at offset 5, after the four 0xFF bytes and the
    // type byte.
    if (type == 'D')
        return quint8(payload[5]);
    // Other replies hold a little-endian 16-bit count at offset 5.
    return qFromLittleEndian<quint16>(payload.constData() + 5);
}

// Feeds the parts in this order; returns the outcome of the last one.
SplitReassembler::Outcome feed(SplitReassembler &r, const QList<QByteArray> &parts,
                               const std::vector<int> &order, int &completions)
{
    SplitReassembler::Outcome last;
    completions = 0;
    // Pings count down from 100, so whatever the order, the lowest ping among n parts is 100 - n +
    // 1; for six parts that is 95.
    int ping = 100;
    for (int i : order) {
        // Every part comes from the same address and port at time 0, so only the order of the
        // parts varies between runs.
        last = r.add("10.0.0.1", 27015, parts[i], ping--, 0);
        if (last.result == Result::Complete)
            ++completions;
    }
    return last;
}

} // namespace

TEST(SplitReassembler, FixturesReassembleInAnyOrder)
{
    // A fixed seed gives the same shuffled orders on every run.
    std::mt19937 random(7);
    for (const SplitSet &set : kSets) {
        const QList<QByteArray> parts = partsOf(set);
        QByteArray expected;
        for (const QByteArray &p : parts)
            expected += p.mid(set.headerSize);
        ASSERT_TRUE(expected.startsWith(QByteArray("\xFF\xFF\xFF\xFF") + set.replyType)) << set.base;

        std::vector<int> order(static_cast<size_t>(set.parts));
        std::iota(order.begin(), order.end(), 0);
        // Each set is tried in ascending order, in reverse, and in four shuffled orders.
        std::vector<std::vector<int>> orders{order, {order.rbegin(), order.rend()}};
        for (int i = 0; i < 4; ++i) {
            std::shuffle(order.begin(), order.end(), random);
            orders.push_back(order);
        }
        for (const auto &o : orders) {
            // A fresh reassembler for each order keeps sets from carrying over; after completing
            // it must hold no pending set and no stored bytes.
            SplitReassembler r;
            int completions = 0;
            const auto out = feed(r, parts, o, completions);
            ASSERT_EQ(out.result, Result::Complete) << set.base;
            EXPECT_EQ(completions, 1);
            EXPECT_EQ(out.payload, expected) << set.base;
            EXPECT_EQ(entryCount(out.payload, set.replyType), set.count) << set.base;
            EXPECT_EQ(out.ping, 100 - set.parts + 1) << "lowest ping of the parts";
            EXPECT_EQ(r.pendingSets(), 0);
            EXPECT_EQ(r.storedBytes(), 0);
        }
    }
}

TEST(SplitReassembler, DuplicatePartsAreKeptOnce)
{
    const QList<QByteArray> parts = partsOf(kSets[0]);
    SplitReassembler r;
    int completions = 0;
    // Parts 3 and 0 repeat before the set is whole, and the set completes only when part 5 comes;
    // the repeats must neither complete it early nor make it complete twice.
    const auto out = feed(r, parts, {3, 3, 0, 1, 0, 2, 4, 3, 5}, completions);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(out.result, Result::Complete);
    // A copy arriving after completion waits alone until it expires.
    EXPECT_EQ(r.add("10.0.0.1", 27015, parts[3], 10, 0).result, Result::Stored);
    EXPECT_EQ(r.pendingSets(), 1);
    r.prune(SplitReassemblerTimeoutForTest);
    EXPECT_EQ(r.pendingSets(), 0);
}

TEST(SplitReassembler, PartsOfTwoServersNeverMix)
{
    const QList<QByteArray> parts = partsOf(kSets[2]);
    SplitReassembler r;
    EXPECT_EQ(r.add("10.0.0.1", 27015, parts[0], 10, 0).result, Result::Stored);
    EXPECT_EQ(r.add("10.0.0.2", 27015, parts[1], 10, 0).result, Result::Stored);
    EXPECT_EQ(r.add("10.0.0.1", 27016, parts[1], 10, 0).result, Result::Stored);
    EXPECT_EQ(r.add("10.0.0.1", 27015, parts[1], 10, 0).result, Result::Complete);
}

TEST(SplitReassembler, BadHeadersAreDroppedWithoutReadingPastThePart)
{
    // Each case is the split marker and a 4-byte id, followed by bytes that GoldSrc and Source
    // headers read differently, as the case comments show.
    const QByteArray marker("\xFE\xFF\xFF\xFF", 4);
    const QByteArray id("\x01\x00\x00\x00", 4);
    const QByteArray cases[] = {
        marker,
        marker + id,
        marker + id + '\x02',                           // header only, no payload
        marker + id + QByteArray("\x00\x00", 2) + "xx", // total 0
        marker + id + QByteArray("\xFF\xFF", 2) + "xx", // total 255, number 255
        marker + id + QByteArray("\x22\x05", 2) + "xx", // GoldSrc number 2 of 2, Source number 5 of 34
        marker + id + QByteArray("\x81\x90", 2) + "xx", // Source 129 parts, GoldSrc 8 of 1
    };
    for (const QByteArray &data : cases) {
        SplitReassembler r;
        const auto out = r.add("10.0.0.1", 27015, data, 10, 0);
        // A byte 8 of 0x22 reads as a Source part numbered 5 of 34, so that case is stored; every
        // other case must be dropped.
        if (data.size() >= 10 && quint8(data[8]) == 0x22)
            EXPECT_EQ(out.result, Result::Stored) << data.toHex().toStdString(); // a Source part, possibly
        else
            EXPECT_EQ(out.result, Result::Dropped) << data.toHex().toStdString();
    }
}

TEST(SplitReassembler, IncompleteSetsExpire)
{
    const QList<QByteArray> parts = partsOf(kSets[3]);
    SplitReassembler r;
    // The last argument is the time in milliseconds. Part 0 arriving 5000 ms after part 1 does not
    // complete the pair; afterwards only one set is pending.
    EXPECT_EQ(r.add("10.0.0.1", 27015, parts[1], 10, 1000).result, Result::Stored);
    EXPECT_EQ(r.add("10.0.0.1", 27015, parts[0], 10, 1000 + 5000).result, Result::Stored);
    EXPECT_EQ(r.pendingSets(), 1);
    // Pruning at 20000 removes the remaining set and every byte it held.
    r.prune(20000);
    EXPECT_EQ(r.pendingSets(), 0);
    EXPECT_EQ(r.storedBytes(), 0);
}

TEST(SplitReassembler, FloodsStayBounded)
{
    std::mt19937 random(11);
    SplitReassembler r;
    // 1400-byte parts filled with random bytes, except for the marker and the header bytes set
    // below.
    QByteArray part(1400, '\0');
    for (int i = 0; i < 20000; ++i) {
        for (char &c : part)
            c = char(random());
        part.replace(0, 4, "\xFE\xFF\xFF\xFF");
        // Part numbers cycle through 60 values and sets come from 300 addresses, with time
        // advancing every 100 adds; the bounds are checked after every add.
        part[8] = char(0x40 + (i % 3)); // Source: 64 parts
        part[9] = char(i % 60);
        const QByteArray ip = "10.0." + QByteArray::number(i % 300) + ".1";
        r.add(ip, 27015, part, 10, i / 100);
        ASSERT_LE(r.pendingSets(), 1024);
        ASSERT_LE(r.storedBytes(), 8 * 1024 * 1024);
    }
    // One sender keeps at most 8 sets.
    SplitReassembler one;
    for (int i = 0; i < 1000; ++i) {
        // Bytes 4 and 5 of the id change on each add, so the same sender keeps opening new sets.
        part[4] = char(i);
        part[5] = char(i >> 8);
        one.add("10.0.0.1", 27015, part, 10, 0);
    }
    EXPECT_LE(one.pendingSets(), 8);
}
