// SPDX-License-Identifier: GPL-3.0-or-later
#include "JoinTestKit.h"
#include "join/ConnectArguments.h"
#include "join/GameLauncher.h"
#include "join/LaunchCommand.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vantix;
using vantix::test::JoinKit;

namespace {

const char *const hostile[] = {
    "two words",   "say \"hi\"",        "x +exec evil.cfg",    "a;quit",
    "line\nbreak", "cr\rreturn",        "$(touch /tmp/pwned)", "`id`",
    "'single'",    "+connect 10.0.0.1", "%ip% %password%",     "tab\there",
};

} // namespace

// A server name used inside the user's own "+set name %hostname%" stays one
// argument, and loses everything an engine would read as a new command.
TEST(HostileText, HostnameNeverChangesTheShape)
{
    JoinKit kit;
    Tserverdata benign = JoinKit::server("Q3", "baseq3", "ioq3 1.36");
    const LaunchTuple tuple{QStringLiteral("Quake 3"),
                            QStringLiteral("/bin/true"),
                            QStringLiteral("+set name %hostname% +set cl_guid %map%"),
                            QStringLiteral("/"),
                            false,
                            4};
    const auto reference = LaunchCommand::build(tuple, benign, QStringLiteral("pw"), {}, kit.settings());
    ASSERT_TRUE(reference.ok());
    for (const char *text : hostile) {
        Tserverdata server = benign;
        server.hostname = text;
        server.map = text;
        const auto built = LaunchCommand::build(tuple, server, QStringLiteral("pw"), {}, kit.settings());
        ASSERT_TRUE(built.ok()) << text;
        ASSERT_EQ(built.gameArguments.size(), reference.gameArguments.size()) << text;
        const QString name = built.gameArguments.at(2);
        for (const QChar bad : {QChar('+'), QChar(';'), QChar('"'), QChar('\n'), QChar('\r'), QChar('\t')})
            EXPECT_FALSE(name.contains(bad)) << text;
        // Everything around the server's text is untouched.
        for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
            EXPECT_EQ(built.gameArguments.at(i), reference.gameArguments.at(i)) << text;
    }
}

// Mods are used bare in "-game", "+set fs_game" and "+game": anything but
// letters, digits and "._-" stops the join with a message.
TEST(HostileText, HostileModStopsTheJoin)
{
    for (const char *code : {"HL", "Source", "ET", "BF1942", "BFIELD1942"}) {
        for (const char *text : hostile) {
            Tserverdata server = JoinKit::server(code, text);
            const auto result = ConnectArguments::build(server, {});
            EXPECT_FALSE(result.ok()) << code << " " << text;
            EXPECT_TRUE(result.arguments.isEmpty());
            EXPECT_TRUE(result.error.contains(QStringLiteral("mod"))) << result.error.toStdString();
        }
        EXPECT_FALSE(ConnectArguments::build(JoinKit::server(code, ""), {}).ok()) << code;
    }
    // A Quake 3 server does not put its mod on the command line at all.
    EXPECT_TRUE(ConnectArguments::build(JoinKit::server("Q3", "baseq3 +exec x"), {}).ok());
}

TEST(HostileText, AddressAndPortMustBeWhatTheyClaim)
{
    for (const char *ip :
         {"127.0.0.1 +exec x", "1.2.3", "1.2.3.4.5", "256.1.1.1", "a.b.c.d", "", "1.2.3.4;"}) {
        Tserverdata server = JoinKit::server("Q3", "baseq3");
        server.ip = ip;
        EXPECT_FALSE(ConnectArguments::build(server, {}).ok()) << ip;
    }
    Tserverdata server = JoinKit::server("UT", "");
    server.gameport = 0;
    EXPECT_FALSE(ConnectArguments::build(server, {}).ok());
    server.gameport = 70000;
    EXPECT_FALSE(ConnectArguments::build(server, {}).ok());
    server.gameport = 7777;
    EXPECT_TRUE(ConnectArguments::build(server, {}).ok());
    EXPECT_TRUE(ConnectArguments::isSafeMod(QStringLiteral("Mod_v1.2-b")));
}

// The whole road: a hostile server goes through the launcher, and what the
// started program receives has exactly the benign shape.
TEST(HostileText, StartedProgramReceivesTheSameShape)
{
    JoinKit kit;
    GameLauncher launcher(kit.settings(), kit.games(), kit.path("install"));
    Tserverdata server = JoinKit::server("Q3", "baseq3", "ioq3 1.36");
    server.hostname = "evil \"+exec x\"; quit\n+rcon $(id)";
    launcher.launch(server, QStringLiteral("my pass"), {});
    const auto record = kit.takeRecord();
    ASSERT_TRUE(record.has_value());
    ASSERT_EQ(record->arguments.size(), 10) << record->arguments.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(record->arguments.at(4), QStringLiteral("name"));
    EXPECT_EQ(record->arguments.at(5), QStringLiteral("evil   exec x   quit  rcon $(id)"));
    EXPECT_EQ(record->arguments.at(9), QStringLiteral("my pass"));
}

TEST(HostileText, HostileModGivesAClearFailureAndStartsNothing)
{
    JoinKit kit;
    GameLauncher launcher(kit.settings(), kit.games(), kit.path("install"));
    QSignalSpy failed(&launcher, &GameLauncher::launchFailed);
    launcher.launch(JoinKit::server("HL", "cstrike +exec x", "1.1.2.7"), {}, {});
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(0).toString().contains(QStringLiteral("cstrike +exec x")));
    EXPECT_FALSE(kit.hasRecord());
}
