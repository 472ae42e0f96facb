// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterTestUtil.h"

#include "filters/FilterListPass.h"
#include "filters/FilterTestCompile.h"
#include "filters/ScriptJoinFilterSource.h"
#include "filters/ScriptFilterCompiler.h"
#include "services/DebugLog.h"

#include <QSignalSpy>

using namespace vantix;
using vantix::test::filterUnit;

namespace {

// Passes servers with ping under 100. sampleServer's ping of 42 passes.
const QString kLowPing = filterUnit(QStringLiteral("  result := ping < 100;"));

// A copy of the sample server with only the ping replaced.
Tserverdata withPing(int ping)
{
    Tserverdata s = test::sampleServer();
    s.ping = ping;
    return s;
}

} // namespace

TEST(FilterCompiler, NoFilterPassesEverythingWithoutCompiling)
{
    ScriptFilterCompiler compiler;
    QString error;
    // kNoFilterName selects the built-in no-filter. The source is not parsed, so even non-Pascal
    // text gives a filter that passes a ping of 9999 and leaves error empty.
    auto filter =
        compiler.compile(QString::fromLatin1(kNoFilterName), QStringLiteral("not even pascal"), &error);
    ASSERT_TRUE(filter);
    EXPECT_TRUE(filter->doFilter(withPing(9999)));
    EXPECT_TRUE(error.isEmpty());
}

TEST(FilterCompiler, ScriptFilterAndCompileError)
{
    ScriptFilterCompiler compiler;
    QString error;
    auto filter = compiler.compile(QStringLiteral("Low ping"), kLowPing, &error);
    ASSERT_TRUE(filter);
    EXPECT_TRUE(filter->doFilter(withPing(50)));
    EXPECT_FALSE(filter->doFilter(withPing(150)));

    // The source stops after begin. The error text must begin with a line and column position.
    EXPECT_FALSE(compiler.compile(QStringLiteral("Broken"),
                                  QStringLiteral("unit U; function DoFilter: boolean; begin"), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Line 1, column ")));
}

TEST(FilterListPass, MovesOnlyWhatChangesCategory)
{
    // The placeholder stands for a server that was never queried. It has no reply for the filter
    // to test.
    const Tserverdata fastA = withPing(20), slowB = withPing(300), fastC = withPing(40),
                      placeholder = Tserverdata::masterPlaceholder("10.0.0.1", 27960, "Q3");
    // Index 0 (ping 20, Filtered) passes and stays put, so it is only repainted. Index 1 is
    // NotQueried and skipped, which makes evaluated 3. Index 2 (ping 300) fails and moves to
    // Unfiltered. Index 3 (ping 40) passes and moves to Filtered.
    const std::vector<FilterPassEntry> entries = {
        {&fastA, FilterCategory::Filtered}, // stays: repaint
        {&placeholder, FilterCategory::NotQueried},
        {&slowB, FilterCategory::Filtered},   // moves to unfiltered
        {&fastC, FilterCategory::Unfiltered}, // moves to filtered
    };
    std::vector<std::pair<qsizetype, FilterCategory>> moves;
    std::vector<qsizetype> repaints;
    QStringList captions;
    bool cleared = false;
    FilterListPass::Callbacks cb;
    cb.move = [&](qsizetype i, FilterCategory to) { moves.emplace_back(i, to); };
    cb.repaint = [&](qsizetype i) { repaints.push_back(i); };
    cb.progress = [&](const QString &caption, qsizetype, qsizetype) { captions << caption; };
    cb.clearProgress = [&] { cleared = true; };

    // The spy is attached before run so it catches all three log lines. Argument 1 of each signal
    // is the text.
    QSignalSpy lines(&DebugLog::instance(), &DebugLog::line);
    // The false argument is the queue-busy flag. Passing true makes the run stop with QueueBusy,
    // as a later test shows.
    const auto report = FilterListPass::run(QStringLiteral("Low ping"), kLowPing, entries, false, cb);
    EXPECT_EQ(report.status, FilterPassReport::Status::Done);
    EXPECT_EQ(report.evaluated, 3);
    EXPECT_EQ(repaints, std::vector<qsizetype>{0});
    ASSERT_EQ(moves.size(), 2u);
    // Moves are reported with the one to Filtered first (index 3), then the one to Unfiltered
    // (index 2), not in list order.
    EXPECT_EQ(moves[0], std::make_pair(qsizetype(3), FilterCategory::Filtered));
    EXPECT_EQ(moves[1], std::make_pair(qsizetype(2), FilterCategory::Unfiltered));
    EXPECT_TRUE(captions.contains(QStringLiteral("Filtering")));
    EXPECT_TRUE(captions.contains(QStringLiteral("Moving")));
    EXPECT_TRUE(cleared);
    QStringList texts;
    for (const auto &args : lines)
        texts << args.at(1).toString();
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("Building Filter ..."), QStringLiteral("Starting Filter ..."),
                           QStringLiteral("Filter Finished.")}));
}

