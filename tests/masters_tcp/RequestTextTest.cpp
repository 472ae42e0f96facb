// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/GameSpyIpList.h"
#include "masters/Ttcp.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

using vantix::GameSpyIpList;
using vantix::Ttcp;

namespace vantix {
void PrintTo(const GameSpyIpList::Entry &e, std::ostream *os)
{
    *os << e.ip.toStdString() << ':' << e.port;
}
} // namespace vantix

TEST(TtcpRequest, KeyComesFromTheOddPositionsThreeToThirteen)
{
    EXPECT_EQ(Ttcp::secretKeyFromField("abZc5dNefgbh0"), "Z5Nfb0");
    // Positions 1, 2, 4, 6, 8, 10 and 12, and anything after 13, are filler.
    EXPECT_EQ(Ttcp::secretKeyFromField("99Z!5!N!f!b!0"), "Z5Nfb0");
    EXPECT_EQ(Ttcp::secretKeyFromField("abZc5dNefgbh0 and more"), "Z5Nfb0");
    EXPECT_EQ(Ttcp::secretKeyFromField("abZc5dNefgbh"), QByteArray()); // 12 characters
    EXPECT_EQ(Ttcp::secretKeyFromField(""), QByteArray());
    EXPECT_EQ(Ttcp::secretKeyFromField(QString::fromUtf8("abZc5dN\u20acfgbh0")),
              "Z5Nfb0"); // filler may be anything
    EXPECT_EQ(Ttcp::secretKeyFromField(QString::fromUtf8("ab\u20acc5dNefgbh0")), QByteArray());
}

TEST(TtcpRequest, ChallengeFollowsTheFifteenCharacterPrefix)
{
    EXPECT_EQ(Ttcp::challengeFromGreeting(
                  vantix::test::readData("reference/gamespy-master-tcp-greeting-epic-wookie.bin")),
              "wookie");
    EXPECT_EQ(Ttcp::challengeFromGreeting("\\basic\\\\secure\\wookie\\final\\"), "wookie");
    EXPECT_EQ(Ttcp::challengeFromGreeting("\r\n \\basic\\\\secure\\  TXKOAT \r\n"), "TXKOAT");
    EXPECT_EQ(Ttcp::challengeFromGreeting("\\basic\\\\secure\\"), "");
    EXPECT_EQ(Ttcp::challengeFromGreeting("short"), "");
    EXPECT_EQ(Ttcp::challengeFromGreeting(""), "");
    // The prefix is counted, not checked: another 15 characters work as well.
    EXPECT_EQ(Ttcp::challengeFromGreeting("123456789012345ABCDEF"), "ABCDEF");
}

TEST(TtcpRequest, RequestLinesAreExact)
{
    EXPECT_EQ(Ttcp::validationLine("ut", "0", "2/TYFMRc"),
              "\\gamename\\ut\\location\\0\\validate\\2/TYFMRc\\final\\\r\n");
    EXPECT_EQ(Ttcp::validationLine("ut", "0", ""), "\\gamename\\ut\\location\\0\\validate\\\\final\\\r\n");
    EXPECT_EQ(Ttcp::listRequestLine("ut", ""), "\\list\\\\gamename\\ut\\final\\\r\n");
    EXPECT_EQ(Ttcp::listRequestLine("ut", "\\where\\country='DE'ctf"),
              "\\list\\\\gamename\\ut\\gametype\\\\where\\country='DE'ctf\\final\\\r\n");
    EXPECT_EQ(Ttcp::listRequestLine("bfield1942", "ctf"),
              "\\list\\\\gamename\\bfield1942\\gametype\\ctf\\final\\\r\n");
}

TEST(TtcpRequest, LineBreaksInFieldsCannotStartAnotherRequest)
{
    EXPECT_EQ(Ttcp::listRequestLine("ut", "ctf\\final\\\r\n\\list\\\\gamename\\other"),
              "\\list\\\\gamename\\ut\\gametype\\ctf\\final\\\\list\\\\gamename\\other\\final\\\r\n");
    EXPECT_EQ(Ttcp::validationLine("u\nt", "0\r", "ab\r\ncd"),
              "\\gamename\\ut\\location\\0\\validate\\abcd\\final\\\r\n");
}

TEST(GameSpyIpListParse, ReadsItemsUpToFinal)
{
    struct Case
    {
        QByteArray reply;
        QList<GameSpyIpList::Entry> entries;
        int skipped;
        bool finalSeen;
    };
    const QList<Case> cases = {
        {"\\ip\\1.2.3.4:27960\\ip\\5.6.7.8:7777\\final\\", {{"1.2.3.4", 27960}, {"5.6.7.8", 7777}}, 0, true},
        {"", {}, 0, false},
        {"\\final\\", {}, 0, true},
        {"\\error\\Validation failed\\final\\", {}, 0, true},
        // Cut in the middle of an item: the unfinished one is not guessed at.
        {"\\ip\\1.2.3.4:27960\\ip\\5.6.7.8:77", {{"1.2.3.4", 27960}}, 0, false},
        {"\\ip\\1.2.3.4:27960\\ip\\", {{"1.2.3.4", 27960}}, 0, false},
        // Items after the end marker are not part of the list.
        {"\\ip\\1.2.3.4:1\\final\\\\ip\\5.6.7.8:2\\", {{"1.2.3.4", 1}}, 0, true},
        // Bad items are skipped, good ones around them kept.
        {"\\ip\\999.1.1.1:5\\ip\\1.2.3:5\\ip\\1.2.3.4:0\\ip\\1.2.3.4:70000\\ip\\a.b.c.d:5\\ip\\1.2.3."
         "4\\ip\\9.9.9.9:9\\final\\",
         {{"9.9.9.9", 9}},
         6,
         true},
        // Blanks around address and port are trimmed; a trailing line end is fine.
        {"\\ip\\ 10.0.0.1 : 28000 \\final\\\r\n", {{"10.0.0.1", 28000}}, 0, true},
        // Junk before the first key and empty keys do not derail the reading.
        {"junk\x01\x02\\ip\\1.1.1.1:1\\\\\\ip\\2.2.2.2:2\\final\\",
         {{"1.1.1.1", 1}, {"2.2.2.2", 2}},
         0,
         true},
        {QByteArray("\\ip\\1.1\0.1.1:1\\final\\", 21), {}, 1, true},
        {"\\\\\\\\\\\\", {}, 0, false},
    };
    for (const Case &c : cases) {
        const auto result = GameSpyIpList::parse(c.reply);
        EXPECT_EQ(result.entries, c.entries) << c.reply.toHex().constData();
        EXPECT_EQ(result.skipped, c.skipped) << c.reply.toHex().constData();
        EXPECT_EQ(result.finalSeen, c.finalSeen) << c.reply.toHex().constData();
    }
}
