// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ConsoleLog.h"

#include "services/DebugLog.h"
#include "services/DebugLogFile.h"

#include <QTime>
#include <cstdio>

namespace vantix {

ConsoleLog::ConsoleLog(QObject *parent) : QObject(parent)
{
    // Each line the shared debug log emits reaches write() through this connection, which Qt drops
    // when this object is destroyed.
    connect(&DebugLog::instance(), &DebugLog::line, this, &ConsoleLog::write);
}

void ConsoleLog::write(int level, const QString &text)
{
    // The line gets the log file's own formatting, stamped with the time of writing, then is
    // converted to the local 8-bit encoding for the terminal.
    const QByteArray line = DebugLogFile::formatLine(level, text, QTime::currentTime()).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

} // namespace vantix
