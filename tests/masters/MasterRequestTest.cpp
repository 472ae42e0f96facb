// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/MasterRequest.h"
#include "masters/MasterCommand.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Builds byte strings with embedded NULs; the const char * constructor would stop at the first
// NUL.
QByteArray bytes(const char *data, int size)
{
    return QByteArray(data, size);
}

struct CommandCase
{
    const char *name;
    QByteArray command;
    // Passed to parse() as its second argument; the customwon and customfilter rows read their
    // filter from it.
    QByteArray customFilter;
    QByteArray host;
    int port;
    QByteArray datagram;
    QByteArray hint;
    // nullopt and an empty QByteArray are different expectations: a plain Won master expects an
    // empty filter, while Quake-style rows expect no filter at all.
    std::optional<QByteArray> filterQuery;
};

class CommandTable : public ::testing::TestWithParam<CommandCase>
{
};

TEST_P(CommandTable, SendsExactlyTheseBytes)
{
    const CommandCase &c = GetParam();
    QString error;
    // The error text is printed only when parsing fails.
    const auto request = MasterCommand::parse(c.command, c.customFilter, &error);
    ASSERT_TRUE(request.has_value()) << error.toStdString();
    EXPECT_EQ(request->host, c.host);
    EXPECT_EQ(request->port, c.port);
    // Both sides are compared as space-separated hex, so a mismatch shows which byte differs, NULs
    // included.
    EXPECT_EQ(request->datagram().toHex(' '), c.datagram.toHex(' '));
    // The hint is the text between the asterisks, removed from the command; rows without one
    // expect an empty hint.
    EXPECT_EQ(request->masterHint, c.hint);
    EXPECT_EQ(request->filterQuery(), c.filterQuery);
}

// One row per line reads as a table.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    EveryUdpMaster, CommandTable,
    ::testing::Values(
        CommandCase{"Quake3WithHint", "idmaster-192.0.2.10:27950-68 empty*Q3*", {}, "192.0.2.10", 27950,
                    QByteArray("\xFF\xFF\xFF\xFF" "getservers 68 empty empty full"), "Q3", std::nullopt},
        CommandCase{"Quake3HintInFront", "*ET*idmaster-192.0.2.10:27950-84", {}, "192.0.2.10", 27950,
                    QByteArray("\xFF\xFF\xFF\xFF" "getservers 84 empty full"), "ET", std::nullopt},
        CommandCase{"Sof2FullQueryGetsNothingAppended", "idmaster-master.example:20110-SOF2FULL 2004", {},
                    "master.example", 20110, QByteArray("\xFF\xFF\xFF\xFF" "getservers SOF2FULL 2004"), "",
                    std::nullopt},
        CommandCase{"Quake4", "q4master-q4master.example:27650-x", {}, "q4master.example", 27650,
                    bytes("\xFF\xFFgetServers\0\0\0\0\0\0\0\0\0x", 22), "", std::nullopt},
        CommandCase{"RawQuerySentAsWritten", "etmaster-127.0.0.1:27000-c\n", {}, "127.0.0.1", 27000,
                    QByteArray("c\n"), "", std::nullopt},
        CommandCase{"Doom3", "idd3master-idnet.example:27650-baseq4-41", {}, "idnet.example", 27650,
                    bytes("\xFF\xFFgetServers\0\x29\0\x01\0\0\x0A baseq4", 26), "", std::nullopt},
        CommandCase{"WonPlain", "wonmaster-192.0.2.5:27010", {}, "192.0.2.5", 27010, bytes("1\0\0\0\0", 5), "",
                    QByteArray()},
        CommandCase{"WonFilter", "wonmaster-wonfilter:\\gamedir\\cstrike:192.0.2.5:27010", {}, "192.0.2.5", 27010,
                    bytes("1\0\0\0\0\\gamedir\\cstrike\0", 22), "", QByteArray("\\gamedir\\cstrike")},
        CommandCase{"WonCustom", "wonmaster-customwon:192.0.2.5:27010", "\\map\\de_dust", "192.0.2.5", 27010,
                    bytes("1\0\0\0\0\\map\\de_dust\0", 18), "", QByteArray("\\map\\de_dust")},
        CommandCase{"OldWon", "wonmaster2-192.0.2.5:27010", {}, "192.0.2.5", 27010, bytes("e\0\0\0\0", 5), "",
                    std::nullopt},
        CommandCase{"SteamPlain", "steammaster-3:192.0.2.10:27011", {}, "192.0.2.10", 27011,
                    bytes("1\x03" "0.0.0.0:0\0\0", 13), "", QByteArray(":3")},
        CommandCase{"SteamFilter", "steammaster-steamfilter:\\gamedir\\hl2mp:1:192.0.2.10:27011", {}, "192.0.2.10",
                    27011, bytes("1\x01" "0.0.0.0:0\0\\gamedir\\hl2mp\0\0", 28), "",
                    QByteArray("\\gamedir\\hl2mp:1")},
        // A filter may itself hold ":"; the fields after it never do.
        CommandCase{"SteamFilterWithColon", "steammaster-steamfilter:\\gameaddr\\10.0.0.1:27015:255:m.example:27011",
                    {}, "m.example", 27011,
                    bytes("1\xFF" "0.0.0.0:0\0\\gameaddr\\10.0.0.1:27015\0\0", 38), "",
                    QByteArray("\\gameaddr\\10.0.0.1:27015:255")},
        CommandCase{"SteamCustomFilter", "steammaster-customfilter:0:192.0.2.10:27011", "\\full\\1", "192.0.2.10",
                    27011, bytes("1\x00" "0.0.0.0:0\0\\full\\1\0\0", 21), "", QByteArray("\\full\\1:0")}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(MasterRequest, SteamWorldRequestMatchesThePublishedSample)
{
    // Region 255 with no filter, compared byte for byte with a stored reference datagram.
    const auto request = MasterCommand::parse("steammaster-255:127.0.0.1:27011");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->datagram(), test::readData("reference/steam-master-query-wiki-sample.bin"));
}

