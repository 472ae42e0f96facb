// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "serverlist/ColourText.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

namespace vantix {

// How the player list of one game looks: which of the seven columns
// (id, place, team, ping, time, score, name) show and what they are called,
// and how a player's cells read.
struct PlayerColumnLayout
{
    enum Column : int { Id = 0, Place, Team, Ping, Time, Score, Name, Count };

    std::array<bool, Count> visible{};
    std::array<QString, Count> captions;
    bool timeCentred = false;

    // enabled: the seven VX_PLAYERCOLUMN_* settings in column order.
    static PlayerColumnLayout forGame(const QByteArray &gameCode, const std::array<bool, Count> &enabled);

    // "1" -> "A", "2"/"0" -> "B", "3" -> "C", "4" -> "D"; other teams with
    // their Quake colour codes removed.
    static QString teamText(const QByteArray &team);
    // Background of the team cell ($BBGGRR), none for other teams.
    static std::optional<Colour> teamBackground(const QByteArray &team);
    static bool isNumberedTeam(const QByteArray &team);
    // The player's name as colour-tag markup for this game.
    static QString nameMarkup(const Tplayerdata &player, const QByteArray &gameCode, bool q3name,
                              bool pkname);
    // At least two / three digits, as the lists show numbers.
    static QString rowNumber(int row);
    static QString pingText(int ping);
};

} // namespace vantix
