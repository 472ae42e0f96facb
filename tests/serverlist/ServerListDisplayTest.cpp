// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/ServerListDisplay.h"

#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Fills every column's field and a non-zero replytime, so each cell takes its answered branch.
Tserverdata answered(const char *ip, int port)
{
    Tserverdata s;
    s.ip = ip;
    s.port = port;
    s.hostname = "Server";
    s.replytime = 0.5;
    s.actplayers = 3;
    s.maxplayers = 8;
    s.resplayers = 0;
    s.ping = 45;
    s.gametype = "Q3";
    s.modtype = "baseq3";
    s.servertype = 'd';
    s.ostype = 'l';
    s.map = "q3dm17";
    s.country = "DE";
    return s;
}

} // namespace

// Status pads act and max to two digits and appends "-res" only when reserved slots exist. The OS
// cell is servertype followed by ostype, and ping pads to three digits. Q3 names are stripped of
// codes, "^^22" included, but HL names are not.
TEST(ServerListDisplay, CellTexts)
{
    ServerListOptions opt;
    Tserverdata s = answered("10.0.0.5", 27960);
    EXPECT_EQ(serverCellText(s, ColumnIp, opt), QStringLiteral("10.0.0.5:27960"));
    EXPECT_EQ(serverCellText(s, ColumnStatus, opt), QStringLiteral("03/08"));
    s.resplayers = 2;
    EXPECT_EQ(serverCellText(s, ColumnStatus, opt), QStringLiteral("03/08-2"));
    EXPECT_EQ(serverCellText(s, ColumnType, opt), QStringLiteral("Q3/baseq3"));
    EXPECT_EQ(serverCellText(s, ColumnOs, opt), QStringLiteral("dl"));
    EXPECT_EQ(serverCellText(s, ColumnPing, opt), QStringLiteral("045"));
    EXPECT_EQ(serverCellText(s, ColumnCountry, opt), QStringLiteral("DE"));
    s.hostname = "^1Red^^22";
    EXPECT_EQ(serverCellText(s, ColumnName, opt), QStringLiteral("Red"));
    s.gametype = "HL";
    EXPECT_EQ(serverCellText(s, ColumnName, opt), QStringLiteral("^1Red^^22"));
    // With their text options off, the type and country cells become a single space, not empty.
    opt.showTextType = false;
    opt.showTextCountry = false;
    EXPECT_EQ(serverCellText(s, ColumnType, opt), QStringLiteral(" "));
    EXPECT_EQ(serverCellText(s, ColumnCountry, opt), QStringLiteral(" "));
    // Long types are not cut: 20 letters, "/" and 20 letters make 41.
    s.gametype = QByteArray(20, 'g');
    s.modtype = QByteArray(20, 'm');
    opt.showTextType = true;
    EXPECT_EQ(serverCellText(s, ColumnType, opt).size(), 41);

    // A master placeholder shows its address, the fixed "* not queried" name and an empty ping.
    Tserverdata p = Tserverdata::masterPlaceholder("1.2.3.4", 27960, "Q3");
    EXPECT_EQ(serverCellText(p, ColumnIp, opt), QStringLiteral("1.2.3.4:27960"));
    EXPECT_EQ(serverCellText(p, ColumnName, opt), QStringLiteral("* not queried"));
    EXPECT_EQ(serverCellText(p, ColumnPing, opt), QString());
}

// "_space_" in a filter name becomes a space whatever its case. Text appears only for the row
// index each category expects here (1 for counted rows, 0 for NotQueried); the other calls return
// empty.
TEST(ServerListDisplay, CategoryTexts)
{
    EXPECT_EQ(categoryCellText(ServerCategory::Filtered, 1, 3, QStringLiteral("Fast_space_Servers")),
              QStringLiteral("3 servers matching 'Fast Servers'"));
    EXPECT_EQ(categoryCellText(ServerCategory::Filtered, 1, 3, QStringLiteral("A_SPACE_B")),
              QStringLiteral("3 servers matching 'A B'"));
    EXPECT_EQ(categoryCellText(ServerCategory::Unfiltered, 1, 12, QString()), QStringLiteral("12 servers"));
    EXPECT_EQ(categoryCellText(ServerCategory::NotQueried, 1, 0, QString()), QString());
    EXPECT_EQ(categoryCellText(ServerCategory::NotQueried, 0, 0, QString()), QStringLiteral("not queried"));
    EXPECT_EQ(categoryCellText(ServerCategory::Unfiltered, 4, 5, QString()), QString());
}

