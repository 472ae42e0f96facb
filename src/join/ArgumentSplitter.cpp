// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/ArgumentSplitter.h"

namespace vantix {

// Splits on whitespace outside double quotes; the quotes themselves are dropped and only toggle,
// so a"b c"d gives one argument "ab cd", and an unclosed quote runs to the end of the text.
QStringList ArgumentSplitter::split(const QString &text)
{
    QStringList out;
    QString current;
    bool inWord = false;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inWord = true; // "" is an empty argument of its own
            continue;
        }
        if (!quoted && c.isSpace()) {
            if (inWord)
                out.append(current);
            current.clear();
            inWord = false;
            continue;
        }
        current.append(c);
        inWord = true;
    }
    if (inWord)
        out.append(current);
    return out;
}

} // namespace vantix
