// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

#include <QString>

namespace vantix {

// "%hostname%", "%ip%", "%queryport%" ... of a server record put into a text.
// Names are found ignoring case and only the first occurrence of each is
// replaced, in a fixed order, so a value that itself holds a variable name is
// never expanded twice.
class PercentVariables
{
public:
    // How "|" is treated afterwards: mIRC evaluates " $chr(124) ".
    enum class PipeEncoding { Never = 0, Always = 1, AsSetting = -1 };

    // Plain substitution for messages.
    static QString substitute(const QString &text, const Tserverdata &server, const QString &password,
                              PipeEncoding encoding);

    // Substitution inside one line of a line-based file (the launch
    // information): control characters in server values become blanks, so
    // a server can never add lines of its own.
    static QString substituteInLine(const QString &line, const Tserverdata &server, const QString &password,
                                    PipeEncoding encoding);

    // Substitution inside one game argument. Values that come from the server
    // lose the characters Quake-family engines read as command separators or
    // quote marks (control characters, '"', ';', '+'), so a hostname can never
    // add a console command; the user's own password is kept as typed.
    static QString substituteInArgument(const QString &argument, const Tserverdata &server,
                                        const QString &password, PipeEncoding encoding);

    // A server-supplied value made harmless inside a game argument.
    static QString neutralise(const QString &serverText);

private:
    enum class ServerText { AsIs, OneLine, Argument };
    static QString apply(const QString &text, const Tserverdata &server, const QString &password,
                         PipeEncoding encoding, ServerText serverText);
};

} // namespace vantix
