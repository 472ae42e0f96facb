// SPDX-License-Identifier: GPL-3.0-or-later
#include "JoinTestKit.h"
#include "join/GameLauncher.h"
#include "join/LaunchInfoFiles.h"
#include "join/ProgramRunner.h"
#include "services/DebugLog.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantix;
using vantix::test::JoinKit;

namespace {

// The parent folder is created first; on an open failure ASSERT_TRUE returns from this helper
// only, and the calling test carries on marked as failed.
void writeText(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readText(const QString &path)
{
    QFile f(path);
    // A missing file reads as empty, so a wrong path makes the comparison fail instead of stopping
    // the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A custom program that appends its name to a trail file, optionally after a pause.
QString trailProgram(JoinKit &kit, const QString &name, bool slow)
{
    // The script lives in the kit's custom folder; each run appends its name and its arguments,
    // joined by blanks, to one shared trail file, so the order of lines shows the order the
    // programs ran.
    const QString file = kit.path("custom/" + name + ".sh");
    // The slow variant sleeps 0.3 s first, so if the launcher did not wait for it, a later program
    // would write its line first.
    writeText(file, "#!/bin/sh\n" + QByteArray(slow ? "sleep 0.3\n" : "") + "echo " + name.toLatin1() +
                        " \"$@\" >> '" + kit.path("trail").toLocal8Bit() + "'\n");
    // Owner-only execute permission is enough for the runner to start the script.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return file;
}

} // namespace

TEST(LaunchInfo, FilesCarryTheServerButNeverThePassword)
{
    JoinKit kit;
    // The template mixes "\r\n" and "\n" line ends, and both come through unchanged in the
    // expected output.
    writeText(kit.path("install/launchinfo_template.txt"),
              "ip=%ip%:%queryport%\r\npw=%password%\nname=%hostname%");
    QDir().mkpath(kit.path("out"));
    // The old content is longer than the new one, so any of it left at the end would show that the
    // file was not truncated.
    writeText(kit.path("out/Launchinfo.txt"), "old contents that are longer than the new ones");
    kit.settings().setBoolean(SettingKey::VX_LAUNCHINFO, true);
    // The folder setting ends with a backslash and must still resolve to the out folder.
    kit.settings().setString(SettingKey::VX_LAUNCHINFODIR, kit.path("out") + "\\");
    GameLauncher launcher(kit.settings(), kit.games(), kit.path("install"));
    launcher.launch(JoinKit::server("Q3", "baseq3", "ioq3 1.36"), QStringLiteral("topsecret"), {});
    ASSERT_TRUE(kit.takeRecord().has_value());
    // "topsecret" was passed to launch, yet %password% comes out empty, and both file names carry
    // the same text.
    const QByteArray expected = "ip=127.0.0.1:27015\r\npw=\nname=Test Server";
    EXPECT_EQ(readText(kit.path("out/vantix_connect.txt")), expected);
    EXPECT_EQ(readText(kit.path("out/Launchinfo.txt")), expected);
}

// A server name with line breaks stays on its own line: it cannot add an
// "ip=" line that a reader of the file would take for the server's address.
TEST(LaunchInfo, ServerTextCannotAddLines)
{
    JoinKit kit;
    writeText(kit.path("install/launchinfo_template.txt"), "name=%hostname%\nip=%ip%");
    QDir().mkpath(kit.path("out"));
    Tserverdata server = JoinKit::server("Q3", "baseq3", "ioq3 1.36");
    server.hostname = "evil\r\nip=6.6.6.6\x01";
    // write takes the install folder holding the template, the target folder, the server, the
    // encoding and an optional error pointer, and returns whether both files were written.
    ASSERT_TRUE(LaunchInfoFiles::write(kit.path("install"), kit.path("out"), server,
                                       PercentVariables::PipeEncoding::Never, nullptr));
    EXPECT_EQ(readText(kit.path("out/Launchinfo.txt")), QByteArray("name=evil  ip=6.6.6.6 \nip=127.0.0.1"));
}

TEST(LaunchInfo, MissingFolderIsReported)
{
    JoinKit kit;
    writeText(kit.path("install/launchinfo_template.txt"), "x");
    QString error;
    // "c:" with no prefix argument is not an existing folder, so write fails and fills the error
    // text.
    EXPECT_FALSE(LaunchInfoFiles::write(kit.path("install"), QStringLiteral("c:"), JoinKit::server("Q3", ""),
                                        PercentVariables::PipeEncoding::Never, &error));
    EXPECT_FALSE(error.isEmpty());
}

// The default folder "c:" is the Windows tools' own drive: inside the Wine
// prefix, where they look for the files.
TEST(LaunchInfo, DrivePathIsFoundInsideTheWinePrefix)
{
    JoinKit kit;
    writeText(kit.path("install/launchinfo_template.txt"), "ip=%ip%");
    QDir().mkpath(kit.path("prefix/drive_c/Tools"));
    const Tserverdata server = JoinKit::server("Q3", "");
    // The last argument is a prefix folder: "c:" maps to its drive_c folder.
    ASSERT_TRUE(LaunchInfoFiles::write(kit.path("install"), QStringLiteral("c:"), server,
                                       PercentVariables::PipeEncoding::Never, nullptr, kit.path("prefix")));
    EXPECT_EQ(readText(kit.path("prefix/drive_c/Launchinfo.txt")), QByteArray("ip=127.0.0.1"));
    // "C:\tools\" reaches the existing "Tools" folder, so the folder name matches regardless of
    // case and backslashes act as separators.
    ASSERT_TRUE(LaunchInfoFiles::write(kit.path("install"), QStringLiteral("C:\\tools\\"), server,
                                       PercentVariables::PipeEncoding::Never, nullptr, kit.path("prefix")));
    EXPECT_EQ(readText(kit.path("prefix/drive_c/Tools/vantix_connect.txt")), QByteArray("ip=127.0.0.1"));
    // Without a prefix holding that drive the folder is reported missing.
    EXPECT_FALSE(LaunchInfoFiles::write(kit.path("install"), QStringLiteral("d:"), server,
                                        PercentVariables::PipeEncoding::Never, nullptr, kit.path("prefix")));
}

TEST(LaunchActions, PreJoinWaitedForThenGameThenPostJoin)
{
    JoinKit kit;
    Settings &s = kit.settings();
    // The pre-join program is the slow one; its parameters split into "a" and "b c", which echo
    // prints as "pre a b c".
    s.setString(SettingKey::custom_prejoin, trailProgram(kit, "pre", true));
    s.setString(SettingKey::custom_prejoinparams, QStringLiteral("a \"b c\""));
    s.setBoolean(SettingKey::custom_prejoin_wait, true);
    s.setString(SettingKey::custom_postjoin, trailProgram(kit, "post", false));
    s.setBoolean(SettingKey::custom_postjoin_wait, true);
    GameLauncher launcher(kit.settings(), kit.games(), kit.path("install"));
    QSignalSpy waiting(&launcher, &GameLauncher::waitingChanged);
    QSignalSpy launched(&launcher, &GameLauncher::launched);
    QSignalSpy joined(&launcher, &GameLauncher::addPreviouslyJoined);

    launcher.launch(JoinKit::server("Q3", "baseq3", "ioq3 1.36"), {}, {});
    // launch returns while the pre-join program still runs, so the game start continues later from
    // the event loop.
    EXPECT_TRUE(launcher.waiting());
    EXPECT_EQ(launched.count(), 0); // the game waits for the pre-join program
    // addPreviouslyJoined arrives once, after the post-join program, which marks the end of the
    // whole sequence.
    ASSERT_TRUE(QTest::qWaitFor([&] { return joined.count() == 1; }, 10000));
    EXPECT_EQ(launched.count(), 1);
    EXPECT_FALSE(launcher.waiting());
    EXPECT_EQ(readText(kit.path("trail")), QByteArray("pre a b c\npost\n"));
    EXPECT_TRUE(kit.takeRecord().has_value());
    // The two waited programs each switch waiting on and off, giving at least four changes.
    EXPECT_GE(waiting.count(), 4);
}

TEST(LaunchActions, MissingCustomProgramIsSkippedSilently)
{
    JoinKit kit;
    // The path does not exist, so the wait flag has no effect: the game starts at once within
    // launch and no failure is reported.
    kit.settings().setString(SettingKey::custom_prejoin, kit.path("nope.sh"));
    kit.settings().setBoolean(SettingKey::custom_prejoin_wait, true);
    GameLauncher launcher(kit.settings(), kit.games(), kit.path("install"));
    QSignalSpy launched(&launcher, &GameLauncher::launched);
    launcher.launch(JoinKit::server("Q3", "baseq3", "ioq3 1.36"), {}, {});
    EXPECT_EQ(launched.count(), 1);
    EXPECT_TRUE(kit.takeRecord().has_value());
}

TEST(LaunchActions, CountsJoinsAndClosesAfterWhenAsked)
{
    JoinKit kit;
    // A successful launch raises the join count from 41 to 42 and, with close-after set, asks once
    // for the application to close.
    kit.settings().setInteger(SettingKey::stats_joincount, 41);
    kit.settings().setBoolean(SettingKey::join_closeafter, true);
    GameLauncher launcher(kit.settings(), kit.games(), kit.path("install"));
    QSignalSpy close(&launcher, &GameLauncher::closeApplicationRequested);
    launcher.launch(JoinKit::server("Q3", "baseq3", "ioq3 1.36"), {}, {});
    EXPECT_EQ(kit.settings().integer(SettingKey::stats_joincount), 42);
    EXPECT_EQ(close.count(), 1);
    EXPECT_TRUE(kit.takeRecord().has_value());
}

TEST(LaunchActions, BackFromGameRunsOnBackAndClearsSilentJoin)
{
    JoinKit kit;
    kit.settings().setString(SettingKey::custom_onback, trailProgram(kit, "back", false));
    kit.settings().setBoolean(SettingKey::custom_onback_wait, true);
    GameLauncher launcher(kit.settings(), kit.games(), kit.path("install"));
    QSignalSpy presence(&launcher, &GameLauncher::presenceBack);
    QSignalSpy done(&launcher, &GameLauncher::backDone);
    // Silent join is set before launch; backFromGame runs the on-back program and reports presence
    // with true as its second value, then clears silent join once backDone fires.
    launcher.setSilentJoin(true);
    launcher.launch(JoinKit::server("Q3", "baseq3", "ioq3 1.36"), {}, {});
    ASSERT_TRUE(kit.takeRecord().has_value());
    launcher.backFromGame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, 10000));
    EXPECT_EQ(presence.count(), 1);
    EXPECT_TRUE(presence.at(0).at(1).toBool()); // silent during the back actions
    EXPECT_FALSE(launcher.silentJoin());
    EXPECT_EQ(readText(kit.path("trail")), QByteArray("back\n"));
}

