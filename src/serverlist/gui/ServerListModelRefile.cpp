// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/ServerListModel.h"

namespace vantix {

// Rows that are null, are not server rows or already sit in the target category are skipped. Each
// moved row goes to the front, so a later entry ends above an earlier one: toFiltered A then B
// leaves B, A, then the old rows. The front moves never set m_needsSort, so the moved rows are not
// re-sorted.
void ServerListModel::refileServerNodes(const std::vector<Node *> &toFiltered,
                                        const std::vector<Node *> &toUnfiltered,
                                        const std::vector<Node *> &repaint)
{
    // Inside a batch the rows are mid-move; the pass runs between batches.
    if (m_inBatch)
        return;
    for (Node *n : repaint)
        if (n && n->data.isserver)
            markDirty(n);
    if (!toFiltered.empty() || !toUnfiltered.empty()) {
        // Persistent indexes are remembered by node before any row moves, so closeLayout can point
        // them at the rows' new places.
        openLayout();
        auto run = [this](const std::vector<Node *> &nodes, ServerCategory category) {
            Node *target = categoryNode(category);
            for (Node *n : nodes)
                if (n && n->data.isserver && n->parent != target)
                    queueMove(n, target, true);
        };
        run(toFiltered, ServerCategory::Filtered);
        run(toUnfiltered, ServerCategory::Unfiltered);
        // Marked after the moves, so emitDirty groups each row under its new category, with the
        // row numbers closeLayout gave it.
        for (Node *n : toFiltered)
            if (n && n->data.isserver)
                markDirty(n);
        for (Node *n : toUnfiltered)
            if (n && n->data.isserver)
                markDirty(n);
        closeLayout();
        // queueMove changed the per-category counts that the category rows show.
        for (int c = 0; c < kCategoryCount; ++c) {
            const QModelIndex ci = index(c, ColumnName);
            emit dataChanged(ci, ci); // the counts in the category rows
        }
    }
    emitDirty();
}

} // namespace vantix