TEST(MasterRequest, SteamNextPageCarriesTheSeedWithItsNul)
{
    // Length 29 is 2 + 14 for the seed + 1 NUL + 11 for the filter + 1 NUL.
    EXPECT_EQ(MasterRequest::steamPage(3, "10.1.2.3:27015", "\\gamedir\\tf"),
              bytes("1\x03"
                    "10.1.2.3:27015\0\\gamedir\\tf\0",
                    29));
    // With an empty filter the datagram still ends with its NUL: 2 + 14 + 1 + 1 = 18. The region
    // byte 0 needs the explicit length.
    EXPECT_EQ(MasterRequest::steamPage(0, "10.1.2.3:27015", {}), bytes("1\x00"
                                                                       "10.1.2.3:27015\0\0",
                                                                       18));
}

TEST(MasterCommand, RejectsWhatCannotBeSent)
{
    // Every command here must fail and leave a non-empty error, so the user is always told why.
    const char *bad[] = {
        "idmaster-192.0.2.10:27950",           // no query field
        "idmaster-192.0.2.10:0-68",            // port 0
        "idmaster-192.0.2.10:70000-68",        // port out of range
        "idmaster-:27950-68",                  // no host
        "idd3master-h:27650-baseq4-300",       // version is one byte
        "idd3master-h:27650-baseq4",           // no version
        "steammaster-256:192.0.2.10:27011",    // region is one byte
        "steammaster-192.0.2.10:27011",        // no region
        "steammaster-x:192.0.2.10:27011",      // region not a number
        "wonmaster-192.0.2.5",                 // no port
        "wonmaster-wonfilter:192.0.2.5",       // no port after the filter
        "gslist--n quake3",                    // not a UDP master
        "webmaster-http://127.0.0.1/list.txt", // not a UDP master
        "",
    };
    // error is reset for each command, so an error left by an earlier one cannot satisfy the
    // check.
    for (const char *command : bad) {
        QString error;
        EXPECT_FALSE(MasterCommand::parse(command, {}, &error).has_value()) << command;
        EXPECT_FALSE(error.isEmpty()) << command;
    }
}

TEST(MasterCommand, MasterHintIsTakenOutEverywhere)
{
    // The hint may appear several times; each occurrence is removed and its value is returned
    // once.
    QByteArray command = "idmaster-*Q3*192.0.2.10:27950-68*Q3* empty";
    EXPECT_EQ(MasterCommand::takeMasterHint(command), "Q3");
    EXPECT_EQ(command, "idmaster-192.0.2.10:27950-68 empty");

    // A single asterisk with no closing one is not a hint: the command stays as it was and the
    // hint is empty.
    QByteArray single = "idmaster-192.0.2.10:27950-68 *empty";
    EXPECT_EQ(MasterCommand::takeMasterHint(single), "");
    EXPECT_EQ(single, "idmaster-192.0.2.10:27950-68 *empty");
}

TEST(MasterCommand, KnowsEachPrefix)
{
    EXPECT_EQ(MasterCommand::prefixOf(MasterKind::Doom3), "idd3master-");
    EXPECT_EQ(MasterCommand::prefixOf(MasterKind::OldWon), "wonmaster2-");
    // A hint placed before the prefix still lets the command be recognized as a UDP master.
    EXPECT_TRUE(MasterCommand::isUdpMasterCommand("*Q3*idmaster-a:1-2"));
    EXPECT_FALSE(MasterCommand::isUdpMasterCommand("tcpmaster1-ut,key,0,"));
    // wonmaster2- must not be taken for wonmaster-, which is a prefix of it.
    const auto old = MasterCommand::parse("wonmaster2-192.0.2.5:27010");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->kind, MasterKind::OldWon);
}

} // namespace
