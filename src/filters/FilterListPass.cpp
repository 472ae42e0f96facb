// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/FilterListPass.h"

#include "filters/FilterScript.h"
#include "parsing/ServerFilter.h"
#include "services/DebugLog.h"

namespace vantix {

namespace {

// Filtering progress fires whenever report.evaluated is a multiple of 80, not the loop index, so
// skipped entries that leave the count unchanged can report the same position again.
constexpr qsizetype kFilterProgressEvery = 80;
constexpr qsizetype kMoveProgressEvery = 40;

// Reports a count of moves still to do rather than moves done; with 100 moves it reports 100, 60
// and 20. Moves go in the order given, and each one makes its entry the category's first child.
void applyMoves(const std::vector<qsizetype> &moves, FilterCategory to, const FilterListPass::Callbacks &cb)
{
    const auto total = qsizetype(moves.size());
    for (qsizetype i = 0; i < total; ++i) {
        if (i % kMoveProgressEvery == 0 && cb.progress)
            cb.progress(QStringLiteral("Moving"), total - i, total);
        if (cb.move)
            cb.move(moves[size_t(i)], to);
    }
}

} // namespace

FilterPassReport FilterListPass::run(const QString &filterName, const QString &filterText,
                                     std::span<const FilterPassEntry> entries, bool queueBusy,
                                     const Callbacks &cb)
{
    FilterPassReport report;
    const bool noFilter = filterName == QLatin1String(kNoFilterName);
    std::unique_ptr<FilterScript> script;
    if (!noFilter) {
        debugLog(LevelMilestone, QStringLiteral("Building Filter ..."));
        // A compile failure returns before the busy-queue check, so it is reported even while
        // queries are queued; no callback runs.
        script = FilterScript::compile(filterText, &report.compileError);
        if (!script) {
            report.status = FilterPassReport::Status::CompileFailed;
            return report;
        }
    }
    debugLog(LevelMilestone, QStringLiteral("Starting Filter ..."));
    // A refused pass evaluates, moves and repaints nothing.
    if (queueBusy) {
        debugLog(LevelAlert, QStringLiteral("UDP still processing - manual filter aborting."));
        report.status = FilterPassReport::Status::QueueBusy;
        return report;
    }

    const auto total = qsizetype(entries.size());
    for (qsizetype i = 0; i < total; ++i) {
        if (report.evaluated % kFilterProgressEvery == 0 && cb.progress)
            cb.progress(QStringLiteral("Filtering"), report.evaluated, total);
        const FilterPassEntry &entry = entries[size_t(i)];
        // Unqueried entries and entries without a server are neither counted, moved nor repainted.
        if (entry.category == FilterCategory::NotQueried || !entry.server)
            continue;
        ++report.evaluated;
        bool passed = true;
        if (script) {
            // One server's failing run counts as "does not pass" for that
            // server only; the servers after it are still evaluated.
            const FilterOutcome outcome = script->run(*entry.server);
            passed = outcome.passed;
            // The post-increment keeps only the first failure's diagnostic, while every failure is
            // still counted.
            if (!outcome.ok() && report.runtimeErrors++ == 0)
                report.firstRuntimeError = outcome.error;
        }
        const FilterCategory target = passed ? FilterCategory::Filtered : FilterCategory::Unfiltered;
        // An entry already in its target category is repainted at once instead of moved.
        if (entry.category == target) {
            report.repainted.push_back(i);
            if (cb.repaint)
                cb.repaint(i);
        } else {
            (passed ? report.toFiltered : report.toUnfiltered).push_back(i);
        }
    }

    // Moves wait until the whole list is evaluated, so every index still refers to the unchanged
    // entries. Moves to Filtered run before moves to Unfiltered.
    applyMoves(report.toFiltered, FilterCategory::Filtered, cb);
    applyMoves(report.toUnfiltered, FilterCategory::Unfiltered, cb);
    if (cb.clearProgress)
        cb.clearProgress();
    if (debugMode())
        debugLog(LevelMilestone, QStringLiteral("Filter Finished, called %1 times").arg(report.evaluated));
    else
        debugLog(LevelMilestone, QStringLiteral("Filter Finished."));
    return report;
}

} // namespace vantix