// Name and status cells share one rule. act+res reaching max gives busy, and going past it (15+2
// of 16) also makes the text bold. No players otherwise gives empty. At 0/0 both hold and busy
// wins.
TEST(ServerListDisplay, BusyAndBoldRules)
{
    const ColourScheme scheme;
    const ServerListOptions opt;
    struct Case
    {
        int act, max, res;
        Colour colour;
        bool bold;
    };
    const Case cases[] = {
        {16, 16, 0, scheme.busy, false},
        {15, 16, 2, scheme.busy, true},
        {14, 16, 2, scheme.busy, false},
        {0, 16, 0, scheme.empty, false},
        {5, 16, 0, scheme.normal, false},
        {0, 0, 0, scheme.busy, false}, // empty and full at once: the later test wins
    };
    for (const auto &c : cases) {
        Tserverdata s = answered("1.1.1.1", 1);
        s.actplayers = c.act;
        s.maxplayers = c.max;
        s.resplayers = c.res;
        for (int col : {int(ColumnName), int(ColumnStatus)}) {
            const CellStyle st = serverCellStyle(s, col, scheme, opt);
            EXPECT_EQ(st.colour, c.colour) << c.act << "/" << c.max << "-" << c.res;
            EXPECT_EQ(st.bold, c.bold) << c.act << "/" << c.max << "-" << c.res;
        }
    }
}

// Ping bands: below 75 is pingOk, 75 to 199 pingHigh, 200 and up pingBad. A server with replytime
// 0 paints columns 0-6 notQueried but keeps country normal, while a master placeholder's country
// is notQueried.
TEST(ServerListDisplay, ColumnColours)
{
    const ColourScheme scheme;
    const ServerListOptions opt;
    Tserverdata s = answered("1.1.1.1", 1);
    EXPECT_EQ(serverCellStyle(s, ColumnIp, scheme, opt).colour, scheme.ip);
    EXPECT_EQ(serverCellStyle(s, ColumnMap, scheme, opt).colour, scheme.mapname);
    EXPECT_EQ(serverCellStyle(s, ColumnType, scheme, opt).colour, scheme.normal);
    EXPECT_EQ(serverCellStyle(s, ColumnCountry, scheme, opt).colour, scheme.normal);
    for (auto [ping, colour] : {std::pair{74, scheme.pingOk},
                                {75, scheme.pingHigh},
                                {199, scheme.pingHigh},
                                {200, scheme.pingBad}}) {
        s.ping = ping;
        EXPECT_EQ(serverCellStyle(s, ColumnPing, scheme, opt).colour, colour) << ping;
    }
    s.replytime = 0;
    for (int col : {0, 1, 2, 3, 4, 5, 6})
        EXPECT_EQ(serverCellStyle(s, col, scheme, opt).colour, scheme.notQueried) << col;
    EXPECT_EQ(serverCellStyle(s, ColumnCountry, scheme, opt).colour, scheme.normal);
    const Tserverdata p = Tserverdata::masterPlaceholder("1.2.3.4", 1, "Q3");
    EXPECT_EQ(serverCellStyle(p, ColumnCountry, scheme, opt).colour, scheme.notQueried);
    EXPECT_EQ(selectedTextColour(0), 0x00193446u);
}

