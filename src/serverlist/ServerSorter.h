// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

#include <Qt>
#include <vector>

namespace vantix {

// The order the list shows servers in for one column: a stable sort by the
// list's per-column rules (compareServers), with each row's key worked out
// once. Returns the positions of the given servers in their new order.
std::vector<std::size_t> sortedOrder(const std::vector<const Tserverdata *> &servers, int column,
                                     Qt::SortOrder order);

} // namespace vantix
