// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/CommandLine.h"

#include <gtest/gtest.h>

using namespace vantix;

// Pins down how CommandLine treats its arguments. primary() reads a fixed set of case-sensitive,
// whole-word options into a result holding a valid flag, an error text and typed values;
// tertiary() logs each argument and picks out the tray switch and the URL form. Arguments are
// passed either as a plain list or through fromArgv with the program path first. That path does
// not appear among the logged lines: four argv entries give one header and three argument lines,
// plus the URL notice.
TEST(CommandLine, PrimaryOptionsTable)
{
    const auto o = CommandLine({"-vdebug", "-udpbase", "27000", "-timer_interface", "50", "-notimers", "-log",
                                "-plainwindows", "-network_interface", "-1"})
                       .primary();
    EXPECT_TRUE(o.valid);
    EXPECT_TRUE(o.debugMode);
    EXPECT_EQ(o.udpBasePort, 27000);
    EXPECT_EQ(o.timerInterval, 50);
    EXPECT_TRUE(o.noTimers);
    EXPECT_TRUE(o.logToFile);
    EXPECT_TRUE(o.plainWindows);
    EXPECT_EQ(o.networkInterface, -1);
}

TEST(CommandLine, NothingGivenLeavesDefaults)
{
    const auto o = CommandLine({}).primary();
    EXPECT_TRUE(o.valid);
    EXPECT_FALSE(o.debugMode);
    // EXPECT_FALSE only says these values convert to false, which holds for a zero or an empty
    // value alike.
    EXPECT_FALSE(o.udpBasePort);
    EXPECT_FALSE(o.networkInterface);
}

TEST(CommandLine, OptionsAreCaseSensitiveAndWhole)
{
    // A different case, a trailing character or a double dash is each unrecognised, and the result
    // stays valid, so unknown options are ignored rather than rejected.
    const auto o = CommandLine({"-VDEBUG", "-vdebugx", "-Log", "--log"}).primary();
    EXPECT_TRUE(o.valid);
    EXPECT_FALSE(o.debugMode);
    EXPECT_FALSE(o.logToFile);
}

TEST(CommandLine, ValueIsAlsoLookedAtAsOption)
{
    // "-vdebug" is not a number for -udpbase (error -26), and still sets debug mode.
    const auto o = CommandLine({"-udpbase", "-vdebug"}).primary();
    EXPECT_FALSE(o.valid);
    EXPECT_TRUE(o.debugMode);
    EXPECT_FALSE(o.udpBasePort);
}

TEST(CommandLine, BadValuesAbortWithMinus26)
{
    // Rejected forms cover hex and signed or space-led numbers, a missing value, overflow, and
    // out-of-range values. Zero fails for both the base port and the timer interval, and -1 is the
    // lowest network interface accepted.
    const QStringList bad[] = {
        {"-udpbase", "abc"},         {"-udpbase", "$2710"},        {"-udpbase", "0x10"},
        {"-udpbase", "+27000"},      {"-udpbase", " 27000"},       {"-udpbase"},
        {"-udpbase", "99999999999"}, {"-udpbase", "65533"},        {"-udpbase", "0"},
        {"-timer_interface", "0"},   {"-network_interface", "-2"}, {"-network_interface", "1.5"},
        {"-network_interface", "-"},
    };
    for (const QStringList &args : bad) {
        const auto o = CommandLine(args).primary();
        EXPECT_FALSE(o.valid) << args.join(' ').toStdString();
        EXPECT_FALSE(o.error.isEmpty());
    }
    // 65532 passes while 65533 fails, so 65532 is the highest base port accepted.
    EXPECT_TRUE(CommandLine({"-udpbase", "65532"}).primary().valid);
    EXPECT_EQ(CommandLine({"-network_interface", "3"}).primary().networkInterface, 3);
}

TEST(CommandLine, TertiaryLogsEveryArgumentAndFindsTrayAndUrl)
{
    const auto t =
        CommandLine::fromArgv({"/usr/bin/vantix4", "-tray", "vantix://join-1.2.3.4:27960/", "-log"})
            .tertiary();
    EXPECT_TRUE(t.startInTray);
    EXPECT_TRUE(t.urlDetected);
    ASSERT_EQ(t.lines.size(), 5);
    EXPECT_EQ(t.lines[0].level, 2);
    EXPECT_EQ(t.lines[0].text, "Checking Tertiary Command line options");
    EXPECT_EQ(t.lines[1].text, "Commandline processing : -tray");
    EXPECT_EQ(t.lines[2].text, "Commandline processing : vantix://join-1.2.3.4:27960/");
    EXPECT_EQ(t.lines[3].level, 1);
    EXPECT_EQ(t.lines[3].text, "URL PROTOCOL DETECTED");
    EXPECT_EQ(t.lines[4].text, "Commandline processing : -log");
    // The upper-case protocol and the capitalised switch match nothing, in line with primary's
    // case sensitivity.
    EXPECT_FALSE(CommandLine({"VANTIX://x", "-Tray"}).tertiary().urlDetected);
    EXPECT_FALSE(CommandLine({"VANTIX://x", "-Tray"}).tertiary().startInTray);
}
