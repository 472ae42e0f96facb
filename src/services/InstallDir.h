// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vantix {

class Settings;

// The installation directory: every data file path is installdir + "/" +
// file name. On Linux a user never sets it by hand: when the setting
// "installdir" is missing or empty it becomes the program's XDG data folder,
// seeded from the shipped data without overwriting anything already there.
class InstallDir
{
public:
    struct Result
    {
        QString path;
        bool usable = false;  // an existing, writable folder
        bool created = false; // the setting was missing and has been filled
        int seededFiles = 0;
        QString error; // why the folder is unusable or seeding failed
    };

    static Result resolve(Settings &settings);
    static Result resolve(Settings &settings, const QString &shippedData, const QString &dataHome);

    // $XDG_DATA_HOME/vantix4
    static QString defaultPath();
    // The data folder of the source tree for a build run in place, else the
    // installed /usr/share/vantix4.
    static QString shippedDataDir();
    // Copies every file of 'from' (recursively) that 'to' does not have yet.
    // Returns the number copied; -1 on a failure (error filled).
    static int seed(const QString &from, const QString &to, QString *error);
    static bool usable(const QString &dir);
};

} // namespace vantix
