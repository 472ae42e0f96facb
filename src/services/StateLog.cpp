// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/StateLog.h"

#include "services/DebugLog.h"

namespace vantix::StateLog {

// Only the debug mode flag is checked, not the line's level.
void writeVerbose(const LogLine &line)
{
    if (debugMode())
        line.write();
}

} // namespace vantix::StateLog
