// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/MasterListParser.h"
#include "MasterListBytes.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::test;

namespace {

// Turns a list into entry texts ("a.b.c.d:port") so they can be compared with the expected
// strings.
QList<QByteArray> texts(const Tserverlist &list)
{
    QList<QByteArray> out;
    for (const auto &e : list.entries)
        out << e.text();
    return out;
}

struct ParseCase
{
    const char *name;
    QByteArray type;
    QByteArray data;
    QList<QByteArray> first; // leading entries expected, in order
    int count;
    QByteArray code;
    ListResultKind kind;
    int endport;
    bool endOfList;
    int bogus;
    bool problem;
};

class ReplyTable : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ReplyTable, DecodesEntriesAndEnd)
{
    const ParseCase &c = GetParam();
    const MasterListParse parsed = MasterListParser::parse(c.type, c.data, "127.0.0.1", 27950);
    ASSERT_TRUE(parsed.list.has_value());
    const Tserverlist &list = *parsed.list;
    EXPECT_EQ(list.count(), c.count);
    // Only the leading entries named in the row are compared. count covers the rest.
    EXPECT_EQ(texts(list).mid(0, c.first.size()), c.first);
    EXPECT_EQ(list.code, c.code);
    EXPECT_EQ(list.kind, c.kind);
    EXPECT_EQ(list.endport, c.endport);
    EXPECT_EQ(list.endOfList, c.endOfList);
    EXPECT_EQ(list.bogusEntries, c.bogus);
    EXPECT_EQ(!list.problem.isEmpty(), c.problem) << list.problem.toStdString();
    for (const auto &e : list.entries) {
        EXPECT_TRUE(e.isServer()) << e.text().toStdString();
        EXPECT_NE(e.ip(), "69.79.84.0"); // "EOT\0" read as an address
    }
}

// Reply header shared by the crafted Q3, SOF2 and EF2 rows.
const QByteArray kQ3 = oob4() + "getserversResponse";

