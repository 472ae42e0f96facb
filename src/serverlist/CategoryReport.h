// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "serverlist/ServerListDisplay.h"

#include <QString>
#include <vector>

namespace vantix {

// The three-line "Category Statistics" text for chat, in mIRC colour codes.
struct CategoryReportInput
{
    ServerCategory category = ServerCategory::Filtered;
    std::vector<const Tserverdata *> servers; // the category's rows
    int notQueriedCount = 0;                  // rows under "not queried"
    QString listName;                         // the tab's name
    QString filterName;                       // "No-Filter" when none
    QString homePage;                         // the product's web address
};

QString categoryReport(const CategoryReportInput &input);

} // namespace vantix
