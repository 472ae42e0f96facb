// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace vantix {

// Runs the closing steps of the main window in groups: a group that fails is
// cut short, but never stops the groups after it, and the last line
// ("Shutdown Complete. Exiting.") is always written.
class ShutdownSequence
{
public:
    // Runs one group; exceptions are swallowed. Returns false when it threw.
    bool group(const std::function<void()> &steps);
    // Writes the final shutdown line.
    void finish();
    int failedGroups() const { return m_failed; }

private:
    int m_failed = 0;
};

} // namespace vantix