// One row per line reads as a table.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    RealAndCrafted, ReplyTable,
    ::testing::Values(
        // Real payloads without the FF prefix; the last entry has no separator after it.
        ParseCase{"DpmasterMultipleNoPrefix", "q3_serverlist",
                  readData("reference/q3master-getserversresponse-dpmasterrs-multiple.payload.bin"),
                  {"192.0.2.1:27960", "198.51.100.2:27961", "203.0.113.3:27962"}, 3, "Q3",
                  ListResultKind::Quake3, kMorePages, false, 0, false},
        ParseCase{"DpmasterEotNoPrefix", "q3_serverlist",
                  readData("reference/q3master-getserversresponse-dpmasterrs-eot.payload.bin"),
                  {"1.2.3.4:2048"}, 1, "Q3", ListResultKind::Quake3, kMorePages, true, 0, false},
        ParseCase{"DpmasterEotWithPrefix", "q3_serverlist",
                  oob4() + readData("reference/q3master-getserversresponse-dpmasterrs-eot.payload.bin"),
                  {"1.2.3.4:2048"}, 1, "Q3", ListResultKind::Quake3, kMorePages, true, 0, false},
        ParseCase{"QuakeWorldMasterReal", "hl_serverlist", readData("reference/quakeworld-master-d-reply.bin"),
                  {"188.40.130.10:27501", "188.40.130.10:27500", "188.40.130.10:27502", "178.217.185.104:27500"},
                  95, "QW", ListResultKind::HalfLife, kLastPage, false, 0, false},
        ParseCase{"Q3ZeroAddressAndPortZeroAreNotServers", "q3_serverlist",
                  kQ3 + '\\' + entry(addr(1, 2, 3, 4), 27960) + '\\' + entry(0, 27960) + '\\' +
                      entry(addr(5, 6, 7, 8), 0) + '\\' + entry(addr(9, 9, 9, 9), 27961),
                  {"1.2.3.4:27960", "9.9.9.9:27961"}, 2, "Q3", ListResultKind::Quake3, kMorePages, false, 2,
                  false},
        ParseCase{"Q3TruncatedLastEntryKeepsTheRest", "q3_serverlist",
                  kQ3 + '\\' + entry(addr(1, 2, 3, 4), 27960) + '\\' + entry(addr(5, 6, 7, 8), 27960).left(4),
                  {"1.2.3.4:27960"}, 1, "Q3", ListResultKind::Quake3, kMorePages, false, 0, true},
        ParseCase{"Q3WrongSeparatorEndsTheList", "q3_serverlist",
                  kQ3 + '\\' + entry(addr(1, 2, 3, 4), 27960) + '/' + entry(addr(5, 6, 7, 8), 27960),
                  {"1.2.3.4:27960"}, 1, "Q3", ListResultKind::Quake3, kMorePages, false, 0, true},
        ParseCase{"Q3TrailingSeparatorIsHarmless", "q3_serverlist",
                  kQ3 + '\\' + entry(addr(1, 2, 3, 4), 27960) + '\\', {"1.2.3.4:27960"}, 1, "Q3",
                  ListResultKind::Quake3, kMorePages, false, 0, false},
        ParseCase{"Q3EotCutShort", "q3_serverlist", kQ3 + '\\' + entry(addr(1, 2, 3, 4), 27960) + "\\EOT",
                  {"1.2.3.4:27960"}, 1, "Q3", ListResultKind::Quake3, kMorePages, true, 0, false},
        ParseCase{"Q3EntryWithBackslashBytes", "q3_serverlist",
                  kQ3 + '\\' + entry(addr(92, 92, 92, 92), 0x5C5C) + QByteArray("\\EOT\0\0\0", 7),
                  {"92.92.92.92:23644"}, 1, "Q3", ListResultKind::Quake3, kMorePages, true, 0, false},
        ParseCase{"Sof2SkipsToEachSeparator", "sof2_serverlist",
                  kQ3 + QByteArray("\n\0junk", 6) + '\\' + entry(addr(1, 2, 3, 4), 20100) + '\\' +
                      entry(addr(4, 3, 2, 1), 20101) + QByteArray("\\EOT\0\0\0", 7),
                  {"1.2.3.4:20100", "4.3.2.1:20101"}, 2, "Q3", ListResultKind::Quake3, kMorePages, true, 0, false},
        ParseCase{"Ef2HexEntries", "ef2_serverlist",
                  kQ3 + " \\c00002016d38\\0A0B0C0D6D39\\EOT", {"192.0.2.1:27960", "10.11.12.13:27961"}, 2, "Q3",
                  ListResultKind::Quake3, kMorePages, true, 0, false},
        ParseCase{"Ef2LastEntryWithoutSeparatorCounts", "ef2_serverlist", kQ3 + " \\c00002016d38",
                  {"192.0.2.1:27960"}, 1, "Q3", ListResultKind::Quake3, kMorePages, false, 0, false},
        ParseCase{"Ef2NotHex", "ef2_serverlist", kQ3 + " \\c00002016d38\\c0000201+d38", {"192.0.2.1:27960"}, 1,
                  "Q3", ListResultKind::Quake3, kMorePages, false, 0, true},
        // Port bytes 38 6D are 27960 read little-endian.
        ParseCase{"Doom3LittleEndianPorts", "d3_serverlist",
                  QByteArray("\xFF\xFFservers\0", 10) + entry(addr(192, 0, 2, 7), 27960, true) +
                      entry(addr(192, 0, 2, 8), 27666, true),
                  {"192.0.2.7:27960", "192.0.2.8:27666"}, 2, "D3", ListResultKind::Doom3, kMorePages, false, 0,
                  false},
        ParseCase{"Doom3OddLength", "d3_serverlist",
                  QByteArray("\xFF\xFFservers\0", 10) + entry(addr(192, 0, 2, 7), 27960, true) + "abc",
                  {"192.0.2.7:27960"}, 1, "D3", ListResultKind::Doom3, kMorePages, false, 0, true},
        ParseCase{"HalfLifeFullPage", "hl_serverlist", hlReply("\x01\x02\x03\x04", 0, 232, false), {"10.0.0.1:27015"},
                  232, "HL", ListResultKind::HalfLife, kMorePages, false, 0, false},
        ParseCase{"HalfLifeShortPageIsLast", "hl_serverlist_large", hlReply("\x01\x02\x03\x04", 0, 100, false),
                  {"10.0.0.1:27015"}, 100, "HL", ListResultKind::HalfLife, kLastPage, false, 0, false},
        ParseCase{"SteamFullPage", "steam_serverlist", steamReply(0, 231, false), {"10.0.0.1:27015"}, 231, "HL",
                  ListResultKind::Steam, kMorePages, false, 0, false},
        ParseCase{"SteamPageOf200IsLast", "steam_serverlist", steamReply(0, 200, false), {"10.0.0.1:27015"}, 200,
                  "HL", ListResultKind::Steam, kLastPage, false, 0, false},
        ParseCase{"SteamFullPageWithTerminatorIsLast", "steam_serverlist", steamReply(0, 231, true),
                  {"10.0.0.1:27015"}, 231, "HL", ListResultKind::Steam, kLastPage, true, 0, false},
        // 12 bytes carry one whole entry: it is a server, not noise.
        ParseCase{"SteamSingleEntry", "steam_serverlist", steamReply(0, 1, false), {"10.0.0.1:27015"}, 1, "HL",
                  ListResultKind::Steam, kLastPage, false, 0, false},
        ParseCase{"SteamTerminatorOnly", "steam_serverlist", steamReply(0, 0, true), {}, 0, "HL",
                  ListResultKind::Steam, kLastPage, true, 0, false},
        // Port 27136 ends in a zero byte; stripping trailing zeros would lose it.
        ParseCase{"SteamLastPortEndsInZeroByte", "steam_serverlist",
                  oob4() + "f\n" + entry(addr(10, 0, 0, 9), 27015) + entry(addr(10, 0, 0, 10), 27136),
                  {"10.0.0.9:27015", "10.0.0.10:27136"}, 2, "HL", ListResultKind::Steam, kLastPage, false, 0, false},
        ParseCase{"SteamOddLength", "steam_serverlist", steamReply(0, 3, false) + "xy", {"10.0.0.1:27015"}, 3,
                  "HL", ListResultKind::Steam, kLastPage, false, 0, true}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(MasterListParser, HalfLifePagingCarriesThePageBytesAndSender)
{
    // A Half-Life page of 231 entries asks for another page. The next prefix is "1" followed by
    // the four page bytes from the reply header, and the next request goes back to the address the
    // reply came from.
    const auto parsed = MasterListParser::parse(
        "hl_serverlist", hlReply(QByteArray("\x11\x22\x33\x44"), 0, 231, false), "192.0.2.50", 27010);
    ASSERT_TRUE(parsed.list);
    EXPECT_EQ(parsed.list->nextprefix, QByteArray("1\x11\x22\x33\x44"));
    EXPECT_EQ(parsed.list->nextip, "192.0.2.50");
    EXPECT_EQ(parsed.list->nextport, 27010);
}

// A full Steam page sets the next seed to the text of its last entry, with a plain "1" prefix and
// the sender's address and port.
TEST(MasterListParser, SteamSeedIsTheLastEntryOfAFullPage)
{
    const auto parsed =
        MasterListParser::parse("steam_serverlist", steamReply(0, 231, false), "192.0.2.51", 27011);
    ASSERT_TRUE(parsed.list);
    EXPECT_EQ(parsed.list->nextseed, parsed.list->entries.back().text());
    EXPECT_EQ(parsed.list->nextprefix, "1");
    EXPECT_EQ(parsed.list->nextip, "192.0.2.51");
    EXPECT_EQ(parsed.list->nextport, 27011);
}

// Failure codes differ by family. Q3, SOF2 and D3 replies give -55 and Half-Life gives -56. Steam
// and the non-list type "q3" give 0, still without a list.
TEST(MasterListParser, UnreadableRepliesAreReportedByFamily)
{
    struct Case
    {
        QByteArray type;
        QByteArray data;
        int errorCode;
    };
    // "d\n" with no page bytes and "f" with no line break are both too short to read.
    const Case cases[] = {
        {"q3_serverlist", oob4() + "statusResponse", -55},
        {"sof2_serverlist", "getservers", -55},
        {"d3_serverlist", QByteArray("\xFF\xFFserv", 6), -55},
        {"hl_serverlist", oob4() + "d\n", -56},
        {"steam_serverlist", oob4() + "f", 0},
        {"q3", oob4() + "statusResponse", 0},
    };
    for (const Case &c : cases) {
        const auto parsed = MasterListParser::parse(c.type, c.data);
        EXPECT_FALSE(parsed.list.has_value()) << c.type.toStdString();
        EXPECT_EQ(parsed.errorCode, c.errorCode) << c.type.toStdString();
    }
}

// kindOf maps each list type to its family, and "hl_infostring" is not a list type.
TEST(MasterListParser, KnowsTheListTypesAndTheirKinds)
{
    EXPECT_EQ(MasterListParser::kindOf("q3_serverlist"), ListResultKind::Quake3);
    EXPECT_EQ(MasterListParser::kindOf("ef2_serverlist"), ListResultKind::Quake3);
    EXPECT_EQ(MasterListParser::kindOf("d3_serverlist"), ListResultKind::Doom3);
    EXPECT_EQ(MasterListParser::kindOf("hl_serverlist_large"), ListResultKind::HalfLife);
    EXPECT_EQ(MasterListParser::kindOf("steam_serverlist"), ListResultKind::Steam);
    EXPECT_EQ(MasterListParser::kindOf("hl_infostring"), ListResultKind::None);
    EXPECT_FALSE(MasterListParser::isMasterListType("gamespy"));
}

// Every cut of every reply shape, and bytes flipped at every offset, must
// read cleanly (the sanitizer build watches the reads) and never produce more
// entries than the whole reply has.
TEST(MasterListParser, EveryTruncationAndCorruptionStaysInBounds)
{
    // One reply of each shape, including a 66-byte cut of the real QuakeWorld reply.
    const std::pair<QByteArray, QByteArray> replies[] = {
        {"q3_serverlist", q3Reply(0, 5, true)},
        {"sof2_serverlist", q3Reply(0, 5, true)},
        {"ef2_serverlist", kQ3 + " \\c00002016d38\\0A0B0C0D6D39\\EOT"},
        {"d3_serverlist", QByteArray("\xFF\xFFservers\0", 10) + entry(addr(1, 2, 3, 4), 5, true).repeated(4)},
        {"hl_serverlist", hlReply("\x01\x02\x03\x04", 0, 5, true)},
        {"hl_serverlist", readData("reference/quakeworld-master-d-reply.bin").left(66)},
        {"steam_serverlist", steamReply(0, 5, true)},
    };
    // The whole reply must parse, or the limits below would have nothing to compare against.
    for (const auto &[type, whole] : replies) {
        const auto full = MasterListParser::parse(type, whole);
        ASSERT_TRUE(full.list) << type.toStdString();
        // n runs up to the full size, so the untouched reply is parsed again as the last cut.
        for (qsizetype n = 0; n <= whole.size(); ++n) {
            // A detached copy, so that a read past n is a read past the buffer.
            const QByteArray cut(whole.constData(), n);
            const auto part = MasterListParser::parse(type, cut);
            if (part.list) {
                // A cut can lose entries but never gain them.
                EXPECT_LE(part.list->count(), full.list->count()) << type.toStdString() << " cut " << n;
            }
        }
        for (qsizetype at = 0; at < whole.size(); ++at) {
            // Each offset is overwritten in turn with NUL, backslash, 0xFF and 'E'. These are
            // bytes the builders use for separators, headers and the "EOT" marker.
            for (char value : {'\0', '\\', char(0xFF), 'E'}) {
                QByteArray bent = whole;
                bent[at] = value;
                const auto part = MasterListParser::parse(type, bent);
                if (part.list) {
                    // At most one entry per six bytes, rounded up, the size of one entry() record.
                    // A 42-byte reply allows (42+5)/6 = 7.
                    EXPECT_LE(part.list->count(), (whole.size() + 5) / 6);
                }
            }
        }
    }
}

} // namespace
