// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "join/Tgamelist.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace vantix {

// Where detection looks. Built from the real environment by fromSystem();
// tests build one over a fake home.
struct GameDetectionEnvironment
{
    QStringList searchPath; // folders searched for "PATH" games, in order
    QString winePrefix;     // Wine prefix read for "EXE" games (its system.reg and user.reg)
    QStringList steamRoots; // Steam installations searched for "STEAM" games

    // $PATH then /usr/games and /usr/local/games; the configured Wine prefix,
    // else $WINEPREFIX, else ~/.wine; the usual Steam roots of a home
    // (~/.steam/steam, ~/.local/share/Steam, Flatpak and Snap installs).
    static GameDetectionEnvironment fromSystem(const QString &configuredWinePrefix = {});
    static GameDetectionEnvironment forHome(const QString &home, const QString &pathVariable,
                                            const QString &winePrefix = {});
};

struct DetectedGame
{
    int gameIndex = -1; // index in the game list
    QString name;
    int largeIcon = -1;
    QString executable;
    QString source; // "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "PATH" or "Steam"
};

struct GameDetectionResult
{
    QList<DetectedGame> games; // in detection order; a game found twice is listed twice
    QString summary;           // the closing text of the detection page
};

// Finds installed games and stores their executables. Reads files only;
// nothing found is ever run. The detection kind (field 15) decides where:
//  "EXE"   the installation record of fields 11-14 in the Wine prefix's
//          registry: a HKEY_LOCAL_MACHINE game in system.reg, then,
//          independently, user.reg; the directory is mapped through the
//          prefix's drive links and field 14 appended. The file must exist.
//  "PATH"  field 14 lists executable names separated by ";", searched in
//          the search path; the first executable file wins.
//  "STEAM" field 7 holds the Steam app id; field 14 lists file names
//          (";"-separated) inside the app's folder; the first executable wins.
class GameDetector
{
public:
    using SettingWriter = std::function<void(const QString &key, const QString &value)>;

    static constexpr const char *kNoneFound =
        "No games were automatically detected. Manual game setup will be needed.";
    static constexpr const char *kSomeFound =
        "The games above were auto-detected and have been setup by Vantix.";

    // Each find is logged ("Game detected : <name> at <path>") and written
    // under the game's executable setting through writeSetting.
    static GameDetectionResult detect(const Tgamelist &games, const GameDetectionEnvironment &environment,
                                      const SettingWriter &writeSetting);
};

} // namespace vantix
