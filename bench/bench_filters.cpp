// SPDX-License-Identifier: GPL-3.0-or-later
// Filter speed: evaluations per second of a typical filter, the whole-list
// pass over 100,000 servers, and compiling a 200-line filter.
#include "filters/FilterListPass.h"
#include "filters/FilterScript.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace vantix;

namespace {

// CPU time of this thread: on a busy machine wall time says more about the
// neighbours than about the filter.
double threadSeconds()
{
    // Reads the CPU clock of the calling thread only, so time this thread spends waiting for the
    // processor does not count. Seconds and nanoseconds become one figure: 2 s and 500,000,000 ns
    // give 2.5.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Shared by makeRecords and by every rate and label in main, so changing it changes the size of
// the list and the divisor together.
constexpr int kRecords = 100'000;

// Compiled once for the per-record rounds, then handed again as text to the whole-list pass.
const char *kTypical = "unit FilterServerlist;\n"
                       "  function DoFilter: boolean;\n"
                       "  begin\n"
                       "    result := false;\n"
                       "    if (ping < 150) and (actplayers > 0) and (actplayers < maxplayers - resplayers)\n"
                       "       and (Pos('clan', LowerCase(hostname)) > 0) and rulematch_sv_pure__1 then\n"
                       "      result := true;\n"
                       "  end;\n"
                       "end.\n";

// Each field follows from the index alone. Every third server (i % 3 == 0) carries "[CLAN]" in its
// hostname, ping cycles 0..299, actplayers cycles 0..16 against 16 slots, and sv_pure is "1" on
// odd indices. For example, i = 3 gives "Server 3 [CLAN] public", ping 3, 3 players and sv_pure
// "1".
std::vector<Tserverdata> makeRecords()
{
    // Sized up front and filled in place through a reference, so the vector never reallocates
    // while it is built.
    std::vector<Tserverdata> records(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        Tserverdata &s = records[size_t(i)];
        s.hostname =
            QByteArray("Server ") + QByteArray::number(i) + (i % 3 == 0 ? " [CLAN] public" : " public");
        s.ip = "10.0.0.1";
        s.port = 27960 + i % 100;
        s.ping = i % 300;
        s.actplayers = i % 17;
        s.maxplayers = 16;
        s.resplayers = 0;
        s.map = "q3dm17";
        // Twelve filler rules, rule0..rule11, with the value r * i (for i = 5, rule3 is "15"),
        // then sv_pure, which makes 13 rules per server.
        for (int r = 0; r < 12; ++r)
            s.addRule(QByteArray("rule") + QByteArray::number(r), QByteArray::number(r * i));
        s.addRule("sv_pure", i % 2 ? "1" : "0");
        s.replytime = 0.5;
    }
    return records;
}

// The header adds 5 lines, the loop adds 97 × 2 = 194 and the tail adds 3, so the text holds 202
// newline-ended lines.
QString twoHundredLineFilter()
{
    QString text = QStringLiteral(
        "unit FilterServerlist;\n  function DoFilter: boolean;\n  var n: integer; s: string;\n  begin\n"
        "    n := 0; s := LowerCase(hostname);\n");
    for (int i = 0; i < 97; ++i) {
        // The same %1 fills all three places. For i = 4 the line reads "if (Pos('word4', s) > 0)
        // or (ping + 4 < 200) then n := n + 4" with no semicolon, so the next line continues it as
        // an else-if branch.
        text +=
            QStringLiteral("    if (Pos('word%1', s) > 0) or (ping + %1 < 200) then n := n + %1\n").arg(i);
        text += QStringLiteral("    else if getRuleString('key%1') = 'value' then n := n - 1;\n").arg(i);
    }
    text += QStringLiteral("    result := n > 0;\n  end;\nend.\n");
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::vector<Tserverdata> records = makeRecords();

    FilterDiagnostic error;
    // On failure the diagnostic is printed and the program exits with 1 before any timing.
    auto script = FilterScript::compile(QString::fromLatin1(kTypical), &error);
    if (!script) {
        std::fprintf(stderr, "typical filter does not compile: %s\n", qPrintable(error.toString()));
        return 1;
    }
    // Several rounds over the records; the best round counts.
    double best = 0;
    // Both figures are maxima over the rounds, so they start at 0. They are kept apart, so the
    // best CPU rate and the best wall rate may come from different rounds.
    double bestWall = 0;
    int passed = 0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        const double cpu0 = threadSeconds();
        // Reset each round, so the count printed is the one from the last round.
        passed = 0;
        for (const auto &r : records)
            passed += script->passes(r) ? 1 : 0;
        // Records per CPU second: 100,000 records in 0.05 s of CPU time give 2,000,000 per second.
        best = std::max(best, kRecords / (threadSeconds() - cpu0));
        bestWall = std::max(bestWall, kRecords / (double(t.nsecsElapsed()) / 1e9));
    }
    std::printf("typical filter: %.0f records/second of CPU time (%.0f by the wall clock; %d of %d pass)\n",
                best, bestWall, passed, kRecords);

    // Entries point into records, which is const and never resized afterwards, so the pointers
    // stay valid. Odd indices start as Filtered and even ones as Unfiltered.
    std::vector<FilterPassEntry> entries;
    entries.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        entries.push_back({&records[i], i % 2 ? FilterCategory::Filtered : FilterCategory::Unfiltered});
    qint64 moves = 0;
    FilterListPass::Callbacks cb;
    // Counts across all three rounds; the report divides by 3 to give the average per pass.
    cb.move = [&](qsizetype, FilterCategory) { ++moves; };
    // The smallest time wins, so it starts far above any real figure.
    double bestPass = 1e9;
    for (int round = 0; round < 3; ++round) {
        const double cpu0 = threadSeconds();
        // The pass receives the filter as source text, not the script compiled above.
        FilterListPass::run(QStringLiteral("bench"), QString::fromLatin1(kTypical), entries, false, cb);
        bestPass = std::min(bestPass, (threadSeconds() - cpu0) * 1e3);
    }
    std::printf("whole-list pass over %d records: %.1f ms of CPU time (%lld moves per pass)\n", kRecords,
                bestPass, static_cast<long long>(moves / 3));

    const QString big = twoHundredLineFilter();
    // Counts newlines, which gives 202 for the text built above.
    const int lines = int(big.count(QLatin1Char('\n')));
    double bestCompile = 1e9;
    for (int round = 0; round < 20; ++round) {
        const double cpu0 = threadSeconds();
        // Compiled afresh in each of the 20 rounds. The time is taken before the result is
        // checked, so a failing compile ends the program on the first round.
        auto compiled = FilterScript::compile(big, &error);
        bestCompile = std::min(bestCompile, (threadSeconds() - cpu0) * 1e3);
        if (!compiled) {
            std::fprintf(stderr, "big filter does not compile: %s\n", qPrintable(error.toString()));
            return 1;
        }
    }
    std::printf("compile a %d-line filter: %.3f ms of CPU time\n", lines, bestCompile);
    return 0;
}
