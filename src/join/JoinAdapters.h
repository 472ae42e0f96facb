// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "join/JoinInterfaces.h"

#include <functional>
#include <memory>
#include <utility>

namespace vantix {

// The join socket of any engine with joinquery() and flushPingCache()
// (TgameUDP1), without this subsystem depending on the engine's headers.
template <typename Engine> class EngineJoinSender : public JoinQuerySender
{
public:
    explicit EngineJoinSender(Engine &engine) : m_engine(engine) {}
    void joinquery(const QByteArray &host, int port, const QByteArray &data) override
    {
        m_engine.joinquery(host, port, data);
    }
    void flushPingCache() override { m_engine.flushPingCache(); }

private:
    Engine &m_engine;
};

// A compiled filter script whose run(server) returns an outcome with
// optional commandline / commandlineAppend texts (FilterScript).
template <typename Script> class ScriptJoinFilter : public JoinFilter
{
public:
    explicit ScriptJoinFilter(std::unique_ptr<Script> script) : m_script(std::move(script)) {}
    JoinFilterOutcome run(const Tserverdata &server) override
    {
        const auto outcome = m_script->run(server);
        return JoinFilterOutcome{outcome.commandline, outcome.commandlineAppend};
    }

private:
    std::unique_ptr<Script> m_script;
};

// The active filter through a function the application supplies (it knows
// where the active filter text lives).
class FunctionJoinFilterSource : public JoinFilterSource
{
public:
    explicit FunctionJoinFilterSource(std::function<std::unique_ptr<JoinFilter>()> compile)
        : m_compile(std::move(compile))
    {
    }
    std::unique_ptr<JoinFilter> compileActive() override { return m_compile ? m_compile() : nullptr; }

private:
    std::function<std::unique_ptr<JoinFilter>()> m_compile;
};

} // namespace vantix
