// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vantix {

// How busy the parser pool is; the identifier feeds ARMS with it and the
// status bar shows it. The parser pool implements it (thread-safe reads).
class ParserPoolLoad
{
public:
    virtual ~ParserPoolLoad() = default;
    virtual int busyParsers() const = 0;
    virtual int existingParsers() const = 0;
};

} // namespace vantix
