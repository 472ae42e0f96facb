// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/ServerInfoLines.h"

#include "serverlist/ColourMarkup.h"
#include "serverlist/PlayerColumnLayout.h"

namespace vantix {
namespace {

// The same games as isQuakeNameGame except Warsow, so a Warsow host name keeps its codes in this
// panel.
bool stripsHostname(const QByteArray &game)
{
    for (const char *g : {"ET", "Q3", "D3", "Q4", "Q4D", "CoD:United Offensive", "Call of Duty"})
        if (game == g)
            return true;
    return false;
}

} // namespace

// Both bounds are exclusive: with the defaults 75 and 200, a ping of 74 is pingOk, 75 is pingHigh
// and 200 is pingBad.
Colour ServerInfoLine::pingColour(int ping, const ColourScheme &scheme, const ServerListOptions &options)
{
    if (ping < options.pingLow)
        return scheme.pingOk;
    if (ping < options.pingMedium)
        return scheme.pingHigh;
    return scheme.pingBad;
}

// Uses s.port, the port that copy templates call queryport, not the game port.
QString ServerInfoLine::caption(const Tserverdata &s)
{
    return QStringLiteral("Server IP : ") + s.ip.toString() + QLatin1Char(':') + QString::number(s.port);
}

QString ServerInfoLine::playersCaption(const Tserverdata &s)
{
    return QString::number(s.actplayers) + QLatin1Char('/') + QString::number(s.maxplayers) +
           QLatin1Char(' ');
}

// With reserved slots only the public part counts: 20 slots, 4 reserved and 16 players give false,
// while 15 players give true.
bool ServerInfoLine::hasFreeSlot(const Tserverdata &s)
{
    return s.resplayers <= 0 ? s.actplayers < s.maxplayers : s.actplayers < s.maxplayers - s.resplayers;
}

std::vector<ServerInfoLine> ServerInfoLine::build(const Tserverdata &s, const ColourScheme &scheme,
                                                  const ServerListOptions &options, int refreshSeconds)
{
    std::vector<ServerInfoLine> lines;
    if (!s.answered())
        return lines;
    const Colour warning = colour_from_text(scheme.textWarning);

    QString host = s.hostname.toString();
    // Codes are stripped only when format_q3name is on and the game is one that stripsHostname
    // lists.
    if (options.q3name && stripsHostname(s.gametype.bytes()))
        host = stripQuakeColourCodes(host);
    // Example: refreshSeconds 30 turns "Arena" into "[30] Arena".
    if (refreshSeconds >= 0)
        host = QLatin1Char('[') + QString::number(refreshSeconds) + QStringLiteral("] ") + host;
    lines.push_back({Hostname, host, scheme.hostname});
    lines.push_back({Map, QStringLiteral("Map : ") + s.map.toString(), scheme.mapname});
    lines.push_back({Ping,
                     QStringLiteral("Ping : ") + PlayerColumnLayout::pingText(s.ping) +
                         QStringLiteral("ms (") + s.country.toString() + QLatin1Char(')'),
                     pingColour(s.ping, scheme, options)});
    lines.push_back(
        {Game, QStringLiteral("Game : ") + s.gametype.toString() + QLatin1Char('/') + s.modtype.toString(),
         scheme.hostname});
    // Only the value 1 counts as passworded.
    if (s.passworded == 1)
        lines.push_back({Passworded, QStringLiteral("Server is passworded"), warning});
    // The value "-1" is treated like an empty value, so it adds no anti-cheat line.
    if (!s.anticheat.isEmpty() && s.anticheat != "-1") {
        QString text = QStringLiteral("Anti Cheat : ") + s.anticheat.toString();
        if (!s.anticheatver.isEmpty())
            text += QStringLiteral(", ") + s.anticheatver.toString();
        lines.push_back({AntiCheat, text, warning});
    }
    // Added every time, as the heading for the optional kinds 11..15 that follow.
    lines.push_back({MoreInformation, QStringLiteral("More Information"), colour_from_text(scheme.textFade)});
    // An unknown server type or OS type character leaves its line out. This line and those after
    // it carry no colour, so the panel's base colour applies.
    const char *server = s.servertype == 'd'   ? "dedicated"
                         : s.servertype == 'l' ? "listen"
                         : s.servertype == 'p' ? "proxy"
                                               : nullptr;
    if (server)
        lines.push_back({ServerType, QStringLiteral("Server type : ") + QLatin1String(server), {}});
    const char *os = s.ostype == 'w' ? "win32" : s.ostype == 'l' ? "linux" : nullptr;
    if (os)
        lines.push_back({OsType, QStringLiteral("OS type : ") + QLatin1String(os), {}});
    if (!s.modname.isEmpty())
        lines.push_back({Mod, QStringLiteral("Mod : ") + s.modname.toString(), {}});
    if (!s.serverver.isEmpty())
        lines.push_back({Version, QStringLiteral("Version : ") + s.serverver.toString(), {}});
    if (s.resplayers >= 1) {
        QString text = QStringLiteral("Reserved Players ");
        if (!s.publicslotskey.isEmpty())
            text += QLatin1Char('(') + s.publicslotskey.toString() + QLatin1Char('=') +
                    QString::number(s.publicslots) + QStringLiteral(" )");
        text += QStringLiteral(" : ") + QString::number(s.resplayers);
        lines.push_back({ReservedPlayers, text, {}});
    }
    return lines;
}

} // namespace vantix
