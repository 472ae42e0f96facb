// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vantix {

// A fault in a filter script: what went wrong and where (1-based line and
// column; 0 when the fault has no place in the text).
struct FilterDiagnostic
{
    QString message;
    int line = 0;
    int column = 0;

    bool isEmpty() const { return message.isEmpty(); }
    // "Line 3, column 7: ..." as the filter editor shows it.
    QString toString() const
    {
        if (line <= 0)
            return message;
        return QStringLiteral("Line %1, column %2: %3").arg(line).arg(column).arg(message);
    }
};

} // namespace vantix
