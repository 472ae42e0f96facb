// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/Tgamelist.h"

#include "join/Windows1252.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <utility>

namespace vantix {

namespace {

constexpr char kSeparator = char(0xFF);
constexpr int kSeparatedFields = 15; // fields 0..14 end at a separator, 15 takes the rest

// The list's own notion of blank: every byte up to the space, as the files
// written on Windows trim.
QByteArrayView trimmed(QByteArrayView bytes)
{
    qsizetype from = 0;
    qsizetype to = bytes.size();
    while (from < to && static_cast<unsigned char>(bytes[from]) <= 0x20)
        ++from;
    while (to > from && static_cast<unsigned char>(bytes[to - 1]) <= 0x20)
        --to;
    return bytes.sliced(from, to - from);
}

std::optional<int> toInt(QByteArrayView bytes)
{
    if (bytes.isEmpty() || bytes.size() > 11)
        return std::nullopt;
    qsizetype i = 0;
    const bool negative = bytes[0] == '-';
    if (bytes[0] == '-' || bytes[0] == '+')
        ++i;
    if (i == bytes.size())
        return std::nullopt;
    long long value = 0;
    for (; i < bytes.size(); ++i) {
        if (bytes[i] < '0' || bytes[i] > '9')
            return std::nullopt;
        value = value * 10 + (bytes[i] - '0');
    }
    value = negative ? -value : value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return int(value);
}

QString text(QByteArrayView bytes)
{
    return Windows1252::decode(trimmed(bytes));
}

// Fills the game field by field; false at the first field that fails, leaving
// the fields before it set and the rest at their defaults.
bool readGame(QByteArrayView line, Tgame &game)
{
    const std::array<QString *, kSeparatedFields> textFields = {
        &game.name,
        &game.gameCode,
        &game.matchKey,
        nullptr,
        nullptr,
        &game.exeSetting,
        &game.paramsSetting,
        &game.appId,
        &game.defaultPorts,
        &game.note,
        &game.defaultParams,
        &game.registryHive,
        &game.registryKey,
        &game.registryValue,
        &game.exeFile,
    };
    qsizetype pos = 0;
    for (int field = 0; field < kSeparatedFields; ++field) {
        const qsizetype sep = line.indexOf(kSeparator, pos);
        if (sep < 0)
            return false;
        const QByteArrayView raw = line.sliced(pos, sep - pos);
        pos = sep + 1;
        if (field == 3 || field == 4) {
            const auto number = toInt(trimmed(raw));
            if (!number)
                return false;
            (field == 3 ? game.smallIcon : game.largeIcon) = *number;
        } else {
            *textFields[size_t(field)] = text(raw);
        }
    }
    game.detectKind = text(line.sliced(pos));
    return true;
}

bool startsWith(QByteArrayView line, QByteArrayView key)
{
    return line.size() >= key.size() && line.first(key.size()) == key;
}

QString decoded(const QByteArray &bytes)
{
    return Windows1252::decode(bytes);
}

} // namespace

QString Tgamelist::LineError::message() const
{
    return QStringLiteral("Game Definition file has an error at line %1 - %2").arg(line).arg(text);
}

Tgamelist Tgamelist::parse(QByteArrayView bytes)
{
    Tgamelist list;
    qsizetype start = 0;
    int lineNumber = 0;
    while (start < bytes.size()) {
        // Lines end at CR LF, LF or a lone CR; a final line break adds no line.
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        const QByteArrayView line = bytes.sliced(start, end - start);
        start = end;
        if (start < bytes.size())
            start += (bytes[start] == '\r' && start + 1 < bytes.size() && bytes[start + 1] == '\n') ? 2 : 1;
        ++lineNumber;

        if (startsWith(line, "//"))
            continue;
        if (startsWith(line, "VX_GAMEDEFVER")) {
            list.m_version = text(line.sliced(13));
            continue;
        }
        if (startsWith(line, "VX_GAMEDEFDATE")) {
            list.m_date = text(line.sliced(14));
            continue;
        }
        if (startsWith(line, "VX_GAMEDEFID")) {
            list.m_id = text(line.sliced(12));
            continue;
        }
        Tgame game;
        if (!readGame(line, game))
            list.m_errors.append({lineNumber, Windows1252::decode(line)});
        list.m_games.append(std::move(game));
    }
    return list;
}

const Tgame *Tgamelist::findByName(const QString &name) const
{
    for (const Tgame &game : m_games) {
        if (game.name == name)
            return &game;
    }
    return nullptr;
}

int Tgamelist::findSmallIcon(const QString &gameCode, const QString &mod) const
{
    int icon = -1;
    for (const Tgame &game : m_games) {
        // An unknown server (no code yet) is no game, however many
        // definitions have no match key.
        if (!gameCode.isEmpty() && (game.gameCode == gameCode || game.matchKey == gameCode)) {
            icon = game.smallIcon;
            break;
        }
    }
    // Half-Life mods share one game code, so the mod picks their icon.
    static const std::array<std::pair<const char *, int>, 14> modIcons = {{
        {"cstrike", 23},
        {"tfc", 22},
        {"dod", 31},
        {"ns", 102},
        {"nsp", 102},
        {"ricochet", 103},
        {"dmc", 104},
        {"firearms", 107},
        {"hostileintent", 127},
        {"si", 111},
        {"svencoop", 126},
        {"osp", 114},
        {"czero", 144},
        {"hl2mp", 158},
    }};
    for (const auto &[modName, modIcon] : modIcons) {
        if (mod == QLatin1String(modName))
            icon = modIcon;
    }
    if (gameCode == QLatin1String("Source") && mod == QLatin1String("cstrike"))
        icon = 162;
    else if (gameCode == QLatin1String("Source") && mod == QLatin1String("dod"))
        icon = 161;
    if (gameCode == QLatin1String("Q4") || gameCode == QLatin1String("Q4D"))
        icon = 163;
    return icon;
}

int Tgamelist::findLargeIcon(const Tserverdata &server) const
{
    const QString code = decoded(server.gametype.bytes());
    const QString mod = decoded(server.modtype.bytes());
    const QString version = decoded(server.serverver.bytes());
    int icon = -1;
    for (const Tgame &game : m_games) {
        // The first two tests let a later game replace the result; the last
        // two end the scan, so a specific game listed before a general one
        // (Call of Duty 2 before Call of Duty) keeps its icon.
        if (game.matchKey.isEmpty() && game.gameCode == code)
            icon = game.largeIcon;
        if (!game.matchKey.isEmpty() && game.matchKey == code)
            icon = game.largeIcon;
        if (!game.matchKey.isEmpty() && version.contains(game.matchKey)) {
            icon = game.largeIcon;
            break;
        }
        // A server without a mod is no Quake 3 game's by its mod: an empty
        // match key would otherwise claim every such server (Doom 3, a
        // Half-Life server without a game folder) for the first Quake 3 row.
        if (!mod.isEmpty() && game.gameCode == QLatin1String("Q3") && game.matchKey == mod) {
            icon = game.largeIcon;
            break;
        }
    }
    static const std::array<std::pair<const char *, int>, 13> modIcons = {{
        {"cstrike", 2},
        {"dmc", 3},
        {"firearms", 5},
        {"dod", 4},
        {"hltv", 8},
        {"ns", 14},
        {"nsp", 14},
        {"si", 19},
        {"tfc", 20},
        {"hostileintent", 37},
        {"svencoop", 36},
        {"czero", 42},
        {"hl2mp", 53},
    }};
    for (const auto &[modName, modIcon] : modIcons) {
        if (mod == QLatin1String(modName))
            icon = modIcon;
    }
    if (code == QLatin1String("Source") && mod == QLatin1String("cstrike"))
        icon = 56;
    else if (code == QLatin1String("Source") && mod == QLatin1String("dod"))
        icon = 55;
    if (code == QLatin1String("Q4") || code == QLatin1String("Q4D"))
        icon = 57;
    return icon;
}

int Tgamelist::q3FamilySmallIcon(const QString &key) const
{
    const Tgame *found = nullptr;
    for (const Tgame &game : m_games) {
        if (game.matchKey == key && game.gameCode == QLatin1String("Q3"))
            found = &game;
    }
    if (!found) {
        for (const Tgame &game : m_games) {
            if (!game.matchKey.isEmpty() && key.contains(game.matchKey))
                found = &game;
        }
    }
    if (!found) {
        for (const Tgame &game : m_games) {
            if (game.matchKey.isEmpty() && game.gameCode == QLatin1String("Q3"))
                found = &game;
        }
    }
    return found ? found->smallIcon : -1;
}

QString Tgamelist::gameCodesForPort(int port) const
{
    QString codes = QStringLiteral(",");
    const QString needle = QLatin1Char(',') + QString::number(port) + QLatin1Char(',');
    for (const Tgame &game : m_games) {
        if (game.gameCode.isEmpty() || !game.defaultPorts.contains(needle))
            continue;
        const QString entry = game.gameCode + QLatin1Char(',');
        if (!codes.contains(QLatin1Char(',') + entry))
            codes += entry;
    }
    // A Unreal Tournament port also answers the older query, and querying
    // both would list the server twice.
    if (codes.contains(QLatin1String(",UT2,")) && codes.contains(QLatin1String(",UT,")))
        codes.replace(codes.indexOf(QLatin1String(",UT2,")), 5, QStringLiteral(","));
    return codes.mid(1);
}

QList<QByteArray> Tgamelist::codesForPort(int port) const
{
    QList<QByteArray> codes;
    const QString list = gameCodesForPort(port);
    for (const QString &code : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        codes.append(Windows1252::encode(code));
    return codes;
}

QList<QByteArray> Tgamelist::codesForMatchKey(const QByteArray &upperKey) const
{
    QList<QByteArray> codes;
    if (upperKey.isEmpty())
        return codes;
    for (const Tgame &game : m_games) {
        if (game.gameCode.isEmpty() || Windows1252::encode(game.matchKey.toUpper()) != upperKey)
            continue;
        // Two definitions of one protocol (two games sharing a key) would
        // otherwise send the same datagrams twice.
        const QByteArray code = Windows1252::encode(game.gameCode);
        if (!codes.contains(code))
            codes.append(code);
    }
    return codes;
}

QList<GameCatalog::PortProbe> Tgamelist::defaultPortProbes() const
{
    QList<PortProbe> probes;
    for (const Tgame &game : m_games) {
        if (game.gameCode.isEmpty())
            continue;
        const QByteArray code = Windows1252::encode(game.gameCode);
        QStringView rest = QStringView(game.defaultPorts).mid(1);
        while (rest.size() > 3) {
            const qsizetype comma = rest.indexOf(QLatin1Char(','));
            const QStringView portText = comma < 0 ? rest : rest.first(comma);
            bool ok = false;
            const int port = portText.trimmed().toInt(&ok);
            // Several games of one protocol share a port; one probe is enough.
            if (ok && port > 0 && port < 65536) {
                const bool known = std::any_of(probes.cbegin(), probes.cend(), [&](const PortProbe &p) {
                    return p.port == port && p.gameCode == code;
                });
                if (!known)
                    probes.append({code, port});
            }
            if (comma < 0)
                break;
            rest = rest.mid(comma + 1);
        }
    }
    return probes;
}

} // namespace vantix
