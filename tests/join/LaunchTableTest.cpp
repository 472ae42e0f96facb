// SPDX-License-Identifier: GPL-3.0-or-later
#include "JoinTestKit.h"
#include "join/GameLauncher.h"

#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vantix;
using vantix::test::JoinKit;

namespace {

// Each case describes one launch and what it must produce: the program that ran, its working
// folder and its exact argument vector.
struct LaunchCase
{
    const char *label;
    const char *code;
    const char *mod;
    const char *version;
    const char *password;
    bool steamMode;
    int gameport;
    int match;             // rule expected to pick the game, -1 for Steam
    const char *program;   // stand-in expected to run
    const char *folder;    // its working directory, relative to the kit
    QStringList arguments; // exactly what it receives
};

// The UT executable path is relative to the kit, and it is expected as the first argument under
// the placeholder UT_EXE.
const QString ut = QStringLiteral("games/ut/UnrealTournament.exe");

std::vector<LaunchCase> cases()
{
    // These fixed trailing options close every HL and Source vector; the password is appended only
    // when non-empty, and it stays one argument even with a blank ("two words").
    const QStringList hlTail{"-console", "-noforcemparms", "-noforcemaccel", "-noforceparms", "+password"};
    // In steam mode the program is "steam" run from "bin", with -applaunch chosen by mod; an
    // unknown Source mod gets no -applaunch pair at all.
    return {
        {"cs-no-password", "HL", "cstrike", "1.1.2.7", "", false, 27015, 2, "hl_linux", "games/cs",
         QStringList{"-dev", "-novid", "+name", "My Name", "-game", "cstrike", "+connect",
                     "127.0.0.1:27015"} +
             hlTail},
        {"cs-password", "HL", "cstrike", "1.1.2.7", "two words", false, 27015, 2, "hl_linux", "games/cs",
         QStringList{"-dev", "-novid", "+name", "My Name", "-game", "cstrike", "+connect",
                     "127.0.0.1:27015"} +
             hlTail + QStringList{"two words"}},
        {"cs-steam", "HL", "cstrike", "1.1.2.7", "", true, 27015, -1, "steam", "bin",
         QStringList{"-applaunch", "10", "-silent", "-game", "cstrike", "+connect", "127.0.0.1:27015"} +
             hlTail},
        {"hl-other-mod-steam", "HL", "ns", "", "", true, 27015, -1, "steam", "bin",
         QStringList{"-applaunch", "70", "-silent", "-game", "ns", "+connect", "127.0.0.1:27015"} + hlTail},
        {"source-hl2mp-steam", "Source", "hl2mp", "", "pw", true, 27015, -1, "steam", "bin",
         QStringList{"-applaunch", "320", "-silent", "-game", "hl2mp", "+connect", "127.0.0.1:27015"} +
             hlTail + QStringList{"pw"}},
        {"source-unknown-mod-steam", "Source", "garrysmod", "", "", true, 27015, -1, "steam", "bin",
         QStringList{"-silent", "-game", "garrysmod", "+connect", "127.0.0.1:27015"} + hlTail},
        {"oa-by-version",
         "Q3",
         "baseoa",
         "ioq3+oa 1.35 linux-x86_64",
         "",
         false,
         27960,
         0,
         "openarena",
         "games/oa",
         {"+connect", "127.0.0.1:27960", "+password"}},
        {"q3-default-family",
         "Q3",
         "baseq3",
         "ioq3 1.36_GIT linux",
         "secret",
         false,
         27960,
         4,
         "ioquake3",
         "games/q3",
         {"+set", "fs_game_safe", "1", "+set", "name", "Test Server", "+connect", "127.0.0.1:27960",
          "+password", "secret"}},
        {"ut-through-wine",
         "UT",
         "",
         "",
         "",
         false,
         7777,
         1,
         "wine",
         "games/ut",
         {"UT_EXE", "127.0.0.1:7777", "+password"}},
        {"bf1942-no-password",
         "BF1942",
         "bf1942",
         "",
         "",
         false,
         14567,
         2,
         "bf1942",
         "games/bf",
         {"+restart", "1", "+game", "bf1942", "+joinServer", "127.0.0.1:14567"}},
        {"bf1942-password",
         "BF1942",
         "bf1942",
         "",
         "x",
         false,
         14567,
         2,
         "bf1942",
         "games/bf",
         {"+restart", "1", "+game", "bf1942", "+joinServer", "127.0.0.1:14567", "+password", "x"}},
    };
}

// The fixture is empty; each case builds its own kit and launcher.
class LaunchTable : public ::testing::TestWithParam<LaunchCase>
{
};

} // namespace