TEST(FilterListPass, NoFilterSendsEveryAnsweredServerToFiltered)
{
    const Tserverdata a = withPing(500), b = withPing(20);
    const std::vector<FilterPassEntry> entries = {{&a, FilterCategory::Unfiltered},
                                                  {&b, FilterCategory::Filtered}};
    // No callbacks are given, so the results are read from the report's index vectors. The
    // answered server at index 0 moves to Filtered whatever its ping of 500, and index 1 is
    // already there, so it is only repainted.
    const auto report = FilterListPass::run(QString::fromLatin1(kNoFilterName), QString(), entries, false);
    EXPECT_EQ(report.toFiltered, std::vector<qsizetype>{0});
    EXPECT_TRUE(report.toUnfiltered.empty());
    EXPECT_EQ(report.repainted, std::vector<qsizetype>{1});
}

TEST(FilterListPass, CompileFailureAndBusyQueueMoveNothing)
{
    const Tserverdata a = withPing(500);
    const std::vector<FilterPassEntry> entries = {{&a, FilterCategory::Filtered}};
    int moves = 0;
    FilterListPass::Callbacks cb;
    cb.move = [&](qsizetype, FilterCategory) { ++moves; };
    // The source "unit" alone cannot compile, so the pass ends with CompileFailed and a non-empty
    // message.
    auto report = FilterListPass::run(QStringLiteral("Broken"), QStringLiteral("unit"), entries, false, cb);
    EXPECT_EQ(report.status, FilterPassReport::Status::CompileFailed);
    EXPECT_FALSE(report.compileError.isEmpty());

    // The spy is created after the first run, so it holds only the busy run's lines.
    QSignalSpy lines(&DebugLog::instance(), &DebugLog::line);
    report = FilterListPass::run(QStringLiteral("Low ping"), kLowPing, entries, true, cb);
    EXPECT_EQ(report.status, FilterPassReport::Status::QueueBusy);
    // Neither the compile failure nor the busy queue triggered a single move.
    EXPECT_EQ(moves, 0);
    bool warned = false;
    for (const auto &args : lines)
        warned = warned ||
                 (args.at(0).toInt() == LevelAlert &&
                  args.at(1).toString() == QLatin1String("UDP still processing - manual filter aborting."));
    EXPECT_TRUE(warned);
}

TEST(FilterListPass, OneFailingServerDoesNotStopThePass)
{
    // 100 div actplayers fails on the empty server; those after it are
    // still evaluated.
    const QString script = filterUnit(QStringLiteral("  result := 100 div actplayers < 50;"));
    // For empty, 100 div 0 raises a run-time error. For busy, 100 div 10 = 10 < 50 is true.
    Tserverdata empty = test::sampleServer(), busy = test::sampleServer();
    empty.actplayers = 0;
    busy.actplayers = 10;
    const std::vector<FilterPassEntry> entries = {{&empty, FilterCategory::Filtered},
                                                  {&busy, FilterCategory::Unfiltered}};
    const auto report = FilterListPass::run(QStringLiteral("x"), script, entries, false);
    EXPECT_EQ(report.evaluated, 2);
    // The failing server counts as not passing. It was Filtered, so it moves to Unfiltered, and
    // the error is counted once.
    EXPECT_EQ(report.toUnfiltered, std::vector<qsizetype>{0});
    EXPECT_EQ(report.toFiltered, std::vector<qsizetype>{1});
    EXPECT_EQ(report.runtimeErrors, 1);
    EXPECT_TRUE(report.firstRuntimeError.message.contains(QLatin1String("Division by zero")));
}

