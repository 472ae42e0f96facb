// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

namespace vantix {

// One line of the game list, sixteen fields in file order. Text fields are
// trimmed; a line that failed to convert keeps what was read before the fault
// and leaves the rest empty or zero.
struct Tgame
{
    QString name;          // 0 display name; "Steam" supplies the Steam launch parameters
    QString gameCode;      // 1 query protocol code ("Q3", "HL", "SQ", ...)
    QString matchKey;      // 2 compared with a server's code, mod or version text; may be empty
    int smallIcon = 0;     // 3 index into the 16-pixel game image list
    int largeIcon = 0;     // 4 index into the 32-pixel game image list
    QString exeSetting;    // 5 settings key holding the executable path
    QString paramsSetting; // 6 settings key holding the user's extra parameters
    QString appId;         // 7 kept as text; the "STEAM" detection kind reads a Steam app id here
    QString defaultPorts;  // 8 ",27960,27961," - every port followed by a comma, the list led by one
    QString note;          // 9 kept; not interpreted
    QString defaultParams; // 10 put before the user's extra parameters
    QString registryHive;  // 11 "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER"
    QString registryKey;   // 12 key path of the installation record
    QString registryValue; // 13 value holding the installation directory
    QString exeFile;       // 14 file appended to that directory (names to search for other kinds)
    QString detectKind;    // 15 "EXE" (registry, read from the Wine prefix), "PATH", "STEAM" or empty

    // True when the default-port list holds this port (the list's own
    // ",port," test, so a malformed list simply matches nothing).
    bool listsPort(int port) const;
};

} // namespace vantix
