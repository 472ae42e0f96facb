// SPDX-License-Identifier: GPL-3.0-or-later
// The parser pool end to end: typed replies in, sink calls out, on worker
// threads, with filters, buddy hooks, failure reports and idle threads.
#include "ParsingTestSupport.h"

#include "parsing/MasterListDecoder.h"
#include "parsing/ParserPool.h"
#include "parsing/PlayerMatcher.h"
#include "parsing/QueuedRecordSink.h"
#include "parsing/RecordSink.h"
#include "parsing/ServerFilter.h"
#include "services/DebugLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>
#include <gtest/gtest.h>

#include <mutex>

using namespace vantix;
using namespace vantix::test;

namespace {

// Waits (bounded) for something the workers do; never a timing assertion.
template <typename Pred> bool waitFor(Pred done)
{
    // Polls every millisecond for at most 10 seconds, processing events each time so that calls
    // queued to this thread run. On timeout it returns false, so the caller's ASSERT_TRUE fails
    // instead of hanging.
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return true;
}

// One sink call, flattened so that calls to different methods can be compared in one list.
struct Call
{
    // Which sink method ran: list, single, rules, players, result, join or master.
    QString what;
    PacketSource source = PacketSource::Queued;
    bool passes = false;
    // Holds a ServerResultKind, a JoinResultKind or a master-list kind as an int, depending on
    // what.
    int kind = 0;
    ServerPtr record;
    std::vector<Tplayerdata> players;
    QByteArray ip;
    int port = 0;
    // Set only by mergeRules: whether a filter came with the call, and what it said about the
    // merged record.
    bool filterGiven = false;
    bool filterVerdict = false;
};

// Fills the fields that every sink method shares; ip, port, players and the filter fields keep
// their defaults.
Call make(const char *what, PacketSource source = PacketSource::Queued, bool passes = false, int kind = 0,
          ServerPtr record = {})
{
    Call c;
    c.what = QString::fromLatin1(what);
    c.source = source;
    c.passes = passes;
    c.kind = kind;
    c.record = std::move(record);
    return c;
}

// Remembers every call; thread-safe as a directly used sink must be.
class RecordingSink : public RecordSink
{
public:
    void updateServerList(ServerPtr record, PacketSource source, bool passesFilter) override
    {
        add(make("list", source, passesFilter, 0, std::move(record)));
    }
    // Recorded with PacketSource::Direct because this sink call carries no source of its own.
    void updateServerListSingle(ServerPtr record, bool passesFilter) override
    {
        add(make("single", PacketSource::Direct, passesFilter, 0, std::move(record)));
    }
    // Merges the rules into a record named "listed pass" with 20 slots. NameFilter therefore
    // passes it, and a rule sv_visiblemaxplayers of 16 leaves resplayers at 4. Any filter given
    // judges this merged record, and a copy of it goes back to the pool.
    ServerPtr mergeRules(ServerPtr rulesOnly, PacketSource source, const FilterCheck &filter) override
    {
        // Stands for the listed record after the merge.
        Tserverdata listed = Tserverdata::fromPacket(packetOf({}));
        listed.hostname = "listed pass";
        listed.maxplayers = 20;
        listed.mergeRulesFrom(*rulesOnly);
        Call c = make("rules", source, false, 0, std::move(rulesOnly));
        c.filterGiven = bool(filter);
        if (filter)
            c.filterVerdict = filter(listed);
        add(std::move(c));
        return std::make_unique<Tserverdata>(listed);
    }
    void mergePlayers(const QByteArray &ip, int port, std::vector<Tplayerdata> players) override
    {
        Call c = make("players");
        c.ip = ip;
        c.port = port;
        c.players = std::move(players);
        add(std::move(c));
    }
    void serverResult(ServerResultKind kind, ServerPtr snapshot) override
    {
        add(make("result", PacketSource::Direct, false, int(kind), std::move(snapshot)));
    }
    void joinResult(JoinResultKind kind, ServerPtr record) override
    {
        add(make("join", PacketSource::Join, false, int(kind), std::move(record)));
    }
    // Master calls carry a default PacketSource and no record.
    void masterListResult(const Tserverlist &, int kind) override { add(make("master", {}, false, kind)); }

