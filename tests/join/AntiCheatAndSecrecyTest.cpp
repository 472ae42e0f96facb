// SPDX-License-Identifier: GPL-3.0-or-later
#include "JoinTestKit.h"
#include "join/GameLauncher.h"
#include "join/ProcAntiCheatClient.h"
#include "services/DebugLog.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vantix;
using vantix::test::JoinKit;

namespace {

// Lays out one process entry the way the Linux proc filesystem does: cmdline holds NUL-separated
// arguments and comm holds the short name ending in a newline.
void fakeProcess(const QString &root, int pid, const QByteArray &cmdline, const QByteArray &comm)
{
    const QString dir = root + QLatin1Char('/') + QString::number(pid);
    QDir().mkpath(dir);
    QFile c(dir + "/cmdline");
    c.open(QIODevice::WriteOnly);
    c.write(cmdline);
    QFile m(dir + "/comm");
    m.open(QIODevice::WriteOnly);
    m.write(comm + "\n");
}

} // namespace

TEST(ProcAntiCheatClient, FoundByExecutableNameUnderWine)
{
    JoinKit kit;
    const QString proc = kit.path("proc");
    // The explicit length keeps the embedded NULs. Pid 100 is a Windows path run under Wine, and
    // its name differs from the lookup name only in case.
    fakeProcess(proc, 100, QByteArray("C:\\Games\\CD\\cdeath.exe\0-x\0", 25), "cdeath.exe");
    fakeProcess(proc, 200, QByteArray("/usr/bin/bash\0", 14), "bash");
    // The cmdline is empty, so pid 300 can be matched only through its truncated comm name.
    fakeProcess(proc, 300, QByteArray(), "averyverylongcl"); // kernel cut the name to 15 characters
    // A non-numeric entry in the folder, which is never among the pids reported below.
    QDir().mkpath(proc + "/self");

    EXPECT_EQ(ProcAntiCheatClient::exeName(QStringLiteral("C:\\Games\\CD\\CDeath.exe")),
              QStringLiteral("CDeath.exe"));
    EXPECT_EQ(ProcAntiCheatClient::findProcesses(proc, QStringLiteral("CDeath.exe")), (QList<qint64>{100}));
    EXPECT_EQ(ProcAntiCheatClient::findProcesses(proc, QStringLiteral("averyverylongclient.exe")),
              (QList<qint64>{300}));
    EXPECT_TRUE(ProcAntiCheatClient::findProcesses(proc, QString()).isEmpty());

    // isRunning reads the configured path on each call, so clearing the setting on the same client
    // turns the answer to false. start then refuses and fills in a reason.
    kit.settings().setString(SettingKey::anticheat_cheatingdeath, QStringLiteral("/opt/cd/CDeath.exe"));
    ProcAntiCheatClient client(kit.settings(), proc);
    EXPECT_TRUE(client.isRunning());
    kit.settings().setString(SettingKey::anticheat_cheatingdeath, QString());
    EXPECT_FALSE(client.isRunning());
    QString reason;
    EXPECT_FALSE(client.start(&reason));
    EXPECT_FALSE(reason.isEmpty());
}

// The password must reach the launched process as its last argument, yet appear in no debug line,
// even with debug mode on and the launch line itself logged.
TEST(Secrecy, PasswordNeverReachesTheDebugLog)
{
    JoinKit kit;
    QStringList lines;
    const auto connection = QObject::connect(&DebugLog::instance(), &DebugLog::line,
                                             [&lines](int, const QString &text) { lines.append(text); });
    DebugLog::instance().setDebugMode(true);
    GameLauncher launcher(kit.settings(), kit.games(), kit.path("install"));
    launcher.launch(JoinKit::server("Q3", "baseq3", "ioq3 1.36"), QStringLiteral("Pa55word"), {});
    DebugLog::instance().setDebugMode(false);
    QObject::disconnect(connection);
    const auto record = kit.takeRecord();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->arguments.last(), QStringLiteral("Pa55word"));
    bool sawLaunchLine = false;
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("Pa55word"))) << line.toStdString();
        sawLaunchLine = sawLaunchLine || line.startsWith(QStringLiteral("JoinGame Launch : "));
    }
    EXPECT_TRUE(sawLaunchLine);
}
