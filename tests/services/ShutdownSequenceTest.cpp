// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/ShutdownSequence.h"
#include "services/DebugLog.h"
#include "services/StartupLog.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace vantix;

// Runs three shutdown groups through ShutdownSequence, with the middle one throwing. group returns
// false for that group, the other two still run, and failedGroups counts one. finish then writes a
// closing level-2 line after the lines the groups wrote. Only three lines are logged, so the
// failure adds no line of its own to DebugLog's line signal.
TEST(ShutdownSequence, FailingGroupDoesNotStopTheRest)
{
    QSignalSpy lines(&DebugLog::instance(), &DebugLog::line);
    ShutdownSequence shutdown;
    int ran = 0;
    EXPECT_TRUE(shutdown.group([&] {
        StartupLog::StartingShutdown.write();
        ++ran;
    }));
    EXPECT_FALSE(shutdown.group([&] { throw std::runtime_error("save failed"); }));
    EXPECT_TRUE(shutdown.group([&] {
        StartupLog::SecondaryShutdown.write();
        ++ran;
    }));
    shutdown.finish();
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(shutdown.failedGroups(), 1);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0][1].toString(), "Starting Shutdown Procedures...");
    EXPECT_EQ(lines[1][1].toString(), "Running Secondary Shutdown Procedures...");
    EXPECT_EQ(lines[2][0].toInt(), 2);
    EXPECT_EQ(lines[2][1].toString(), "Shutdown Complete. Exiting.");
}
