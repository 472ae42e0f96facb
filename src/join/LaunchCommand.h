// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "join/GameChooser.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vantix {

class Settings;

// The two values a join-time filter may assign. They outlive a join: a value
// set at one join is used again until a filter assigns it anew.
struct JoinFilterValues
{
    QString commandline;       // VX_commandline, put before the game parameters
    QString commandlineAppend; // VX_commandline_append, put after the connect part
};

// A program with its argument vector, ready for QProcess; never a shell line.
struct ProgramCommand
{
    QString program;
    QStringList arguments;
    QString workingDirectory;
};

// The game's command line as arguments: the filter's leading value, the
// user's parameters (split first, variables substituted inside each argument
// afterwards), the connect part and the filter's trailing value.
class LaunchCommand
{
public:
    struct Result
    {
        QStringList gameArguments; // what the game itself receives
        ProgramCommand command;    // what is started (Wine or Steam wrapped around it)
        QString error;             // a server value that cannot be used; nothing is started
        bool ok() const { return error.isEmpty(); }
    };

    static Result build(const LaunchTuple &tuple, const Tserverdata &server, const QString &password,
                        const JoinFilterValues &filter, const Settings &settings);

    // How a file is started on Linux: a ".exe" runs through Wine (the "wine"
    // setting, "wine" on PATH by default) in the file's folder, anything else
    // is run directly.
    static ProgramCommand forFile(const QString &file, const QStringList &arguments,
                                  const QString &workingDirectory, const Settings &settings);

    // The arguments with every occurrence of the password masked, for logs.
    static QString describe(const ProgramCommand &command, const QString &password);
};

} // namespace vantix
