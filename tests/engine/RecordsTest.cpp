// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Tserverdata.h"

#include <gtest/gtest.h>

using namespace vantix;

// Assigning a 150-byte hostname keeps 100 bytes and a three-letter country keeps two, so each
// field is cut to its capacity on assignment and the assignment does not fail.
TEST(Records, ShortStringsCutToTheirCapacity)
{
    Tserverdata s;
    s.hostname = QByteArray(150, 'x');
    EXPECT_EQ(s.hostname.size(), 100);
    s.country = "DEU";
    EXPECT_EQ(s.country, "DE");
    // Every byte value survives the Latin-1 round trip used by the list and filters.
    QByteArray all;
    // With i from 1 to 99 the bytes run from 151 to 249, all above 127 where a lossy text
    // conversion would change them, and 99 bytes still fit the 100-byte hostname.
    for (int i = 1; i < 100; ++i)
        all.append(char(i + 150));
    s.hostname = all;
    EXPECT_EQ(ShortString<100>::fromString(s.hostname.toString()).bytes(), all);
}

TEST(Records, ReplyRecordStartsUnknown)
{
    Tpacket p;
    p.ip = "127.0.0.1";
    p.port = 27960;
    p.ping = 42;
    p.time = QDateTime::currentDateTime();
    // A record built from a reply takes the reply's port as its game port and leaves the fields
    // the reply has not filled at their unknown markers, yet it already counts as answered.
    const auto s = Tserverdata::fromPacket(p);
    EXPECT_EQ(s.gameport, 27960);
    EXPECT_EQ(s.actplayers, -1);
    EXPECT_EQ(s.maxplayers, -1);
    EXPECT_EQ(s.passworded, -1);
    EXPECT_EQ(s.anticheat, "-1");
    EXPECT_EQ(s.serverver, " ");
    EXPECT_TRUE(s.answered());
    EXPECT_FALSE(s.isPlaceholder());
}

TEST(Records, PlaceholdersHaveNeverAnswered)
{
    const auto m = Tserverdata::masterPlaceholder("10.0.0.1", 27960, "Q3");
    EXPECT_TRUE(m.isPlaceholder());
    EXPECT_FALSE(m.answered());
    EXPECT_EQ(m.gametype, "Q3");
    // The third argument, not the second, becomes the game port (27016), and a file placeholder
    // starts with zero players and an empty anticheat.
    const auto f = Tserverdata::filePlaceholder("10.0.0.2", 27015, 27016);
    EXPECT_EQ(f.actplayers, 0);
    EXPECT_EQ(f.gameport, 27016);
    EXPECT_TRUE(f.anticheat.isEmpty());
}

TEST(Records, RulesMergeComputesReservedSlots)
{
    struct Case { const char *key; int publicslots; int expected; };
    const Case cases[] = {
        {"sv_visiblemaxplayers", 14, 2},   // 16 - 14
        {"public_slots_free", 3, 3},       // 16 - 10 - 3
        {"cm_publicslotsleft", 6, 0},      // 16 - 10 - 6
        {"", 0, 4},                        // stays as reported
    };
    for (const auto &c : cases) {
        // Each case starts from a fresh listed record with 16 slots, 10 players and 1 reserved.
        // The rules record's key chooses how publicslots turns into reserved slots, and an empty
        // key takes the rules record's own 4.
        Tserverdata listed;
        listed.maxplayers = 16;
        listed.actplayers = 10;
        listed.resplayers = 1;
        Tserverdata rules;
        rules.resplayers = 4;
        rules.anticheat = "VAC";
        rules.anticheatver = "-1";
        rules.publicslotskey = c.key;
        rules.publicslots = c.publicslots;
        listed.mergeRulesFrom(rules);
        EXPECT_EQ(listed.resplayers, c.expected) << c.key;
        EXPECT_EQ(listed.anticheat, "VAC");
    }
}
