// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filters/FilterScript.h"
#include "parsing/ServerFilter.h"

namespace vantix {

// A compiled filter script as the parser threads see it. A run-time error
// counts as "does not pass".
class ScriptServerFilter final : public ServerFilter
{
public:
    explicit ScriptServerFilter(std::unique_ptr<FilterScript> script) : m_script(std::move(script)) {}
    bool doFilter(const Tserverdata &server) override { return m_script->passes(server); }
    FilterScript &script() { return *m_script; }

private:
    std::unique_ptr<FilterScript> m_script;
};

} // namespace vantix
