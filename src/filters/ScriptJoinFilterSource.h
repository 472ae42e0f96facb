// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "join/JoinInterfaces.h"

#include <QString>
#include <functional>

namespace vantix {

// The join window's filter: the active filter text compiled afresh each time
// the window is shown, whatever the active filter's name ("No-Filter"
// included). Only what a run assigns to VX_commandline and
// VX_commandline_append is used; compile errors give no filter, run-time
// errors keep what was assigned before them.
class ScriptJoinFilterSource final : public JoinFilterSource
{
public:
    explicit ScriptJoinFilterSource(std::function<QString()> activeText);
    std::unique_ptr<JoinFilter> compileActive() override;

private:
    std::function<QString()> m_activeText;
};

} // namespace vantix
