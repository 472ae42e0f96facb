// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QString>

namespace vantix {

// The colour-tag markup of log lines ("<clRed>", "<$00BBGGRR>", "</>") as
// HTML for the join window's log. Text is escaped; unknown tags stay text.
class JoinMarkup
{
public:
    static QString toHtml(const QString &markup);
    // A "clName" or "$00BBGGRR" tag body as a colour; invalid when unknown.
    static QColor colour(const QString &tag);
};

} // namespace vantix
