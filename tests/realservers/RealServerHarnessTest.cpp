// SPDX-License-Identifier: GPL-3.0-or-later
// The harness itself: a server that never answers is reported, with what it
// printed, and is stopped; a running one is stopped when its owner goes.
#include "RealServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantix::test;
using namespace std::chrono_literals;

namespace {

// A stand-in "server" that records its process id and stays silent.
RealServer::Prepare silentServer(const QString &pidFile)
{
    return [pidFile](const QString &, quint16) {
        return RealServer::Launch{
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("echo $$ >> '%1'; echo starting; exec sleep 30").arg(pidFile)},
            QByteArray("\xFF\xFF\xFF\xFFgetinfo probe")};
    };
}

QList<int> recordedPids(const QString &pidFile)
{
    QFile file(pidFile);
    QList<int> pids;
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty())
                pids.append(line.toInt());
    return pids;
}

bool running(int pid)
{
    return QDir(QStringLiteral("/proc/%1").arg(pid)).exists();
}

TEST(RealServerHarness, SilentServerIsReportedAndStopped)
{
    QTemporaryDir scratch;
    const QString pidFile = scratch.filePath(QStringLiteral("pids"));
    QString error;
    const auto server = RealServer::start(silentServer(pidFile), 400ms, &error);
    EXPECT_EQ(server, nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("never answered"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("starting"))) << error.toStdString();
    // Every attempt (on a new port each) was stopped.
    const QList<int> pids = recordedPids(pidFile);
    ASSERT_FALSE(pids.isEmpty());
    for (int pid : pids)
        EXPECT_FALSE(running(pid)) << pid;
}

TEST(RealServerHarness, MissingProgramIsReported)
{
    QString error;
    const auto server = RealServer::start(
        [](const QString &, quint16) {
            return RealServer::Launch{QStringLiteral("/nonexistent/vantix-game-server"), {}, QByteArray("x")};
        },
        400ms, &error);
    EXPECT_EQ(server, nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent/vantix-game-server"))) << error.toStdString();
}

} // namespace
