// SPDX-License-Identifier: GPL-3.0-or-later
#include "JoinTestKit.h"
#include "join/ArgumentSplitter.h"
#include "join/ConnectArguments.h"
#include "join/JoinConnectionLog.h"
#include "join/JoinRecord.h"
#include "join/LaunchCommand.h"
#include "join/PercentVariables.h"

#include <gtest/gtest.h>

using namespace vantix;
using vantix::test::JoinKit;
using PV = PercentVariables;

TEST(PercentVariables, FirstOccurrenceOnlyIgnoringCase)
{
    Tserverdata s = JoinKit::server("Q3", "baseq3", "ioq3", 27960, 27961);
    s.map = "q3dm17";
    s.country = "DE";
    s.ping = 42;
    EXPECT_EQ(PV::substitute("%IP%:%queryport% %ip%", s, {}, PV::PipeEncoding::Never),
              QStringLiteral("127.0.0.1:27960 %ip%"));
    // JoinKit::server supplies the host name "Test Server" and 3 of 16 players with 0 reserved;
    // %queryport% gives the first port (27960) and %port% the game port (27961).
    EXPECT_EQ(
        PV::substitute("%hostname%|%map%|%port%|%ping%|%country%|%currentplayers%/%maxplayers%/%resplayers%",
                       s, {}, PV::PipeEncoding::Never),
        QStringLiteral("Test Server|q3dm17|27961|42|DE|3/16/0"));
    // With PipeEncoding::Always every pipe in the finished text becomes " $chr(124) " with a blank
    // on each side, so "a|b" turns into "a $chr(124) b"; the password argument fills %password% as
    // given.
    EXPECT_EQ(PV::substitute("a|b %password%", s, QStringLiteral("pw"), PV::PipeEncoding::Always),
              QStringLiteral("a $chr(124) b pw"));
}

TEST(PercentVariables, ServerTextCannotCaptureAnotherVariable)
{
    Tserverdata s = JoinKit::server("Q3", "baseq3");
    // The host name holds variable names of its own, so substitution has to work in one pass over
    // the template and never rescan inserted text.
    s.hostname = "%password% %map%";
    s.map = "dm1";
    // %hostname% is filled once with text containing %password% and %map%; those stay literal, so
    // "secret" never appears, and %map% is filled only at its own place in the template.
    EXPECT_EQ(PV::substitute("%hostname% on %map%", s, QStringLiteral("secret"), PV::PipeEncoding::Never),
              QStringLiteral("%password% %map% on dm1"));
}

TEST(PercentVariables, UserParameterPipeReachesGameEncoded)
{
    JoinKit kit;
    // Encoding is switched on here through this setting, not by passing PipeEncoding to
    // LaunchCommand::build.
    kit.settings().setBoolean(SettingKey::mirc_encodespecial_enable, true);
    const LaunchTuple tuple{QStringLiteral("Quake 3"),
                            QStringLiteral("/bin/true"),
                            QStringLiteral("+say a|b"),
                            QStringLiteral("/"),
                            false,
                            4};
    // The user parameter "+say a|b" is split at blanks into "+say" and "a|b", and only then is the
    // pipe encoded, so index 1 holds "a $chr(124) b" as one argument even though it now contains
    // blanks.
    const auto built = LaunchCommand::build(tuple, JoinKit::server("Q3", "baseq3"), {}, {}, kit.settings());
    ASSERT_TRUE(built.ok());
    EXPECT_EQ(built.gameArguments.at(1), QStringLiteral("a $chr(124) b"));
}

TEST(ArgumentSplitter, BlanksSeparateQuotesGroup)
{
    // Runs of blanks separate arguments, and double quotes group text and are dropped: x"y z"
    // joins into "xy z", a bare "" gives one empty argument, and leading or trailing blanks add
    // nothing.
    EXPECT_EQ(ArgumentSplitter::split(QStringLiteral("  -a  +set name \"two words\" x\"y z\" \"\" ")),
              (QStringList{"-a", "+set", "name", "two words", "xy z", ""}));
    EXPECT_TRUE(ArgumentSplitter::split(QStringLiteral("   ")).isEmpty());
    // Shell syntax gets no expansion: "$(id)", backticks and ";" each come through as ordinary
    // text.
    EXPECT_EQ(ArgumentSplitter::split(QStringLiteral("$(id) `x` ;")), (QStringList{"$(id)", "`x`", ";"}));
}