    // Locked because workers add calls while the test thread counts them.
    size_t count() const
    {
        std::lock_guard lock(m_lock);
        return m_calls.size();
    }
    // Hands over the calls in the order add received them.
    std::vector<Call> take()
    {
        std::lock_guard lock(m_lock);
        return std::move(m_calls);
    }

protected:
    // Protected so that MainThreadModel can call it from its own add.
    void add(Call c)
    {
        std::lock_guard lock(m_lock);
        m_calls.push_back(std::move(c));
    }

private:
    // Mutable so that the const count() can lock it.
    mutable std::mutex m_lock;
    std::vector<Call> m_calls;
};

// A filter that passes servers whose host name contains "pass".
class NameFilter : public ServerFilter
{
public:
    bool doFilter(const Tserverdata &server) override { return server.hostname.bytes().contains("pass"); }
};

class NameFilterCompiler : public ServerFilterCompiler
{
public:
    // Counts each compile. The script "broken" fails with the error "syntax" and returns null; any
    // other script gives a NameFilter.
    std::unique_ptr<ServerFilter> compile(const QString &, const QString &script,
                                          QString *error) const override
    {
        ++compiles;
        if (script == "broken") {
            *error = "syntax";
            return nullptr;
        }
        return std::make_unique<NameFilter>();
    }
    // Atomic so the test thread can read it while the pool compiles; mutable because compile is
    // const.
    mutable std::atomic<int> compiles{0};
};

class CountingMatcher : public PlayerMatcher
{
public:
    // Marks every player with buddymatch 2, so a test can tell the check ran on the record the
    // sink received.
    void checkPlayers(std::vector<Tplayerdata> &players) override
    {
        for (auto &p : players)
            p.buddymatch = 2;
        ++checks;
    }
    void emptyServer(const Tserverdata &) override { ++empties; }
    std::atomic<int> checks{0};
    std::atomic<int> empties{0};
};

class ErrorRecorder
{
public:
    // Direct connection, so the lambda runs on whichever thread emits error, worker threads
    // included; hence the lock around m_codes.
    ErrorRecorder()
    {
        m_connection = QObject::connect(
            &DebugLog::instance(), &DebugLog::error, &DebugLog::instance(),
            [this](int code, const QString &) {
                std::lock_guard lock(m_lock);
                m_codes.push_back(code);
            },
            Qt::DirectConnection);
    }
    // Disconnects so the lambda, which captures this, never runs after the recorder is destroyed.
    ~ErrorRecorder() { QObject::disconnect(m_connection); }
    std::vector<int> codes() const
    {
        std::lock_guard lock(m_lock);
        return m_codes;
    }

private:
    QMetaObject::Connection m_connection;
    mutable std::mutex m_lock;
    std::vector<int> m_codes;
};

// Wraps data in the packet the pool consumes. Tests give replies different ports to tell their
// records apart, since workers finish in any order.
IdentifiedPacket typed(const char *type, const QByteArray &data, PacketSource source, int port = 27015)
{
    IdentifiedPacket p;
    p.packet = std::make_unique<Tpacket>(packetOf(data, port));
    p.type = type;
    p.source = source;
    return p;
}

// Builds a Quake 3 status reply. For example, q3Status("x", 1) gives the header,
// "statusResponse\n\\sv_hostname\\x\\sv_maxclients\\16\n" and one player line, 0 50 "p0", ending
// in a newline.
QByteArray q3Status(const QByteArray &host, int players)
{
    QByteArray lines;
    for (int i = 0; i < players; ++i)
        lines += QByteArray::number(i) + " 50 \"p" + QByteArray::number(i) + "\"\n";
    return QByteArray("\xff\xff\xff\xffstatusResponse\n\\sv_hostname\\") + host + "\\sv_maxclients\\16\n" +
           lines;
}

// Two replies go through a compiled filter. The host "will pass" passes and keeps its source,
// "will not" fails, and the server with no players reaches the matcher's emptyServer.
TEST(ParserPool, ListReplyReachesTheSinkWithTheFilterVerdict)
{
    RecordingSink sink;
    NameFilterCompiler compiler;
    CountingMatcher matcher;
    ParserPool pool(sink);
    pool.setFilterCompiler(&compiler);
    pool.setPlayerMatcher(&matcher);
    pool.setFilter("mine", "script");
    pool.consume(typed("q3", q3Status("will pass", 2), PacketSource::Queued));
    pool.consume(typed("q3", q3Status("will not", 0), PacketSource::MassQuery, 27016));
    ASSERT_TRUE(waitFor([&] { return sink.count() == 2; }));
    pool.stop();
    auto calls = sink.take();
    // Workers may finish in either order, so the calls are sorted by port before they are checked.
    std::sort(calls.begin(), calls.end(),
              [](const Call &a, const Call &b) { return a.record->port < b.record->port; });
    EXPECT_EQ(calls[0].what, "list");
    EXPECT_EQ(calls[0].source, PacketSource::Queued);
    EXPECT_TRUE(calls[0].passes);
    ASSERT_EQ(calls[0].record->players.size(), 2u);
    EXPECT_EQ(calls[0].record->players[0].buddymatch, 2); // buddy check ran before the hand-over
    EXPECT_EQ(calls[1].source, PacketSource::MassQuery);
    EXPECT_FALSE(calls[1].passes);
    EXPECT_EQ(matcher.empties.load(), 1); // the empty server
}

// A Direct reply leads to updateServerListSingle and then to serverResult with the Status kind, in
// that order.
TEST(ParserPool, DirectReplyIsASingleUpdateAndAServerResult)
{
    RecordingSink sink;
    ParserPool pool(sink);
    pool.consume(typed("q3", q3Status("x", 1), PacketSource::Direct));
    ASSERT_TRUE(waitFor([&] { return sink.count() == 2; }));
    pool.stop();
    auto calls = sink.take();
    EXPECT_EQ(calls[0].what, "single");
    EXPECT_TRUE(calls[0].passes); // No-Filter passes everything
    EXPECT_EQ(calls[1].what, "result");
    EXPECT_EQ(calls[1].kind, int(ServerResultKind::Status));
    EXPECT_EQ(calls[1].record->hostname.bytes(), QByteArray("x"));
}

// Waiting for the first call before sending the second fixes the order of the two join results.
TEST(ParserPool, JoinRepliesGoToTheJoinWindow)
{
    RecordingSink sink;
    ParserPool pool(sink);
    pool.consume(typed("sq_details", readData("reference/source-info-csgo.bin"), PacketSource::Join));
    ASSERT_TRUE(waitFor([&] { return sink.count() == 1; }));
    pool.consume(typed("hl_players", readData("reference/source-players-wiki.bin"), PacketSource::Join));
    ASSERT_TRUE(waitFor([&] { return sink.count() == 2; }));
    pool.stop();
    auto calls = sink.take();
    EXPECT_EQ(calls[0].what, "join");
    EXPECT_EQ(calls[0].kind, int(JoinResultKind::Details));
    EXPECT_EQ(calls[1].kind, int(JoinResultKind::Players));
    EXPECT_EQ(calls[1].record->players.size(), 2u);
}

// Sends the same one-rule reply, sv_visiblemaxplayers 16, first as a mass query and then directly.
// The mass query gives one rules call with a filter; the direct reply gives a rules call without a
// filter, then a Rules result.
TEST(ParserPool, RulesMergeRunsTheFilterOnlyForMassQueries)
{
    RecordingSink sink;
    NameFilterCompiler compiler;
    ParserPool pool(sink);
    pool.setFilterCompiler(&compiler);
    pool.setFilter("mine", "script");
    const QByteArray rules = bytesOf("\xff\xff\xff\xff"
                                     "E\x01\x00sv_visiblemaxplayers\0"
                                     "16\0"sv);
    pool.consume(typed("hl_rules", rules, PacketSource::MassQuery));
    // Awaited before the second consume so that calls[0] is the mass query's.
    ASSERT_TRUE(waitFor([&] { return sink.count() == 1; }));
    pool.consume(typed("hl_rules", rules, PacketSource::Direct));
    ASSERT_TRUE(waitFor([&] { return sink.count() == 3; }));
    pool.stop();
    auto calls = sink.take();
    EXPECT_EQ(calls[0].what, "rules");
    EXPECT_TRUE(calls[0].filterGiven);
    EXPECT_TRUE(calls[0].filterVerdict); // evaluated on the merged, listed record
    EXPECT_EQ(calls[1].what, "rules");
    EXPECT_FALSE(calls[1].filterGiven);
    EXPECT_EQ(calls[2].what, "result");
    EXPECT_EQ(calls[2].kind, int(ServerResultKind::Rules));
    EXPECT_EQ(calls[2].record->resplayers, 4); // 20 slots, 16 visible
}

TEST(ParserPool, PlayersMergeCarriesTheServerIdentity)
{
    RecordingSink sink;
    CountingMatcher matcher;
    ParserPool pool(sink);
    pool.setPlayerMatcher(&matcher);
    pool.consume(
        typed("hl_players", readData("reference/goldsrc-cs16-1-players-D.bin"), PacketSource::Queued, 27099));
    ASSERT_TRUE(waitFor([&] { return sink.count() == 1; }));
    pool.stop();
    auto calls = sink.take();
    EXPECT_EQ(calls[0].what, "players");
    EXPECT_EQ(calls[0].ip, QByteArray("127.0.0.1"));
    EXPECT_EQ(calls[0].port, 27099);
    EXPECT_EQ(calls[0].players.size(), 23u);
    EXPECT_EQ(matcher.checks.load(), 1);
}

// Three replies that fail to parse. The test waits for two error codes and sorts them, so the
// order in which workers report does not matter; nothing reaches the sink.
TEST(ParserPool, FailuresAreReportedWithTheirCodes)
{
    ErrorRecorder errors;
    RecordingSink sink;
    ParserPool pool(sink);
    pool.consume(typed("q3", QByteArray("\xff\xff\xff\xffstatusResponse\n\\sv_maxclients\\many"),
                       PacketSource::Queued));
    pool.consume(typed("hl_details", QByteArray("\xff\xff\xff\xffm"), PacketSource::Queued));
    pool.consume(typed("q2", QByteArray("\xff\xff\xff\xffprint\n\\maxclients\\x"), PacketSource::Queued));
    ASSERT_TRUE(waitFor([&] { return errors.codes().size() >= 2; }));
    pool.stop();
    auto codes = errors.codes();
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int>{-61, -58})); // q2 failures are not reported
    EXPECT_EQ(sink.count(), 0u);                    // nothing stored is touched
}

