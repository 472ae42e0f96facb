// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

#include <QByteArray>
#include <QByteArrayView>

namespace vantix::gamespy {

// Server keys both GameSpy protocols share (lower-case key, trimmed value).
void applyServerKey(Tserverdata &server, QByteArrayView key, QByteArrayView value);

// A per-player key such as "player_3" or "frags_12": its field prefix (with
// the underscore) and the text after the first underscore. Team data
// ("team_t0", "score_t1") and "player_flags" are not player keys.
// Both parts read the key in place.
bool splitPlayerKey(QByteArrayView key, QByteArrayView *prefix, QByteArrayView *number);

// One value for one player by its field prefix ("player_", "frags_", ...).
void applyPlayerField(Tplayerdata &player, QByteArrayView prefix, QByteArrayView value);

} // namespace vantix::gamespy
