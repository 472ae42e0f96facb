// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace vantix {

// Turns a user's parameter text into separate arguments before anything from
// a server is put into it: blanks separate arguments, a pair of double quotes
// keeps blanks inside one argument (the quotes themselves are dropped), and
// nothing else is special - no variables, escapes or globbing.
class ArgumentSplitter
{
public:
    static QStringList split(const QString &text);
};

} // namespace vantix
