// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/ShutdownSequence.h"

#include "services/StartupLog.h"

namespace vantix {

// Runs the steps once; an exception of any type is caught, counted as one failed group and not
// rethrown, so the next group still runs.
bool ShutdownSequence::group(const std::function<void()> &steps)
{
    try {
        steps();
        return true;
    } catch (...) {
        ++m_failed;
        return false;
    }
}

void ShutdownSequence::finish()
{
    StartupLog::ShutdownComplete.write();
}

} // namespace vantix
