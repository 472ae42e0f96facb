// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TStatusWindow.h"

namespace vantix {

// A total of -1 makes a report that hides the progress window; otherwise the line reads like
// "Refreshing 40/200 servers".
TStatusWindow TStatusWindow::processing(const QString &callerText, int position, int total)
{
    TStatusWindow r;
    r.shown = total != -1;
    r.title = QStringLiteral("Processing...");
    r.lines << callerText + QLatin1Char(' ') + QString::number(position) + QLatin1Char('/') +
                   QString::number(total) + QStringLiteral(" servers");
    r.total = total;
    r.position = position;
    return r;
}

TStatusWindow TStatusWindow::filtering(const QString &word, int position, int total)
{
    TStatusWindow r;
    r.shown = total != -1;
    r.title = QStringLiteral("Filtering - please wait");
    // "Moving" reports the other way round, with position as the pending count: total 200 and
    // position 50 give "Moving Servers. 150 done 50 pending".
    if (word == QLatin1String("Moving"))
        r.lines << QStringLiteral("Moving Servers. ") + QString::number(total - position) +
                       QStringLiteral(" done ") + QString::number(position) + QStringLiteral(" pending");
    else
        r.lines << word + QLatin1Char(' ') + QString::number(position) + QLatin1Char('/') +
                       QString::number(total) + QStringLiteral(" servers");
    r.total = total;
    r.position = position;
    return r;
}

// Takes total before position, unlike the other two shapes.
TStatusWindow TStatusWindow::clearing(int total, int position)
{
    TStatusWindow r;
    r.shown = total != -1;
    r.title = QStringLiteral("Clearing List...");
    r.lines << QStringLiteral("Flushing the memory of ") + QString::number(total) +
                   QStringLiteral(" server nodes");
    r.total = total;
    r.position = position;
    return r;
}

} // namespace vantix
