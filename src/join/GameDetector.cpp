// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/GameDetector.h"

#include "join/SteamLibrary.h"
#include "join/WineRegistry.h"
#include "services/DebugLog.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace vantix {

namespace {

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    // The path must be both a regular file and executable for the current user; a folder with the
    // execute bit set fails.
    return info.isFile() && info.isExecutable();
}

// Names from the list are file names only; a "/" would let a row point
// anywhere on the disk.
QStringList fileNames(const QString &field)
{
    // For example, " quake3 ;../q3; ;." yields only "quake3".
    QStringList names;
    for (const QString &name : field.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty() && !trimmed.contains(QLatin1Char('/')) && trimmed != QLatin1String("..") &&
            trimmed != QLatin1String("."))
            names.append(trimmed);
    }
    return names;
}

QString findOnPath(const QStringList &folders, const QString &field)
{
    // Names are tried in list order, each across all folders, so the first name found anywhere
    // beats a later name in an earlier folder. With "a;b", b in the first folder and a in the
    // second, the second folder's a wins.
    for (const QString &name : fileNames(field)) {
        for (const QString &folder : folders) {
            const QString candidate = folder + QLatin1Char('/') + name;
            if (isExecutableFile(candidate))
                return candidate;
        }
    }
    return {};
}

QString findInSteam(const QStringList &libraries, const Tgame &game)
{
    // An app found in no library gives an empty folder, and so no find.
    const QString dir = SteamLibrary::appInstallDir(libraries, game.appId);
    if (dir.isEmpty())
        return {};
    for (const QString &name : fileNames(game.exeFile)) {
        const QString candidate = dir + QLatin1Char('/') + name;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

QString findInRegistry(const WineRegistry &registry, const QString &prefix, const Tgame &game)
{
    // No record, or a blank one, means the game is not installed there.
    const auto dir = registry.value(game.registryKey, game.registryValue);
    if (!dir || dir->trimmed().isEmpty())
        return {};
    // Records are written with and without a closing backslash.
    QString windowsPath = dir->trimmed();
    if (!windowsPath.endsWith(QLatin1Char('\\')) && !windowsPath.endsWith(QLatin1Char('/')))
        windowsPath += QLatin1Char('\\');
    // exeFile is appended whole, not split on ";" as for PATH and STEAM. For example,
    // "C:\Games\Q3" becomes "C:\Games\Q3\quake3.exe".
    windowsPath += game.exeFile;
    const QString path = WineRegistry::toLinuxPath(prefix, windowsPath);
    // A Windows program under Wine need not carry the executable bit; it must
    // be a file that is there.
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

} // namespace

GameDetectionEnvironment GameDetectionEnvironment::forHome(const QString &home, const QString &pathVariable,
                                                           const QString &winePrefix)
{
    GameDetectionEnvironment env;
    // Entries keep their order; a duplicate is kept only once.
    for (const QString &folder : pathVariable.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // An empty or relative PATH entry means the current folder, which
        // says nothing about what is installed.
        if (folder.startsWith(QLatin1Char('/')) && !env.searchPath.contains(folder))
            env.searchPath.append(folder);
    }
    // These are added after the PATH folders, so PATH is searched first, and neither is added
    // twice.
    for (const QLatin1String games : {QLatin1String("/usr/games"), QLatin1String("/usr/local/games")}) {
        if (!env.searchPath.contains(games))
            env.searchPath.append(games);
    }
    // An empty winePrefix argument falls back to ~/.wine.
    env.winePrefix = winePrefix.isEmpty() ? home + QLatin1String("/.wine") : winePrefix;
    env.steamRoots = {
        home + QLatin1String("/.steam/steam"),
        home + QLatin1String("/.local/share/Steam"),
        home + QLatin1String("/.var/app/com.valvesoftware.Steam/.local/share/Steam"),
        home + QLatin1String("/snap/steam/common/.local/share/Steam"),
    };
    return env;
}

GameDetectionEnvironment GameDetectionEnvironment::fromSystem(const QString &configuredWinePrefix)
{
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    // A configured prefix beats $WINEPREFIX; when both are empty, forHome picks ~/.wine.
    QString prefix = configuredWinePrefix;
    if (prefix.isEmpty())
        prefix = system.value(QStringLiteral("WINEPREFIX"));
    return forHome(QDir::homePath(), system.value(QStringLiteral("PATH")), prefix);
}

GameDetectionResult GameDetector::detect(const Tgamelist &games, const GameDetectionEnvironment &environment,
                                         const SettingWriter &writeSetting)
{
    GameDetectionResult result;
    // Both registry files and the Steam library list are read once, before the loop, whatever
    // kinds of game the list holds.
    const WineRegistry machine = WineRegistry::load(environment.winePrefix + QLatin1String("/system.reg"));
    const WineRegistry user = WineRegistry::load(environment.winePrefix + QLatin1String("/user.reg"));
    const QStringList libraries = SteamLibrary::libraryFolders(environment.steamRoots);

    // An empty path means not found and does nothing. The setting is written only when a writer is
    // given and the game names a setting, but the find is listed either way.
    const auto found = [&](int index, const Tgame &game, const QString &path, const QString &source) {
        if (path.isEmpty())
            return;
        if (writeSetting && !game.exeSetting.isEmpty())
            writeSetting(game.exeSetting, path);
        result.games.append({index, game.name, game.largeIcon, path, source});
        debugLog(LevelNormal, QStringLiteral("Game detected : ") + game.name + QStringLiteral(" at ") + path);
    };

    for (int i = 0; i < games.count(); ++i) {
        const Tgame &game = games.at(i);
        const QString &kind = game.detectKind;
        if (kind == QLatin1String("EXE")) {
            // Only HKEY_LOCAL_MACHINE games look in system.reg, while user.reg is searched for
            // every EXE game. Such a game can therefore be found twice: it is listed twice, and
            // the user.reg path is written last.
            if (game.registryHive == QLatin1String("HKEY_LOCAL_MACHINE"))
                found(i, game, findInRegistry(machine, environment.winePrefix, game),
                      QStringLiteral("HKEY_LOCAL_MACHINE"));
            found(i, game, findInRegistry(user, environment.winePrefix, game),
                  QStringLiteral("HKEY_CURRENT_USER"));
        } else if (kind == QLatin1String("PATH")) {
            found(i, game, findOnPath(environment.searchPath, game.exeFile), QStringLiteral("PATH"));
        } else if (kind == QLatin1String("STEAM")) {
            // Any other detection kind is skipped.
            found(i, game, findInSteam(libraries, game), QStringLiteral("Steam"));
        }
    }

    // The summary depends only on whether anything was found.
    result.summary = QLatin1String(result.games.isEmpty() ? kNoneFound : kSomeFound);
    debugLog(
        LevelMilestone,
        QStringLiteral("Game detection finished - found %1 game registry entries").arg(result.games.size()));
    return result;
}

} // namespace vantix
