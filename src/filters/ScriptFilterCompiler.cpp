// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/ScriptFilterCompiler.h"

#include "filters/ScriptServerFilter.h"

namespace vantix {

namespace {

// Used for "No-Filter": every server passes, and no script is compiled or run.
class PassEverything final : public ServerFilter
{
public:
    bool doFilter(const Tserverdata &) override { return true; }
};

} // namespace

std::unique_ptr<ServerFilter> ScriptFilterCompiler::compile(const QString &name, const QString &script,
                                                            QString *error) const
{
    // The name is checked before compiling, so any script text given with "No-Filter" is ignored,
    // even text that would not compile.
    if (name == QLatin1String(kNoFilterName))
        return std::make_unique<PassEverything>();
    FilterDiagnostic diag;
    auto compiled = FilterScript::compile(script, &diag);
    // On failure, error gets the diagnostic's text when the caller gave a place for it, and the
    // caller gets null.
    if (!compiled) {
        if (error)
            *error = diag.toString();
        return nullptr;
    }
    return std::make_unique<ScriptServerFilter>(std::move(compiled));
}

} // namespace vantix
