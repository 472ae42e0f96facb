// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/CategoryReport.h"

#include "parsing/ServerFilter.h"

#include <climits>
#include <cmath>

namespace vantix {
namespace {

// A fixed text in black on white, then the colour of the figure after it.
QString fixed(const char *text)
{
    return QStringLiteral("\x03") + QLatin1String(text) + QStringLiteral("\x03") + QStringLiteral("4,0");
}

qint64 roundedDiv(qint64 num, qint64 den)
{
    // Rounds to nearest rather than truncating, e.g. 7/2 gives 4; a zero divisor gives 0 so empty
    // lists print 0 averages.
    return den == 0 ? 0 : qint64(std::llround(double(num) / double(den)));
}

} // namespace

QString categoryReport(const CategoryReportInput &in)
{
    const QString list = QLatin1Char('"') + in.listName + QLatin1Char('"');
    QString filter = in.filterName;
    // The replacement ignores case, so "My_SPACE_list" prints as "My list".
    filter.replace(QStringLiteral("_space_"), QStringLiteral(" "), Qt::CaseInsensitive);
    QString what;
    // NotQueried is checked first, so it wins over any filter name.
    if (in.category == ServerCategory::NotQueried)
        what = QStringLiteral("Unresponsive servers");
    else if (in.filterName == QLatin1String(kNoFilterName))
        what = QStringLiteral("all servers in list ") + list;
    else if (in.category == ServerCategory::Filtered)
        what = QStringLiteral("servers in list ") + list + QStringLiteral(" matching filter '") + filter +
               QLatin1Char('\'');
    else
        what = QStringLiteral("servers in list ") + list + QStringLiteral(" not matching filter '") + filter +
               QLatin1Char('\'');

    qint64 active = 0, pingSum = 0, passworded = 0, players = 0, capacity = 0;
    int low = INT_MAX, high = INT_MIN;
    for (const Tserverdata *s : in.servers) {
        // Placeholder entries take no part in any count or average.
        if (s->isPlaceholder())
            continue;
        ++active;
        pingSum += s->ping;
        low = std::min(low, s->ping);
        high = std::max(high, s->ping);
        if (s->passworded == 1)
            ++passworded;
        // Negative player counts are clamped to zero so they cannot lower the totals.
        players += std::max(0, s->actplayers);
        capacity += std::max(0, s->maxplayers);
    }
    if (active == 0)
        low = high = 0;

    QString out = QStringLiteral("\x03") + QStringLiteral("1,0Vantix 4 report for ") + what;
    if (!in.homePage.isEmpty())
        out += QStringLiteral(" - ") + in.homePage;
    out += QLatin1Char('\n');
    out += fixed("1,0 There are") + QString::number(active) + fixed("1,0 active servers [") +
           QString::number(in.notQueriedCount) + fixed("1,0are down/un-queryable ] pingng") +
           QString::number(roundedDiv(pingSum, active)) + fixed("1,0mean, low") + QString::number(low) +
           QStringLiteral("/") + QString::number(high) + QStringLiteral(" [") + QString::number(passworded) +
           QStringLiteral(" (") + QString::number(roundedDiv(passworded * 100, active)) +
           QStringLiteral("%)") + fixed("1,0 ] are passworded") + QLatin1Char('\n');
    out += fixed("1,0 There are currently") + QString::number(players) + fixed("1,0 active players out of") +
           QString::number(capacity) + fixed("1,0available player slots [") +
           QString::number(roundedDiv(players * 100, capacity)) + QStringLiteral("%") +
           fixed("1,0 of total capacity, avg") + QString::number(roundedDiv(players, active)) +
           fixed("1,0players per server ]");
    return out;
}

} // namespace vantix