// Records each master-list type under a lock, because workers call it, and always returns false so
// the pool reports a failure.
class FailingMasters : public MasterListDecoder
{
public:
    bool parseMasterList(const QByteArray &type, const Tpacket &, RecordSink &) override
    {
        std::lock_guard lock(m_lock);
        types.push_back(type);
        return false;
    }
    std::mutex m_lock;
    std::vector<QByteArray> types;
};

// Both master-list types reach the decoder, but only one failure code is expected.
TEST(ParserPool, MasterListsGoToTheirOwnParserWithTheRowCode)
{
    ErrorRecorder errors;
    RecordingSink sink;
    FailingMasters masters;
    ParserPool pool(sink);
    pool.setMasterListDecoder(&masters);
    pool.consume(typed("q3_serverlist", "x", PacketSource::Queued));
    pool.consume(typed("steam_serverlist", "x", PacketSource::Queued));
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(masters.m_lock);
        return masters.types.size() == 2;
    }));
    pool.stop();
    EXPECT_EQ(errors.codes(), (std::vector<int>{-55})); // Steam failures are not reported
}

// The broken script fails to compile, yet the reply still arrives with passesFilter true.
TEST(ParserPool, ABrokenFilterCountsAsNoFilter)
{
    RecordingSink sink;
    NameFilterCompiler compiler;
    ParserPool pool(sink);
    pool.setFilterCompiler(&compiler);
    pool.setFilter("bad", "broken");
    pool.consume(typed("q3", q3Status("no", 0), PacketSource::Queued));
    ASSERT_TRUE(waitFor([&] { return sink.count() == 1; }));
    pool.stop();
    EXPECT_TRUE(sink.take()[0].passes);
}

