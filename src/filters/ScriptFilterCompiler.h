// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parsing/ServerFilter.h"

namespace vantix {

// Compiles filter scripts for the parser threads. The name "No-Filter" gives
// a filter every server passes without running anything.
class ScriptFilterCompiler final : public ServerFilterCompiler
{
public:
    std::unique_ptr<ServerFilter> compile(const QString &name, const QString &script,
                                          QString *error) const override;
};

} // namespace vantix
