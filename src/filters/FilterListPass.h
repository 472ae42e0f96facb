// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "filters/FilterDiagnostic.h"

#include <QString>
#include <functional>
#include <span>
#include <vector>

namespace vantix {

// The three categories of the server list.
enum class FilterCategory { NotQueried, Unfiltered, Filtered };

// One server of the list, in tree order, with the category it sits in now.
struct FilterPassEntry
{
    const Tserverdata *server = nullptr;
    FilterCategory category = FilterCategory::NotQueried;
};

struct FilterPassReport
{
    enum class Status {
        Done,          // every answered server was evaluated
        CompileFailed, // the filter did not compile: nothing evaluated, nothing moves
        QueueBusy,     // queries still queued: the pass was refused
    };
    Status status = Status::Done;
    qsizetype evaluated = 0;
    // Indices into the entries, in visiting order.
    std::vector<qsizetype> toFiltered;
    std::vector<qsizetype> toUnfiltered;
    std::vector<qsizetype> repainted;
    FilterDiagnostic compileError;
    FilterDiagnostic firstRuntimeError; // the first server whose run failed
    qsizetype runtimeErrors = 0;
};

// Re-evaluates the active filter over the whole list ("ReFilter this list")
// on the main thread. The list model hands in its servers in tree order and
// does the moves it is told, inside one update bracket of its own.
class FilterListPass
{
public:
    struct Callbacks
    {
        // Progress display: caption ("Filtering" or "Moving"), position, total.
        std::function<void(const QString &caption, qsizetype position, qsizetype total)> progress;
        std::function<void()> clearProgress;
        // Make entry `index` the first child of the category.
        std::function<void(qsizetype index, FilterCategory to)> move;
        // Entry `index` stays where it is but needs repainting.
        std::function<void(qsizetype index)> repaint;
    };

    // filterName "No-Filter" passes every answered server without running
    // anything; otherwise filterText is compiled first. queueBusy tells
    // whether the engine still has queries queued.
    static FilterPassReport run(const QString &filterName, const QString &filterText,
                                std::span<const FilterPassEntry> entries, bool queueBusy,
                                const Callbacks &callbacks = {});
};

} // namespace vantix
