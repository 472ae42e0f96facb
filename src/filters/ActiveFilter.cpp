// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/ActiveFilter.h"

#include "filters/FilterRuleNames.h"
#include "parsing/ServerFilter.h"

namespace vantix {

bool ActiveFilter::isNoFilter() const
{
    // Selection is recognised by the name alone, so a filter bearing this name counts as none
    // whatever its text holds.
    return m_name == QLatin1String(kNoFilterName);
}

void ActiveFilter::recomputeRulesUsed(const QString &text)
{
    m_rulesUsed.store(FilterRuleNames::usesRules(text), std::memory_order_relaxed);
}

} // namespace vantix
