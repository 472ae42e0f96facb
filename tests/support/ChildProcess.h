// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>

namespace vantix::test {

// Ends a child the tests started: TERM first, KILL if it lingers; every
// wait bounded. Nothing happens to a child that is not running.
inline void stopChild(QProcess &child)
{
    if (child.state() == QProcess::NotRunning)
        return;
    child.terminate();
    if (!child.waitForFinished(3000)) {
        child.kill();
        child.waitForFinished(3000);
    }
}

} // namespace vantix::test
