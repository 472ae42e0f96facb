// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filters/FilterListPass.h"

#include <functional>

namespace vantix {

class ServerListModel;
struct TStatusWindow;

// The whole-list filter pass over the server list the window shows: every
// answered server is evaluated with the active filter and re-filed into the
// filtered or unfiltered category; placeholders stay where they are. The
// moves land in one layout change, so the selection and the current row
// stay on their servers.
class ListFilterPass
{
public:
    using Progress = std::function<void(const TStatusWindow &report)>;
    static FilterPassReport run(ServerListModel &model, const QString &filterName, const QString &filterText,
                                bool queueBusy, const Progress &progress = {});
};

} // namespace vantix