TEST(ServerListDisplay, SortRulesPerColumn)
{
    // Each case changes one field on two otherwise equal servers and checks compareServers' sign
    // in both orders.
    struct Case
    {
        int column;
        void (*setA)(Tserverdata &);
        void (*setB)(Tserverdata &);
        int expected;
        const char *what;
    };
    // IP compares numerically and ignores the port, and an address that is not four dotted numbers
    // compares equal. Names, map, OS letter and country compare case-insensitively. Status
    // compares players, then max slots, and an unknown count (-1) compares equal.
    const Case cases[] = {
        {ColumnIp, [](Tserverdata &s) { s.ip = "9.0.0.1"; }, [](Tserverdata &s) { s.ip = "10.0.0.2"; }, -1,
         "ip numeric"},
        {ColumnIp, [](Tserverdata &s) { s.port = 1; }, [](Tserverdata &s) { s.port = 2; }, 0, "port ignored"},
        {ColumnIp, [](Tserverdata &s) { s.ip = "host.name"; }, [](Tserverdata &s) { s.ip = "1.1.1.1"; }, 0,
         "bad ip"},
        {ColumnName, [](Tserverdata &s) { s.hostname = "alpha"; },
         [](Tserverdata &s) { s.hostname = "BETA"; }, -1, "name ci"},
        {ColumnName, [](Tserverdata &s) { s.hostname = "Abc"; }, [](Tserverdata &s) { s.hostname = "aBC"; },
         0, "name equal"},
        {ColumnStatus,
         [](Tserverdata &s) {
             s.actplayers = 2;
             s.maxplayers = 32;
         },
         [](Tserverdata &s) {
             s.actplayers = 3;
             s.maxplayers = 4;
         },
         -1, "players first"},
        {ColumnStatus,
         [](Tserverdata &s) {
             s.actplayers = 3;
             s.maxplayers = 16;
         },
         [](Tserverdata &s) {
             s.actplayers = 3;
             s.maxplayers = 8;
         },
         1, "then slots"},
        {ColumnStatus, [](Tserverdata &s) { s.actplayers = -1; }, [](Tserverdata &s) { s.actplayers = 30; },
         0, "unknown"},
        {ColumnType, [](Tserverdata &s) { s.gametype = "HL"; }, [](Tserverdata &s) { s.gametype = "Q3"; }, -1,
         "type"},
        {ColumnMap, [](Tserverdata &s) { s.map = "Z"; }, [](Tserverdata &s) { s.map = "a"; }, 1, "map"},
        {ColumnOs, [](Tserverdata &s) { s.ostype = 'w'; }, [](Tserverdata &s) { s.ostype = 'L'; }, 1, "os"},
        {ColumnPing, [](Tserverdata &s) { s.ping = 100; }, [](Tserverdata &s) { s.ping = 99; }, 1, "ping"},
        {ColumnCountry, [](Tserverdata &s) { s.country = "de"; }, [](Tserverdata &s) { s.country = "GB"; },
         -1, "country"},
    };
    for (const auto &c : cases) {
        Tserverdata a = answered("1.1.1.1", 1);
        Tserverdata b = answered("1.1.1.1", 1);
        c.setA(a);
        c.setB(b);
        EXPECT_EQ(compareServers(a, b, c.column), c.expected) << c.what;
        EXPECT_EQ(compareServers(b, a, c.column), -c.expected) << c.what << " reversed";
    }
    // ipSortKey pads each octet to three digits, making twelve. ipSortNumber reads the same value
    // as a number and returns nothing unless there are exactly four dot-separated groups of at
    // most three digits with no stray characters.
    EXPECT_EQ(ipSortKey("9.0.0.1"), QByteArray("009000000001"));
    EXPECT_EQ(ipSortNumber("9.0.0.1"), 9000000001LL);
    EXPECT_EQ(ipSortNumber("255.255.255.255"), 255255255255LL);
    for (const char *bad : {"1.2.3", "1.2.3.4.5", "1..2.3", "a.b.c.d", "1.2.3.1000", "", "1.2.3.4 "})
        EXPECT_FALSE(ipSortNumber(bad).has_value()) << bad;
    // For equal player counts, the key with more slots (12000 against 16) must still compare
    // higher digit by digit.
    Tserverdata big;
    big.actplayers = 3;
    big.maxplayers = 12000;
    Tserverdata small;
    small.actplayers = 3;
    small.maxplayers = 16;
    EXPECT_EQ(statusSortNumber(small), 300016);
    EXPECT_EQ(statusSortNumber(big), 30012000);
    EXPECT_EQ(compareDigits(statusSortKey(big), statusSortKey(small)), 1);
}

// flagIndex accepts upper-case codes only, and lower case or unknown codes give -1. Placeholders
// are expanded in the template but not inside values put into it, so "%ip%" in the hostname
// survives, as does an unknown placeholder.
TEST(ServerListDisplay, FlagsAndTemplates)
{
    EXPECT_EQ(flagIndex("GB"), 0);
    EXPECT_EQ(flagIndex("VE"), 43);
    EXPECT_EQ(flagIndex("gb"), -1);
    EXPECT_EQ(flagIndex("ZZ"), -1);
    Tserverdata s = answered("10.0.0.5", 27960);
    s.hostname = "Name %ip%";
    EXPECT_EQ(expandServerTemplate(ServerListOptions().clipboardTemplate, s),
              QStringLiteral("Name %ip% (10.0.0.5:27960) : 45ms | Map: q3dm17 | Slots: 3/8 | DE"));
    EXPECT_EQ(expandServerTemplate(QStringLiteral("%ip%:%queryport% %unknown%"), s),
              QStringLiteral("10.0.0.5:27960 %unknown%"));
}