TEST(ProgramRunner, StartFailureNamesTheFile)
{
    ProgramRunner runner;
    QSignalSpy failed(&runner, &ProgramRunner::startFailed);
    EXPECT_FALSE(runner.startAndWait(ProgramCommand{QStringLiteral("/nonexistent/prog"), {}, {}},
                                     QStringLiteral("/nonexistent/prog")));
    ASSERT_EQ(failed.count(), 1);
    const QString message = failed.at(0).at(0).toString();
    const QString head = QStringLiteral("Error starting external program /nonexistent/prog\n");
    EXPECT_TRUE(message.startsWith(head)) << message.toStdString();
    EXPECT_GT(message.size(), head.size()); // the reason follows
    EXPECT_FALSE(runner.waiting());
    QString reason;
    EXPECT_FALSE(
        ProgramRunner::startDetached(ProgramCommand{QStringLiteral("/nonexistent/prog"), {}, {}}, &reason));
    EXPECT_FALSE(reason.isEmpty());
}

TEST(ProgramRunner, HiddenRunLogsItsStepsAndReportsTheExitCode)
{
    QStringList lines;
    // The lambda holds a reference to the local list, so the connection to the DebugLog singleton
    // is removed before the list goes out of scope.
    const auto connection = QObject::connect(&DebugLog::instance(), &DebugLog::line,
                                             [&lines](int, const QString &text) { lines.append(text); });
    ProgramRunner runner;
    QSignalSpy finished(&runner, &ProgramRunner::finished);
    // runHiddenAndWait returns true once the program has started; waiting stays true until
    // finished carries the exit code, here 3.
    ASSERT_TRUE(runner.runHiddenAndWait(ProgramCommand{
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}, QDir::tempPath()}));
    EXPECT_TRUE(runner.waiting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 5000));
    QObject::disconnect(connection);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 3);
    EXPECT_FALSE(runner.waiting());
    // The parameters are logged joined by blanks, so "-c" and "exit 3" read as one run of text.
    EXPECT_EQ(lines,
              (QStringList{"Executing /bin/sh with parameters -c exit 3",
                           "Waiting for program to terminate ...", "Program Terminated, Parsing result..."}));
}