TEST(JoinRecord, FreeSlotWithReservedSlots)
{
    // The arguments read as players, slots and reserved slots, and a slot is free only while
    // players stay below slots minus reserved: with 16 and 2 that limit is 14, so 13 is free and
    // 14 is already full.
    EXPECT_FALSE(JoinRecord::hasFreeSlot(16, 16, 2));
    EXPECT_TRUE(JoinRecord::hasFreeSlot(13, 16, 2));
    EXPECT_FALSE(JoinRecord::hasFreeSlot(14, 16, 2));
    EXPECT_TRUE(JoinRecord::hasFreeSlot(15, 16, 0));
    // A negative reserved count opens no extra slot: 16 players on 16 slots stays full.
    EXPECT_FALSE(JoinRecord::hasFreeSlot(16, 16, -1));
    // A server with zero slots never has a free slot, even with no players.
    EXPECT_FALSE(JoinRecord::hasFreeSlot(0, 0, 0));
}

TEST(JoinRecord, SelectedServerKeepsOnlyItsIdentity)
{
    Tserverdata s = JoinKit::server("HL", "cstrike", "1.1.2.7");
    s.passworded = 1;
    s.rules.push_back({"sv_x", "1"});
    // fromSelected keeps only the address, port, game code and version; mod, host name and rules
    // are cleared, and the other fields take the fixed defaults checked below (passworded -1,
    // anticheat "-1", country "--", no players).
    const Tserverdata r = JoinRecord::fromSelected(s);
    EXPECT_EQ(r.ip, "127.0.0.1");
    EXPECT_EQ(r.gametype, "HL");
    EXPECT_EQ(r.serverver, "1.1.2.7");
    EXPECT_TRUE(r.modtype.isEmpty());
    EXPECT_TRUE(r.hostname.isEmpty());
    EXPECT_EQ(r.passworded, -1);
    EXPECT_EQ(r.actplayers, 0);
    EXPECT_EQ(r.anticheat, "-1");
    EXPECT_EQ(r.country, "--");
    EXPECT_TRUE(r.rules.empty());
    // passwordName is the address and port joined by a colon, here with the default port 27015.
    EXPECT_EQ(JoinRecord::passwordName(r), QStringLiteral("127.0.0.1:27015"));
}

TEST(JoinRecord, QueryTable)
{
    // queriesFor maps a game code to its query payloads, and these checks compare exact bytes; a
    // payload a game does not use stays empty.
    const auto hl = JoinRecord::queriesFor(QStringLiteral("HL"));
    EXPECT_EQ(hl.rules, QByteArray("\xFF\xFF\xFF\xFFrules"));
    EXPECT_EQ(hl.status, QByteArray("\xFF\xFF\xFF\xFFTSource Engine Query"));
    EXPECT_TRUE(hl.server.isEmpty());
    EXPECT_EQ(JoinRecord::queriesFor(QStringLiteral("Q4")).status, QByteArray("\xFF\xFFgetInfo"));
    const auto ut = JoinRecord::queriesFor(QStringLiteral("UT"));
    EXPECT_EQ(ut.players, QByteArray("\\players\\"));
    EXPECT_EQ(ut.status, QByteArray("\\basic\\\\info\\"));
    EXPECT_EQ(JoinRecord::queriesFor(QStringLiteral("SV")).status.size(), 9);
    // The length 10 is passed explicitly because the literal contains a zero byte, at which the
    // plain const char* constructor would stop.
    EXPECT_EQ(JoinRecord::queriesFor(QStringLiteral("GS")).status,
              QByteArray("\xFE\xFD\x00\x04\x05\x06\x07\xFF\xFF\xFF", 10));
    // A comma-separated list is not looked up as a code, so known is false.
    EXPECT_FALSE(JoinRecord::queriesFor(QStringLiteral("HL,SQ,")).known);
}