TEST_P(LaunchTable, ExactArgumentVector)
{
    const LaunchCase &c = GetParam();
    JoinKit kit;
    // Steam mode is set per case, because it changes which program runs.
    kit.settings().setBoolean(SettingKey::VX_STEAMMODE, c.steamMode);
    GameLauncher launcher(kit.settings(), kit.games(), kit.path("install"));
    QSignalSpy launched(&launcher, &GameLauncher::launched);
    QSignalSpy failed(&launcher, &GameLauncher::launchFailed);

    // UT is queried on the port above its game port (7778 for 7777), while the expected address
    // still uses 7777; the other games use one port for both.
    Tserverdata server =
        JoinKit::server(c.code, c.mod, c.version, c.gameport == 7777 ? 7778 : c.gameport, c.gameport);
    launcher.launch(server, QString::fromLatin1(c.password), {});
    // On failure the launchFailed message is printed, to show why the launch stopped.
    ASSERT_EQ(failed.count(), 0) << failed.value(0).value(0).toString().toStdString();
    ASSERT_EQ(launched.count(), 1);

    const auto record = kit.takeRecord();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->program, QString::fromLatin1(c.program));
    // Both folders are canonicalised, so differences in how the recorded folder is written do not
    // count.
    EXPECT_EQ(QDir(record->workingDirectory).canonicalPath(),
              QDir(kit.path(QString::fromLatin1(c.folder))).canonicalPath());
    QStringList expected = c.arguments;
    // The placeholder is replaced at run time because the kit's temporary path is unknown when the
    // table is built.
    expected.replaceInStrings(QStringLiteral("UT_EXE"), kit.path(ut));
    EXPECT_EQ(record->arguments, expected) << record->arguments.join(QLatin1Char('|')).toStdString();
    // The kit starts with no join count, so one successful launch leaves it at 1.
    EXPECT_EQ(kit.settings().integer(SettingKey::stats_joincount), 1);
}

// Dashes in the labels become underscores because test parameter names may contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Join, LaunchTable, ::testing::ValuesIn(cases()), [](const auto &info) {
    std::string name = info.param.label;
    for (char &ch : name)
        if (ch == '-')
            ch = '_';
    return name;
});

TEST(LaunchFailure, UnknownGameReportsUnableToRun)
{
    JoinKit kit;
    GameLauncher launcher(kit.settings(), kit.games(), kit.path("install"));
    QSignalSpy failed(&launcher, &GameLauncher::launchFailed);
    launcher.launch(JoinKit::server("NOPE", "x", "v1"), {}, {});
    ASSERT_EQ(failed.count(), 1);
    const QString message = failed.at(0).at(0).toString();
    // No game name is found, so the name before the brackets is empty and leaves two blanks; the
    // second value of the signal is "game".
    EXPECT_TRUE(message.startsWith(QStringLiteral("Unable to run  (NOPE/x v1).\n"))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral(
        "If this is a STEAM game, run the game one time from the STEAM GAMES menu to unpack the files")));
    EXPECT_EQ(failed.at(0).at(1).toString(), QStringLiteral("game"));
    // A failed launch does not create the join count at all.
    EXPECT_FALSE(kit.settings().exists(SettingKey::stats_joincount));
}

TEST(LaunchFailure, ProgramThatCannotStartGivesTheReason)
{
    JoinKit kit;
    // Exists but is not executable.
    QFile::setPermissions(kit.settings().rawString(QStringLiteral("exe_q3")), QFileDevice::ReadOwner);
    GameLauncher launcher(kit.settings(), kit.games(), kit.path("install"));
    QSignalSpy failed(&launcher, &GameLauncher::launchFailed);
    launcher.launch(JoinKit::server("Q3", "baseq3", "ioq3 1.36"), {}, {});
    ASSERT_EQ(failed.count(), 1);
    const QString message = failed.at(0).at(0).toString();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Unable to run Quake 3 (Q3/baseq3 ioq3 1.36).")));
    EXPECT_TRUE(message.contains(
        QStringLiteral("Please check you have entered the proper program location in SETUP")));
    EXPECT_TRUE(message.contains(QStringLiteral("Permission denied"))) << message.toStdString();
}

TEST(LaunchFailure, FilterValuesFramedAroundTheGameArguments)
{
    JoinKit kit;
    GameLauncher launcher(kit.settings(), kit.games(), kit.path("install"));
    // The first filter value is split and placed before the game arguments and the second after
    // them, so the vector starts with r_mode and ends with cl_maxpackets.
    launcher.launch(
        JoinKit::server("Q3", "baseq3", "ioq3 1.36"), {},
        JoinFilterValues{QStringLiteral("+set r_mode 4"), QStringLiteral("+set cl_maxpackets 60")});
    const auto record = kit.takeRecord();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->arguments,
              (QStringList{"+set", "r_mode", "4", "+set", "fs_game_safe", "1", "+set", "name", "Test Server",
                           "+connect", "127.0.0.1:27015", "+password", "+set", "cl_maxpackets", "60"}));
}
