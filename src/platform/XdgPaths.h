// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace vantix {

// The XDG base directories the program keeps its files in.
class XdgPaths
{
public:
    static QString configHome();     // $XDG_CONFIG_HOME, else ~/.config
    static QString dataHome();       // $XDG_DATA_HOME, else ~/.local/share
    static QStringList configDirs(); // $XDG_CONFIG_DIRS, else /etc/xdg
    // $XDG_RUNTIME_DIR, else a per-user folder under the temp dir. The folder
    // is created when missing and limited to the user; empty when the
    // folder belongs to another user.
    static QString runtimeDir();
};

} // namespace vantix
