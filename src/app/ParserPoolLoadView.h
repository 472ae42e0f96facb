// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/ParserPoolLoad.h"
#include "parsing/ParserPool.h"

namespace vantix {

// The parser pool's load as ARMS reads it: the engine knows only the
// interface, the pool only its own counters.
class ParserPoolLoadView final : public ParserPoolLoad
{
public:
    explicit ParserPoolLoadView(const ParserPool &pool) : m_pool(pool) {}
    int busyParsers() const override { return m_pool.busyCount(); }
    int existingParsers() const override { return m_pool.threadCount(); }

private:
    const ParserPool &m_pool;
};

} // namespace vantix
