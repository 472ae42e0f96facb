// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/ListFileEntry.h"
#include "serverlist/gui/ServerListModel.h"

#include <vector>

namespace vantix {

// The servers of the tree as list-file rows, in display order, each with the
// code of its category. The rows borrow the records: use them before control
// returns to the event loop.
std::vector<ListFileRow> listFileRows(const ServerListModel &model);

// Adds imported entries under their categories, in one batch.
void addListEntries(ServerListModel &model, std::vector<ListFileEntry> &&entries);

} // namespace vantix
