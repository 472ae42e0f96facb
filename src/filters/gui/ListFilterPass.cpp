// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/gui/ListFilterPass.h"

#include "serverlist/gui/ServerListModel.h"
#include "services/DebugLog.h"
#include "ui/TStatusWindow.h"

namespace vantix {

namespace {

// Maps the list's category to the pass's own; NotQueried leaves the switch and falls through to
// the final return, which also covers any value the switch does not name.
FilterCategory passCategory(ServerCategory c)
{
    switch (c) {
    case ServerCategory::Filtered:
        return FilterCategory::Filtered;
    case ServerCategory::Unfiltered:
        return FilterCategory::Unfiltered;
    case ServerCategory::NotQueried:
        break;
    }
    return FilterCategory::NotQueried;
}

} // namespace

FilterPassReport ListFilterPass::run(ServerListModel &model, const QString &filterName,
                                     const QString &filterText, bool queueBusy, const Progress &progress)
{
    // Replies waiting in the inbox land first: the pass must see the records
    // the list will show, and no batch may run while it holds node pointers.
    model.flushUpdates();
    // This vector is the index space of the pass: entries[i] describes nodes[i], so the index each
    // callback gets is looked up here.
    const std::vector<ServerListModel::Node *> nodes = model.serverNodes();
    std::vector<FilterPassEntry> entries;
    entries.reserve(nodes.size());
    for (const ServerListModel::Node *n : nodes)
        entries.push_back({n->data.server.get(), passCategory(ServerListModel::categoryOf(n))});

    std::vector<ServerListModel::Node *> toFiltered, toUnfiltered, repaint;
    FilterListPass::Callbacks cb;
    // The progress callbacks are set only when a Progress was given; clearing sends an empty
    // caption with a total of -1.
    if (progress) {
        cb.progress = [&progress](const QString &caption, qsizetype position, qsizetype total) {
            progress(TStatusWindow::filtering(caption, int(position), int(total)));
        };
        cb.clearProgress = [&progress] { progress(TStatusWindow::filtering(QString(), 0, -1)); };
    }
    // Moves and repaints are only collected during the pass and applied together afterwards, so
    // the model's layout does not change while the pass walks the node pointers.
    cb.move = [&](qsizetype index, FilterCategory to) {
        (to == FilterCategory::Filtered ? toFiltered : toUnfiltered).push_back(nodes[std::size_t(index)]);
    };
    cb.repaint = [&](qsizetype index) { repaint.push_back(nodes[std::size_t(index)]); };

    FilterPassReport report = FilterListPass::run(filterName, filterText, entries, queueBusy, cb);
    model.refileServerNodes(toFiltered, toUnfiltered, repaint);
    // Every failing server is counted, but only the first error's text is logged, once per pass.
    if (report.runtimeErrors > 0)
        debugLog(LevelAlert, QStringLiteral("Filter error on %1 server(s), sent to unfiltered: %2")
                                 .arg(report.runtimeErrors)
                                 .arg(report.firstRuntimeError.toString()));
    return report;
}

} // namespace vantix
