// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/JoinAdapters.h"

#include <QList>
#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Has no base class. EngineJoinSender takes it as a template argument, so it only needs members
// with matching signatures. It records every query and counts cache flushes.
struct EngineDouble
{
    void joinquery(const QByteArray &host, int port, const QByteArray &data)
    {
        sent.append({host, port, data});
    }
    void flushPingCache() { ++flushes; }
    struct Sent
    {
        QByteArray host;
        int port;
        QByteArray data;
    };
    QList<Sent> sent;
    int flushes = 0;
};

// Reports a pass with the server's hostname as the command line and no append text. This shows
// which fields ScriptJoinFilter carries into JoinFilterOutcome.
struct ScriptDouble
{
    struct Outcome
    {
        bool passed = false;
        std::optional<QString> commandline;
        std::optional<QString> commandlineAppend;
    };
    Outcome run(const Tserverdata &server) { return {true, server.hostname.toString(), std::nullopt}; }
};

} // namespace

TEST(JoinAdapters, EngineAndFilterScriptShapes)
{
    EngineDouble engine;
    EngineJoinSender<EngineDouble> sender(engine);
    sender.flushPingCache();
    // Exactly one recorded call, with the port unchanged, shows that the sender passes each call
    // straight through to the engine.
    sender.joinquery("127.0.0.1", 27960, "\xFF\xFF\xFF\xFFgetstatus");
    ASSERT_EQ(engine.sent.size(), 1);
    EXPECT_EQ(engine.sent.at(0).port, 27960);
    EXPECT_EQ(engine.flushes, 1);

    // The source gets its filter from this factory each time compileActive is called.
    FunctionJoinFilterSource source(
        [] { return std::make_unique<ScriptJoinFilter<ScriptDouble>>(std::make_unique<ScriptDouble>()); });
    auto filter = source.compileActive();
    ASSERT_TRUE(filter);
    Tserverdata s;
    s.hostname = "+set x 1";
    const JoinFilterOutcome outcome = filter->run(s);
    // The hostname text comes back unchanged as the command line.
    EXPECT_EQ(outcome.commandline, QStringLiteral("+set x 1"));
    EXPECT_FALSE(outcome.commandlineAppend.has_value());
    // A source built from an empty function compiles no filter.
    EXPECT_EQ(FunctionJoinFilterSource({}).compileActive(), nullptr);
}
