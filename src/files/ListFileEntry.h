// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

namespace vantix {

// Category codes of the server list as the list files store them.
enum ListCategory : int {
    CategoryUnfiltered = 0,
    CategoryFiltered = 1,
    CategoryNotQueried = 2,
};

// One server read from a list file, with the category it goes under.
struct ListFileEntry
{
    int category = CategoryNotQueried;
    Tserverdata server;
};

// One server to write, borrowed from whoever owns it (the tree's nodes), so
// an export of a large list copies no records.
struct ListFileRow
{
    int category = CategoryNotQueried;
    const Tserverdata *server = nullptr;
};

} // namespace vantix
