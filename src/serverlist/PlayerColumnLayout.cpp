// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/PlayerColumnLayout.h"

#include "serverlist/ColourMarkup.h"

#include <initializer_list>

namespace vantix {
namespace {

// Exact byte comparison against each code, with no case folding.
bool isOneOf(const QByteArray &code, std::initializer_list<const char *> codes)
{
    for (const char *c : codes)
        if (code == c)
            return true;
    return false;
}

} // namespace

PlayerColumnLayout PlayerColumnLayout::forGame(const QByteArray &code, const std::array<bool, Count> &enabled)
{
    PlayerColumnLayout l;
    // Starts from the settings and only ever hides columns, so a column switched off in settings
    // stays off for every game.
    l.visible = enabled;
    l.captions = {QStringLiteral("ID"),   QStringLiteral("Place"), QStringLiteral("Team"),
                  QStringLiteral("Ping"), QStringLiteral("Time"),  QStringLiteral("Score"),
                  QStringLiteral("Name")};
    auto hide = [&l](std::initializer_list<Column> cols) {
        for (Column c : cols)
            l.visible[std::size_t(c)] = false;
    };
    if (isOneOf(code, {"HL", "Source"})) {
        hide({Place, Team, Ping});
    } else if (code == "Q3") {
        hide({Place, Team, Time});
    } else if (code == "D3") {
        hide({Place, Team, Score});
        // D3 shows the Time column under the caption "Rate".
        l.captions[Time] = QStringLiteral("Rate");
    } else if (isOneOf(code, {"Q4", "Q4D"})) {
        hide({Place, Score});
        l.captions[Team] = QStringLiteral("Clan");
        l.captions[Time] = QStringLiteral("Rate");
    } else if (code == "Warsow") {
        hide({Place, Time});
    } else if (isOneOf(code, {"ET", "GS", "TR"})) {
        hide({Place, Time});
    } else if (code == "SV") {
        hide({Place, Time, Score});
    } else if (code == "UT2004") {
        hide({Place, Team, Time});
    } else if (code == "ARMYGAME") {
        hide({Place});
        l.captions[Team] = QStringLiteral("Goal");
        l.captions[Time] = QStringLiteral("Honour");
        l.captions[Score] = QStringLiteral("Enemy");
        // This is the only branch that centres the time column.
        l.timeCentred = true;
    } else {
        // Any other code, an empty one included, keeps Id, Ping, Score and Name, as far as the
        // settings allow.
        hide({Place, Team, Time});
    }
    return l;
}

bool PlayerColumnLayout::isNumberedTeam(const QByteArray &team)
{
    // True only for a single character from '0' to '4', the same values teamText turns into
    // letters.
    return team.size() == 1 && team[0] >= '0' && team[0] <= '4';
}

QString PlayerColumnLayout::teamText(const QByteArray &team)
{
    if (team == "1")
        return QStringLiteral("A");
    // "0" shares team B with "2".
    if (team == "2" || team == "0")
        return QStringLiteral("B");
    if (team == "3")
        return QStringLiteral("C");
    if (team == "4")
        return QStringLiteral("D");
    // Any other team text is read as Latin-1 and loses its "^0".."^9" codes.
    return stripQuakeColourCodes(QString::fromLatin1(team));
}

std::optional<Colour> PlayerColumnLayout::teamBackground(const QByteArray &team)
{
    // Keyed exactly like teamText, so a team's letter and background colour agree.
    if (team == "1")
        return Colour(0xFF9A9B);
    if (team == "2" || team == "0")
        return Colour(0x6262FF);
    if (team == "3")
        return colours::Fuchsia;
    if (team == "4")
        return colours::Green;
    return std::nullopt;
}

QString PlayerColumnLayout::nameMarkup(const Tplayerdata &player, const QByteArray &code, bool q3name,
                                       bool pkname)
{
    const QString name = player.name.toString();
    // Quake 3 replies carry the name in its quotes; other games' names get them.
    const bool hasQuotes =
        name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'));
    // The quoted form is used only by quake3_name_to_markup, which strips the outer characters;
    // with the flag off, the name comes back as stored, quotes and all.
    const QString quoted = hasQuotes ? name : QLatin1Char('"') + name + QLatin1Char('"');
    if (isOneOf(code, {"ET", "Q3", "CoD:United Offensive", "Call of Duty"}))
        return q3name ? quake3_name_to_markup(quoted) : name;
    // These games convert the unquoted name, and only its digit codes.
    if (isOneOf(code, {"Q4", "Q4D", "Warsow"}))
        return q3name ? digit_codes_to_markup(name) : name;
    if (code == "GS")
        return pkname ? quake3_name_to_markup(quoted) : name;
    return name;
}

QString PlayerColumnLayout::rowNumber(int row)
{
    // Minimum width two, zero-filled: 7 gives "07", while 123 stays "123".
    return QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
}

QString PlayerColumnLayout::pingText(int ping)
{
    // Minimum width three, zero-filled: 5 gives "005", 42 gives "042".
    return QStringLiteral("%1").arg(ping, 3, 10, QLatin1Char('0'));
}

} // namespace vantix