// The default idle timeout is 5000 ms. At 20 ms the only thread ends after its reply, and the next
// reply creates a second thread, so createdCount reaches 2.
TEST(ParserPool, IdleThreadsEndAndTheNextReplyStartsANewOne)
{
    RecordingSink sink;
    ParserPool pool(sink);
    EXPECT_EQ(pool.idleTimeout(), 5000);
    pool.setIdleTimeout(20);
    pool.consume(typed("q3", q3Status("a", 0), PacketSource::Queued));
    ASSERT_TRUE(waitFor([&] { return sink.count() == 1; }));
    ASSERT_TRUE(waitFor([&] { return pool.threadCount() == 0; }));
    EXPECT_EQ(pool.createdCount(), 1);
    pool.consume(typed("q3", q3Status("b", 0), PacketSource::Queued));
    ASSERT_TRUE(waitFor([&] { return sink.count() == 2; }));
    EXPECT_EQ(pool.createdCount(), 2);
    pool.stop();
    EXPECT_EQ(pool.busyCount(), 0);
}

// A model that lives on the main thread, reached through QueuedRecordSink.
class MainThreadModel : public QObject, public RecordingSink
{
public:
    // Hides RecordingSink::add rather than overriding it. That is why updateServerList is
    // redefined here: to route its calls through this check.
    void add(Call c)
    {
        // Each call must run on the model's own thread, the one that created it.
        EXPECT_EQ(QThread::currentThread(), thread());
        RecordingSink::add(std::move(c));
    }
    void updateServerList(ServerPtr record, PacketSource source, bool passesFilter) override
    {
        add(make("list", source, passesFilter, 0, std::move(record)));
    }
};

