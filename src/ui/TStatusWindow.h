// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace vantix {

// One progress report for the progress window. A report that is not shown
// hides the window.
struct TStatusWindow
{
    bool shown = false;
    QString title;
    QStringList lines;
    int total = 0;
    int position = 0;
    bool bar = true;

    // The fixed report shapes long list operations send.
    static TStatusWindow processing(const QString &callerText, int position, int total);
    static TStatusWindow filtering(const QString &word, int position, int total);
    static TStatusWindow clearing(int total, int position);
};

} // namespace vantix
