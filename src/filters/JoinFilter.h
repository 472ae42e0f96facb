// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

#include <QString>
#include <memory>

namespace vantix {

class FilterScript;

// Extra game parameters a filter may set at join time. The join window keeps
// one of these for the whole run: a value stays until a filter assigns it anew.
struct JoinCommandLine
{
    QString commandline; // goes before the generated game parameters
    QString append;      // goes after them
};

// The filter as the join window runs it: compiled from the active filter
// text when the window is shown, whatever the active filter's name, and run
// once per launch only for what it assigns to VX_commandline and
// VX_commandline_append. Its verdict, compile errors and run-time errors are
// all ignored.
class JoinFilter
{
public:
    explicit JoinFilter(const QString &activeFilterText);
    ~JoinFilter();

    bool isActive() const { return m_script != nullptr; }
    // Values assigned before a run-time error still count.
    void evaluate(const Tserverdata &server, JoinCommandLine *kept);

private:
    std::unique_ptr<FilterScript> m_script;
};

} // namespace vantix
