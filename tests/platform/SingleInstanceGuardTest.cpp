// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstanceGuard.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vantix;

TEST(SingleInstanceGuard, SecondStartAsksFirstToComeToFront)
{
    SingleInstanceGuard first("guard-test-1");
    // The first claim becomes Primary; errorString explains the failure if it does not.
    ASSERT_EQ(first.claim(), SingleInstanceGuard::Role::Primary) << first.errorString().toStdString();
    const auto perms = QFileInfo(first.socketPath()).permissions();
    // The socket must give neither group nor others read or write access.
    EXPECT_FALSE(perms & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup |
                          QFileDevice::WriteGroup));
    // The spy is attached before the second start, so the raise request cannot be missed.
    QSignalSpy raised(&first, &SingleInstanceGuard::raiseRequested);

    SingleInstanceGuard second("guard-test-1");
    // A second guard with the same name finds the running one, becomes Secondary, and makes the
    // first emit raiseRequested exactly once.
    EXPECT_EQ(second.claim(), SingleInstanceGuard::Role::Secondary);
    ASSERT_TRUE(raised.wait(5000));
    EXPECT_EQ(raised.size(), 1);
}

TEST(SingleInstanceGuard, SocketLeftByCrashIsRecovered)
{
    SingleInstanceGuard probe("guard-test-2");
    {
        // An empty regular file at the socket path stands for what a crash would leave behind.
        // claim must remove it and still become Primary.
        QFile stale(probe.socketPath());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(probe.claim(), SingleInstanceGuard::Role::Primary) << probe.errorString().toStdString();
}

TEST(SingleInstanceGuard, FirstGoneNextStartIsPrimary)
{
    {
        // The guard is destroyed at the end of the block, which must free the name for the next
        // start.
        SingleInstanceGuard first("guard-test-3");
        ASSERT_EQ(first.claim(), SingleInstanceGuard::Role::Primary);
    }
    SingleInstanceGuard next("guard-test-3");
    EXPECT_EQ(next.claim(), SingleInstanceGuard::Role::Primary);
}

TEST(SingleInstanceGuard, ForeignBytesDoNotRaise)
{
    SingleInstanceGuard first("guard-test-4");
    ASSERT_EQ(first.claim(), SingleInstanceGuard::Role::Primary);
    QSignalSpy raised(&first, &SingleInstanceGuard::raiseRequested);
    QLocalSocket intruder;
    intruder.connectToServer(first.socketPath());
    ASSERT_TRUE(intruder.waitForConnected(2000));
    // Bytes that are not the guard's own request must not raise the window; the test waits 300 ms
    // to see that no signal arrives.
    intruder.write("please run rm -rf\n");
    intruder.flush();
    EXPECT_FALSE(raised.wait(300));
}
