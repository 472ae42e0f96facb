// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/DebugLog.h"

#include <QMetaMethod>

namespace vantix {

DebugLog &DebugLog::instance()
{
    static DebugLog log;
    return log;
}

bool DebugLog::hasListeners() const
{
    // True only while at least one receiver is connected to line; AppMessages connects one in its
    // constructor.
    return isSignalConnected(QMetaMethod::fromSignal(&DebugLog::line));
}

void DebugLog::write(int level, const QString &text)
{
    // The log stores nothing itself, so a line written while nothing is connected is lost.
    emit line(level, text);
}

void DebugLog::reportError(int code, const QString &context)
{
    emit error(code, context);
}

} // namespace vantix

#include "moc_DebugLog.cpp"