TEST(ConnectArguments, RowsByGameCode)
{
    struct Row
    {
        const char *code;
        const char *mod;
        const char *password;
        QStringList expected;
    };
    const std::vector<Row> rows = {
        {"ET", "etpro", "", {"+set", "fs_game", "etpro", "+connect", "127.0.0.1:27960", "+password"}},
        {"ET", "ETMAIN", "p", {"+connect", "127.0.0.1:27960", "+password", "p"}},
        {"QW", "", "p", {"+connect", "127.0.0.1:27960", "-password", "p"}},
        {"WOLF", "", "", {"+connect", "127.0.0.1:27960", "+password"}},
        {"MOHAAS", "", "", {"+connect", "127.0.0.1:12203", "+password"}},
        {"BFIELD1942",
         "bf1942",
         "",
         {"+restart", "1", "+game", "bf1942", "+joinServer", "127.0.0.1:12203", "+password"}},
        {"BFVietnam",
         "",
         "",
         {"+restart", "1", "+joinServer", "127.0.0.1:12203", "+isInternet", "1", "+password"}},
        {"SWB", "", "", {"+connect", "127.0.0.1:12203", "+password"}},
        {"avp2", "", "pw", {"-rez",      "AVP2.REZ",    "-rez",    "SOUNDS.REZ", "-rez",    "AVP2L.REZ",
                            "-rez",      "AVP2DLL.REZ", "-rez",    "MULTI.REZ",  "-rez",    "avp2p.rez",
                            "-rez",      "avp2p1.rez",  "+gsa",    "1",          "+gsa_ip", "127.0.0.1",
                            "+gsa_port", "12203",       "+gsa_pw", "pw"}},
        {"AVP2DEMO",
         "",
         "",
         {"-windowtitle", "Aliens vs. Predator 2", "-rez", "AVP2.REZ", "-rez", "SOUNDS.REZ", "-rez",
          "AVP2L.REZ", "-rez", "AVP2DLL.REZ", "-rez", "MULTI.REZ", "+gsa", "1", "+gsa_ip", "127.0.0.1",
          "+gsa_port", "12203"}},
        {"q3", "", "", {}}, // codes compare exactly
        {"XYZ", "", "", {}},
    };
    for (const Row &row : rows) {
        // The first port is 27960 and the game port 12203, which shows the address each family
        // uses: ET, QW and WOLF connect to 27960, the others to 12203. An empty password still
        // ends most lists with "+password", but adds no "+gsa_pw" for the AVP2 codes.
        const auto result = ConnectArguments::build(JoinKit::server(row.code, row.mod, "", 27960, 12203),
                                                    QString::fromLatin1(row.password));
        // Codes with no rule, such as "q3" or "XYZ", still give ok() with an empty argument list.
        ASSERT_TRUE(result.ok()) << row.code;
        EXPECT_EQ(result.arguments, row.expected)
            << row.code << ": " << result.arguments.join('|').toStdString();
    }
}

TEST(JoinConnectionLog, LinesByLevel)
{
    // markupLine colours by level (0 olive, 1 red with a "[!] " mark, 10 gray); a message that
    // already starts with markup gets its time span closed by "</>" before the message.
    const QTime t(9, 5, 7);
    EXPECT_EQ(JoinConnectionLog::markupLine(t, 0, QStringLiteral("hello")),
              QStringLiteral("<clOlive>09:05:07 hello</>"));
    EXPECT_EQ(JoinConnectionLog::markupLine(t, 1, QStringLiteral("bad")),
              QStringLiteral("<clRed>09:05:07 [!] bad</>"));
    EXPECT_EQ(JoinConnectionLog::markupLine(t, 10, QStringLiteral("v")),
              QStringLiteral("<clGray>09:05:07 v</>"));
    EXPECT_EQ(JoinConnectionLog::markupLine(t, 0, QStringLiteral("<clGreen>Attempting to Connect...</>")),
              QStringLiteral("<clOlive>09:05:07 </><clGreen>Attempting to Connect...</>"));
    // fileLine ends each line with "\n\r" in that order, and only level 1 adds "[!] ".
    EXPECT_EQ(JoinConnectionLog::fileLine(t, 1, QStringLiteral("x")), QStringLiteral("09:05:07 [!] x\n\r"));
    EXPECT_EQ(JoinConnectionLog::fileLine(t, 3, QStringLiteral("x")), QStringLiteral("09:05:07 x\n\r"));
    // plainText removes both named colour tags and "$"-style colour tags, along with their closing
    // "</>".
    EXPECT_EQ(JoinConnectionLog::plainText(QStringLiteral("<clRed>a</><$00FF00FF>b</>")),
              QStringLiteral("ab"));
}

TEST(JoinConnectionLog, FileStartsWithWhatTheLogShows)
{
    JoinKit kit;
    QDir().mkpath(kit.path("install"));
    // The first line is added before any file folder is set and must still appear first in the
    // file, so the log keeps earlier lines and writes them once setFileFolder is called.
    JoinConnectionLog log;
    log.add(0, QStringLiteral("first"), QTime(1, 2, 3));
    log.setFileFolder(kit.path("install"));
    log.add(1, QStringLiteral("second"), QTime(1, 2, 4));
    log.add(2, QStringLiteral("third"), QTime(1, 2, 5));
    QFile f(kit.path("install/debug_join.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("01:02:03 first\n\r01:02:04 [!] second\n\r01:02:05 third\n\r"));
}
