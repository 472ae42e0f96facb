// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/JoinFilter.h"

#include "filters/FilterScript.h"

namespace vantix {

JoinFilter::JoinFilter(const QString &activeFilterText)
{
    // Blank or whitespace-only text leaves m_script null, so isActive() is false and evaluate()
    // returns at once.
    if (!activeFilterText.trimmed().isEmpty())
        m_script = FilterScript::compile(activeFilterText);
}

JoinFilter::~JoinFilter() = default;

void JoinFilter::evaluate(const Tserverdata &server, JoinCommandLine *kept)
{
    if (!m_script || !kept)
        return;
    // Only assigned values are copied: a field this run leaves unset keeps whatever an earlier
    // launch stored in kept.
    const FilterOutcome outcome = m_script->run(server);
    if (outcome.commandline)
        kept->commandline = *outcome.commandline;
    if (outcome.commandlineAppend)
        kept->append = *outcome.commandlineAppend;
}

} // namespace vantix
