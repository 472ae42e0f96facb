// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vantix {

// What the primary pass found. Options are case-sensitive and compared whole;
// an option with a value reads the next argument (which is itself looked at
// as an option too).
struct CommandLineOptions
{
    bool debugMode = false;              // "-vdebug"
    std::optional<int> udpBasePort;      // "-udpbase" N
    std::optional<int> timerInterval;    // "-timer_interface" N (ms)
    bool noTimers = false;               // "-notimers"
    bool logToFile = false;              // "-log"
    bool plainWindows = false;           // "-plainwindows"
    std::optional<int> networkInterface; // "-network_interface" N (-1 = all)
    // A value that is not a decimal number (or is missing or out of range)
    // aborts the first startup block with error -26.
    bool valid = true;
    QString error;
};

struct CommandLineLine
{
    int level;
    QString text;
};

struct TertiaryResult
{
    bool startInTray = false;     // "-tray"
    bool urlDetected = false;     // an argument beginning with "vantix://"
    QList<CommandLineLine> lines; // the lines to log, in order
};

// The two passes over the program's arguments (without the program name).
class CommandLine
{
public:
    explicit CommandLine(QStringList arguments);
    // From argv: drops the program name.
    static CommandLine fromArgv(const QStringList &argv);

    const QStringList &arguments() const { return m_arguments; }
    CommandLineOptions primary() const;
    TertiaryResult tertiary() const;

private:
    QStringList m_arguments;
};

} // namespace vantix
