// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/AppMessages.h"

#include "services/DebugLog.h"

namespace vantix {

AppMessages::AppMessages()
{
    qRegisterMetaType<ListResult>();
    // Direct: the hub only forwards; receivers still get it queued when they
    // live in another thread than the writer of the line.
    connect(&DebugLog::instance(), &DebugLog::line, this, &AppMessages::debug, Qt::DirectConnection);
}

AppMessages &AppMessages::instance()
{
    static AppMessages hub;
    return hub;
}

} // namespace vantix

#include "moc_AppMessages.cpp"
