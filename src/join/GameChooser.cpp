// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/GameChooser.h"

#include "services/DebugLog.h"
#include "services/Settings.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace vantix {

namespace {

// Parameters are the default parameters, one blank and the user's raw extra parameters, so with no
// extras the text ends in a blank. An empty executable also leaves the working directory empty.
LaunchTuple fromDefinition(const Tgame &game, const Settings &settings, int match)
{
    LaunchTuple tuple;
    tuple.name = game.name;
    tuple.executable = settings.rawString(game.exeSetting);
    tuple.parameters = game.defaultParams + QLatin1Char(' ') + settings.rawString(game.paramsSetting);
    tuple.workingDirectory =
        tuple.executable.isEmpty() ? QString() : QFileInfo(tuple.executable).absolutePath();
    tuple.match = match;
    return tuple;
}

void logMatch(const LaunchTuple &tuple)
{
    if (debugMode())
        debugLog(LevelNormal, QStringLiteral("Match # %1 %2").arg(tuple.match).arg(tuple.name));
}

} // namespace

QString GameChooser::steamClient(const Settings &settings)
{
    // A setting of blanks only counts as unset. findExecutable gives an empty string when steam is
    // not on PATH.
    const QString configured = settings.string(SettingKey::steam_client).trimmed();
    if (!configured.isEmpty())
        return configured;
    return QStandardPaths::findExecutable(QStringLiteral("steam"));
}

QString GameChooser::steamPrefix(const QString &gameCode, const QString &mod)
{
    struct Entry
    {
        const char *mod;
        const char *prefix;
    };
    // Each prefix ends in a blank so that the user's Steam parameters can follow it directly when
    // the tuple is built.
    static constexpr Entry hl[] = {{"cstrike", "-applaunch 10 "}, {"ricochet", "-applaunch 60 "},
                                   {"tfc", "-applaunch 20 "},     {"dmc", "-applaunch 40 "},
                                   {"dod", "-applaunch 30 "},     {"gearbox", "-applaunch 50 "},
                                   {"valve", "-applaunch 70 "},   {"czero", "-applaunch 80 "}};
    static constexpr Entry source[] = {{"cstrike", "-applaunch 240 "},
                                       {"dod", "-applaunch 300 "},
                                       {"valve", "-applaunch 280 "},
                                       {"hl2mp", "-applaunch 320 "}};
    if (gameCode == QLatin1String("HL")) {
        for (const Entry &e : hl)
            if (mod == QLatin1String(e.mod))
                return QString::fromLatin1(e.prefix);
        // An HL mod missing from the table launches with app 70, while a Source mod missing from
        // its table gets no prefix.
        return QStringLiteral("-applaunch 70 ");
    }
    if (gameCode == QLatin1String("Source")) {
        for (const Entry &e : source)
            if (mod == QLatin1String(e.mod))
                return QString::fromLatin1(e.prefix);
    }
    return {};
}

LaunchTuple GameChooser::choose(const Tgamelist &games, const Tserverdata &server, const Settings &settings)
{
    const QString code = server.gametype.toString();
    const QString mod = server.modtype.toString();
    const QString version = server.serverver.toString();

    if (settings.boolean(SettingKey::VX_STEAMMODE) &&
        (code == QLatin1String("HL") || code == QLatin1String("Source"))) {
        // Without a definition named "Steam", Steam mode is ignored and normal matching runs. The
        // Steam tuple keeps match -1.
        if (const Tgame *steam = games.findByName(QStringLiteral("Steam"))) {
            LaunchTuple tuple;
            tuple.name = QStringLiteral("Steam");
            tuple.steam = true;
            tuple.executable = steamClient(settings);
            tuple.workingDirectory =
                tuple.executable.isEmpty() ? QString() : QFileInfo(tuple.executable).absolutePath();
            tuple.parameters = steamPrefix(code, mod) + settings.rawString(steam->paramsSetting);
            if (debugMode())
                debugLog(LevelAlert,
                         QStringLiteral("Match STEAM: ") + tuple.name + tuple.executable + tuple.parameters);
            return tuple;
        }
    }

    // Match 0: a match key found in the version text.
    for (const Tgame &game : games.games()) {
        // The first definition in list order whose non-empty key occurs in the version text wins;
        // the test is case-sensitive.
        if (!game.matchKey.isEmpty() && version.contains(game.matchKey)) {
            LaunchTuple t = fromDefinition(game, settings, 0);
            logMatch(t);
            return t;
        }
    }
    // Match 1: the match key is the game code.
    for (const Tgame &game : games.games()) {
        // Unlike match 0, an empty key is not skipped here, so it equals an empty game code.
        if (game.matchKey == code) {
            LaunchTuple t = fromDefinition(game, settings, 1);
            logMatch(t);
            return t;
        }
    }
    // Match 2: the match key is the mod, and the game is installed.
    for (const Tgame &game : games.games()) {
        if (game.matchKey == mod) {
            LaunchTuple t = fromDefinition(game, settings, 2);
            // A definition with this key whose executable is unset or missing is skipped, and the
            // search goes on to later definitions.
            if (t.executable.isEmpty() || !QFileInfo::exists(t.executable))
                continue;
            logMatch(t);
            return t;
        }
    }
    // A Q3 server that failed matches 0 to 2 goes on to match 4. Any other code ends here, with an
    // empty tuple (no name, match -1) when no game code fits.
    if (code != QLatin1String("Q3")) {
        // Match 3: the game code alone.
        for (const Tgame &game : games.games()) {
            if (game.gameCode == code) {
                LaunchTuple t = fromDefinition(game, settings, 3);
                logMatch(t);
                return t;
            }
        }
        return {};
    }
    // Match 4: the Quake 3 family, by version text (or mod).
    const QString key = version.isEmpty() ? mod : version;
    const Tgame *found = nullptr;
    // In each loop a later hit overwrites an earlier one, so the last fitting definition wins, and
    // the contains loop overrides the exact-key loop. With a non-empty version, match 0 has
    // already taken any definition these two loops could find, so only the fallback can still
    // apply.
    for (const Tgame &game : games.games())
        if (game.matchKey == key && game.gameCode == QLatin1String("Q3"))
            found = &game;
    for (const Tgame &game : games.games())
        if (!game.matchKey.isEmpty() && key.contains(game.matchKey))
            found = &game;
    // As a fallback, the last Q3 definition with no key is used.
    if (!found)
        for (const Tgame &game : games.games())
            if (game.matchKey.isEmpty() && game.gameCode == QLatin1String("Q3"))
                found = &game;
    if (!found)
        return {};
    LaunchTuple t = fromDefinition(*found, settings, 4);
    logMatch(t);
    return t;
}

} // namespace vantix
