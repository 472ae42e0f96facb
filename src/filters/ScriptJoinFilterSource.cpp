// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/ScriptJoinFilterSource.h"

#include "filters/FilterScript.h"
#include "join/JoinAdapters.h"

namespace vantix {

ScriptJoinFilterSource::ScriptJoinFilterSource(std::function<QString()> activeText)
    : m_activeText(std::move(activeText))
{
}

std::unique_ptr<JoinFilter> ScriptJoinFilterSource::compileActive()
{
    // An empty callback counts as empty text. Blank text and a script that fails to compile both
    // give null instead of a filter.
    const QString text = m_activeText ? m_activeText() : QString();
    if (text.trimmed().isEmpty())
        return nullptr;
    std::unique_ptr<FilterScript> script = FilterScript::compile(text);
    if (!script)
        return nullptr;
    // The compiled script moves into the adapter, which owns it from here on.
    return std::make_unique<ScriptJoinFilter<FilterScript>>(std::move(script));
}

} // namespace vantix
