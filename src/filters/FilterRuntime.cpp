// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/FilterRuntime.h"

namespace vantix {

// A value outside the enum gives an empty text.
QString filterTypeName(FType type)
{
    switch (type) {
    case FType::Void:
        return QStringLiteral("no value");
    case FType::Integer:
        return QStringLiteral("Integer");
    case FType::Boolean:
        return QStringLiteral("Boolean");
    case FType::Char:
        return QStringLiteral("Char");
    case FType::String:
        return QStringLiteral("String");
    case FType::Real:
        return QStringLiteral("Real");
    case FType::Set:
        return QStringLiteral("Set");
    case FType::Any:
        return QStringLiteral("unknown");
    }
    return {};
}

void throwRuntime(SourcePos pos, const QString &message)
{
    throw FilterRuntimeError{{message, pos.line, pos.column}};
}

// Frames are pooled by depth and reused, and the pool grows only when a call goes deeper than any
// before. Depth 32 is refused, so at most 32 frames are active. A reused frame keeps its old
// contents; execute resets it before use.
Frame *ExecContext::enterCall(SourcePos pos)
{
    if (depth >= kMaxCallDepth)
        throwRuntime(
            pos, QStringLiteral("Calls nested more than %1 deep (endless recursion?)").arg(kMaxCallDepth));
    if (size_t(depth) >= m_framePool.size())
        m_framePool.push_back(std::make_unique<Frame>());
    return m_framePool[size_t(depth++)].get();
}

void ExecContext::budgetExhausted(SourcePos pos) const
{
    // The message reports the configured limit, not the remaining budget.
    throwRuntime(pos, QStringLiteral("Script stopped after %1 steps (endless loop?)").arg(stepLimit));
}

} // namespace vantix
