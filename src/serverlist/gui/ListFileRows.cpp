// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/ListFileRows.h"

#include "files/NativeListFormat.h"

namespace vantix {

// Builds one row per node, in the order serverNodes() returns them; each row holds the category as
// an int code and a raw pointer to the record the tree still owns.
std::vector<ListFileRow> listFileRows(const ServerListModel &model)
{
    std::vector<ListFileRow> rows;
    const auto nodes = model.serverNodes();
    rows.reserve(nodes.size());
    for (const auto *n : nodes)
        rows.push_back({int(ServerListModel::categoryOf(n)), n->data.server.get()});
    return rows;
}

void addListEntries(ServerListModel &model, std::vector<ListFileEntry> &&entries)
{
    // An empty batch sends no update to the model.
    if (entries.empty())
        return;
    std::vector<ServerUpdate> updates;
    updates.reserve(entries.size());
    for (auto &e : entries) {
        ServerUpdate u;
        u.kind = ServerUpdate::Kind::Add;
        // The entry's list-file code is mapped back to a tree category before the add.
        u.category = ServerCategory(NativeListFormat::categoryOfCode(e.category));
        // Each record is moved out of its entry, leaving the entries moved-from for the caller.
        u.record = std::make_unique<Tserverdata>(std::move(e.server));
        updates.push_back(std::move(u));
    }
    // All entries go in as one applyUpdates call instead of one call per server.
    model.applyUpdates(std::move(updates));
}

} // namespace vantix