TEST(ScriptJoinFilterSource, CompilesTheActiveTextAtEachShowing)
{
    QString active = filterUnit(QStringLiteral("  if map = 'oasago2' then VX_commandline := '+set a 1';\n"
                                               "  if ping > 100 then VX_commandline_append := '+connect_slow';\n"
                                               "  result := ping < 0;"));
    // The lambda captures active by reference, and compileActive reads the text when it is called.
    // Each call therefore compiles whatever the text holds at that moment.
    ScriptJoinFilterSource source([&active] { return active; });
    auto filter = source.compileActive();
    ASSERT_TRUE(filter);
    // Map 'oasago2' sets the command line, and ping 200 > 100 sets the append. Both are kept even
    // though result is false.
    JoinFilterOutcome outcome = filter->run(withPing(200));
    EXPECT_EQ(outcome.commandline, QStringLiteral("+set a 1"));
    EXPECT_EQ(outcome.commandlineAppend, QStringLiteral("+connect_slow"));
    // A run that assigns nothing says so: the join window keeps older values.
    Tserverdata other = withPing(20);
    other.map = "q3dm17";
    // Map q3dm17 and ping 20 meet neither condition, so both values stay unset rather than empty.
    outcome = filter->run(other);
    EXPECT_FALSE(outcome.commandline.has_value());
    EXPECT_FALSE(outcome.commandlineAppend.has_value());

    // The next showing compiles whatever the text is by then.
    active = filterUnit(QStringLiteral("  VX_commandline_append := '+b'; result := true;"));
    filter = source.compileActive();
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->run(other).commandlineAppend, QStringLiteral("+b"));
}

TEST(ScriptJoinFilterSource, ValuesBeforeAnErrorCountAndBadScriptsGiveNoFilter)
{
    // The assignment to VX_commandline runs before StrToInt('bad') fails. The next check shows the
    // assigned value survives the error.
    QString active = filterUnit(QStringLiteral("  VX_commandline := 'x'; result := StrToInt('bad') > 0;"));
    ScriptJoinFilterSource source([&active] { return active; });
    auto filter = source.compileActive();
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->run(test::sampleServer()).commandline, QStringLiteral("x"));

    // A source that does not compile, blank text and an empty provider each give a null filter,
    // not a filter that fails.
    active = QStringLiteral("unit U; begin");
    EXPECT_EQ(source.compileActive(), nullptr);
    active = QStringLiteral("  \n ");
    EXPECT_EQ(source.compileActive(), nullptr);
    EXPECT_EQ(ScriptJoinFilterSource({}).compileActive(), nullptr);
}

TEST(FilterTestCompile, TestRecordAndResultLine)
{
    // FilterTestCompile::run evaluates against a fixed test record. The body lists the field
    // values that record has (hostname 'The Vantix Server', port 27015, ping 34, no rule 'x'), so
    // all of them must match for a pass.
    const auto ok = FilterTestCompile::run(
        filterUnit(QStringLiteral("  result := (hostname = 'The Vantix Server') and (ip = '192.168.0.1') and "
                                  "(port = 27015) and (ping = 34) "
                                  "and (country = 'UK') and (map = 'de_dust') and (actplayers = 13) and "
                                  "(maxplayers = 16) and (resplayers = 2) "
                                  "and (serverver = '') and not getRuleExist('x');")));
    EXPECT_TRUE(ok.passed);
    EXPECT_EQ(ok.resultLine, QStringLiteral("Compiled OK!"));

    const auto bad = FilterTestCompile::run(
        QStringLiteral("unit U;\nfunction DoFilter: boolean;\nbegin\n  result := ;\nend;\nend."));
    EXPECT_FALSE(bad.passed);
    EXPECT_EQ(bad.error.line, 4);
    EXPECT_EQ(bad.resultLine, bad.error.toString());

    // A run-time fault on the test record fails the test compile too.
    const auto runtime = FilterTestCompile::run(filterUnit(QStringLiteral("  result := unknownthing;")));
    EXPECT_FALSE(runtime.passed);
    EXPECT_TRUE(runtime.resultLine.contains(QLatin1String("Unknown identifier")));
}