TEST(ParserPool, QueuedSinkRunsOnItsOwnThreadAndStopDoesNotDeadlock)
{
    MainThreadModel model;
    // The model is also the context object, so calls are delivered on its thread, which here is
    // the test thread.
    QueuedRecordSink queued(model, &model);
    ParserPool pool(queued);
    // Fifty replies on ports 28000 to 28049 keep several workers blocked on queued calls.
    for (int i = 0; i < 50; ++i)
        pool.consume(typed("q3", q3Status("m", 1), PacketSource::Queued, 28000 + i));
    ASSERT_TRUE(waitFor([&] { return model.count() >= 10; }));
    // Workers are blocked on calls queued to this thread; stop must run them.
    pool.stop();
    // After stop, no thread remains and none is busy.
    EXPECT_EQ(pool.threadCount(), 0);
    EXPECT_EQ(pool.busyCount(), 0);
}

// An empty type, the type "multipacket" and an IdentifiedPacket without a packet produce no sink
// call. The one call left must come from the later q3 reply.
TEST(ParserPool, UnknownTypesAndEmptyPacketsAreIgnored)
{
    RecordingSink sink;
    ParserPool pool(sink);
    pool.consume(typed("", "abc", PacketSource::Queued));
    pool.consume(typed("multipacket", "abc", PacketSource::Queued));
    IdentifiedPacket none;
    pool.consume(std::move(none));
    pool.consume(typed("q3", q3Status("after", 0), PacketSource::Queued));
    ASSERT_TRUE(waitFor([&] { return sink.count() == 1; }));
    pool.stop();
    EXPECT_EQ(sink.take()[0].record->hostname.bytes(), QByteArray("after"));
}

} // namespace

namespace {

// The context lives on a thread that is never started, so the queued call never runs. Deleting the
// context must drop the call and free the worker, and the model is never called.
TEST(ParserPool, AQueuedCallWhoseContextGoesReleasesTheWorker)
{
    RecordingSink model;
    QThread neverRuns; // its objects never see their events
    auto context = std::make_unique<QObject>();
    context->moveToThread(&neverRuns);
    QueuedRecordSink queued(model, context.get());
    ParserPool pool(queued);
    pool.consume(typed("q3", q3Status("lost", 0), PacketSource::Queued));
    // The worker stays busy, waiting on the queued call.
    ASSERT_TRUE(waitFor([&] { return pool.busyCount() == 1; }));
    context.reset(); // drops the posted call with its event
    ASSERT_TRUE(waitFor([&] { return pool.busyCount() == 0; }));
    pool.stop();
    EXPECT_EQ(model.count(), 0u);
}

} // namespace

// With setParseOnCaller(true), consume parses before it returns. Calls are therefore checked
// without waitFor, and no worker is ever created.
TEST(ParserPool, ParsingOnTheCallerIsDoneWhenConsumeReturnsAndStartsNoThread)
{
    RecordingSink sink;
    NameFilterCompiler compiler;
    CountingMatcher matcher;
    ParserPool pool(sink);
    pool.setParseOnCaller(true);
    pool.setFilterCompiler(&compiler);
    pool.setPlayerMatcher(&matcher);
    pool.setFilter("mine", "script");
    pool.consume(typed("q3", q3Status("will pass", 2), PacketSource::Queued));
    pool.consume(typed("q3", q3Status("will not", 0), PacketSource::MassQuery, 27016));
    // An unknown type adds no call, which leaves two.
    pool.consume(typed("nonsense", q3Status("x", 0), PacketSource::Queued));
    // The same steps as on a worker, already done.
    auto calls = sink.take();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].what, "list");
    EXPECT_TRUE(calls[0].passes);
    ASSERT_EQ(calls[0].record->players.size(), 2u);
    EXPECT_EQ(calls[0].record->players[0].buddymatch, 2);
    EXPECT_EQ(calls[1].source, PacketSource::MassQuery);
    EXPECT_FALSE(calls[1].passes);
    EXPECT_EQ(matcher.empties.load(), 1);
    EXPECT_EQ(pool.createdCount(), 0);
    EXPECT_EQ(compiler.compiles.load(), 1); // compiled once, not per reply

    // A new filter is compiled before the next reply; after stop nothing is parsed.
    pool.setFilter("other", "broken");
    // This reply is judged by the new, broken filter, which lets it pass.
    pool.consume(typed("q3", q3Status("no", 0), PacketSource::Queued));
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_TRUE(sink.take()[0].passes); // a broken filter counts as no filter
    pool.stop();
    // After stop, a consumed reply is dropped and reaches no sink method.
    pool.consume(typed("q3", q3Status("late", 0), PacketSource::Queued));
    EXPECT_EQ(sink.count(), 0u);
}
