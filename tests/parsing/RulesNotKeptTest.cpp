// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ServerJson.h"
#include "parsing/ParsingTestSupport.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace vantix;

namespace {

struct Fixture
{
    const char *parser;
    const char *file;
};

const Fixture kStatusReplies[] = {
    {"q3", "reference/quake3-getstatus-1.bin"},
    {"q3", "reference/cod-getstatus-1.bin"},
    {"q3", "reference/cod-getstatus-2.bin"},
    {"q3", "reference/cod-getstatus-coduo-1.bin"},
    {"q3", "reference/cod-getstatus-coduo-2.bin"},
    {"q3", "reference/warsow-getstatus-1.bin"},
    {"q3", "captures/oa-getstatus.bin"},
    {"q3", "captures/oa-empty-getstatus.bin"},
    {"q3", "captures/nexuiz-getstatus.bin"},
    {"q3", "captures/nexuiz-empty-getstatus.bin"},
    {"q3", "captures/q3p68-getstatus.bin"},
    {"q3", "captures/live-ioq3-getstatus.bin"},
    {"q3", "captures/live-darkplaces-getstatus.bin"},
    {"q2", "reference/quake2-status-1.bin"},
    {"q2", "reference/quake2-status-2.bin"},
    {"q2", "reference/quake2-status-3.bin"},
    {"q2", "reference/quake2-status-kingpin-1.bin"},
};

// A reply parsed as the window parses it and as a caller that shows only
// the list's columns does (neither rules nor players kept).
struct BothWays
{
    ParseResult kept;
    ParseResult notKept;
};

BothWays parseBothWays(const char *parser, const Tpacket &packet)
{
    const ParserRow *row = ParserRegistry::find(parser);
    EXPECT_NE(row, nullptr);
    if (!row)
        return {};
    ParseContext lean;
    lean.keepRules = false;
    lean.keepPlayers = false;
    return {ParserRegistry::parse(*row, packet, {}), ParserRegistry::parse(*row, packet, lean)};
}

// Every field of a record as JSON text, but its rules and players.
std::string fieldsBesidesRulesAndPlayers(const Tserverdata &record)
{
    QJsonObject fields = ServerJson::toJson(record);
    fields.remove(QStringLiteral("rules"));
    fields.remove(QStringLiteral("players"));
    return QJsonDocument(fields).toJson().toStdString();
}

} // namespace

// A caller that shows only the list's columns has the status reply's rules
// and players read but not kept; every field they fill must come out as when
// they are kept.
TEST(RulesNotKept, StatusRepliesFillTheSameFieldsWithoutKeepingRulesOrPlayers)
{
    for (const Fixture &f : kStatusReplies) {
        SCOPED_TRACE(f.file);
        // One packet for both, so that its arrival time is the same.
        const Tpacket packet = test::packetOf(test::readData(f.file));
        const auto [kept, notKept] = parseBothWays(f.parser, packet);
        ASSERT_TRUE(kept.record && notKept.record) << kept.error.toStdString();
        EXPECT_FALSE(kept.record->rules.empty());
        EXPECT_TRUE(notKept.record->players.empty());
        if (f.parser == std::string_view("q3")) {
            EXPECT_TRUE(notKept.record->rules.empty());
        }
        EXPECT_EQ(fieldsBesidesRulesAndPlayers(*notKept.record), fieldsBesidesRulesAndPlayers(*kept.record));
    }
}

// Every key the status reply fills a field from, in odd cases and with
// blanks around it, is read when the rules are not kept as when they are.
TEST(RulesNotKept, EveryFieldKeyIsReadInAnyCase)
{
    // Keys that fill the same field come in an order where each one shows:
    // the later of two wins.
    const QByteArray info =
        QByteArrayLiteral("\\ sv_hostname \\ spaced host \\hostName\\dp host\\gameName\\othermod\\GAME\\mymod"
                          "\\G_NeedPass\\0\\Pswrd\\1\\MapName\\q3dm17\\VERSION\\ET 2.60\\g_GameType\\ctf"
                          "\\Players_Axis\\1 2\\SV_MAXCLIENTS\\24\\sv_PunkBuster\\1\\players_Allies\\3"
                          "\\sv_privateClients\\4\\sv_privateclientz\\9\\mapnamE_\\x");
    const Tpacket packet =
        test::packetOf("\xFF\xFF\xFF\xFFstatusResponse\n" + info + "\n1 2 \"p\"\n3 4 \"q\"\n");
    const auto [kept, notKept] = parseBothWays("q3", packet);
    ASSERT_TRUE(kept.record && notKept.record) << kept.error.toStdString();
    EXPECT_EQ(kept.record->maxplayers, 24);
    EXPECT_EQ(kept.record->resplayers, 4);
    EXPECT_EQ(kept.record->hostname.view(), "dp host");
    EXPECT_EQ(kept.record->modtype.view(), "mymod");
    EXPECT_EQ(kept.record->map.view(), "q3dm17");
    EXPECT_EQ(kept.record->passworded, 1);
    EXPECT_EQ(fieldsBesidesRulesAndPlayers(*notKept.record), fieldsBesidesRulesAndPlayers(*kept.record));
}

// A player line that makes the reply malformed does so whether or not the
// players are kept.
TEST(RulesNotKept, ABadPlayerLineRejectsTheReplyEitherWay)
{
    const QByteArray head =
        QByteArrayLiteral("\xFF\xFF\xFF\xFFstatusResponse\n\\sv_hostname\\x\\mapname\\q3dm1\n");
    const struct
    {
        const char *players;
        bool good;
    } cases[] = {
        {"5 40 \"a\"\n0 0 \"b\"\n", true},
        {"5 40 \"a\"\n\n   \n7 9 \"c\"\n", true},
        {"x 40 \"a\"\n", false},
        {"5 y \"a\"\n", false},
        {"5 4\n", true}, // two fields: the ping is the first character
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.players);
        const Tpacket packet = test::packetOf(head + c.players);
        const auto [kept, notKept] = parseBothWays("q3", packet);
        EXPECT_EQ(kept.record != nullptr, c.good);
        EXPECT_EQ(notKept.record != nullptr, c.good);
        if (kept.record && notKept.record) {
            EXPECT_EQ(notKept.record->actplayers, kept.record->actplayers);
            EXPECT_EQ(size_t(kept.record->actplayers), kept.record->players.size());
        }
    }
}
