// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

#include <QString>
#include <memory>

namespace vantix {

// Name of the reserved "no filter": every answered server counts as passing.
inline constexpr const char *kNoFilterName = "No-Filter";

// One compiled filter script. Not thread-safe: every parser thread compiles
// its own instance from the same source and evaluates only its own records.
class ServerFilter
{
public:
    virtual ~ServerFilter() = default;
    // True when the server passes the filter (it belongs in "filtered").
    virtual bool doFilter(const Tserverdata &server) = 0;
};

// The filter the user has selected, as name and script text, and a way to
// compile it. The parsing layer only knows this interface; the script
// language lives in the filters subsystem.
class ServerFilterCompiler
{
public:
    virtual ~ServerFilterCompiler() = default;
    // Returns null and sets error on a script that does not compile.
    virtual std::unique_ptr<ServerFilter> compile(const QString &name, const QString &script,
                                                  QString *error) const = 0;
};

} // namespace vantix
