// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "serverlist/ColourMarkup.h"
#include "serverlist/ServerListDisplay.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

namespace vantix {

// Coloured runs of a server name as players see it in game. A run without
// a colour is drawn in the cell's own colour.

// A name with Quake "^0".."^9" codes. The runs' text is exactly the name
// with its codes removed (stripQuakeColourCodes), each piece in the colour
// of the last code before it. quake3Palette: the Quake 3 / Enemy Territory
// colours (^8 orange); otherwise the Doom 3 family's (^8 silver). No code,
// no runs.
QList<MarkupRun> quakeCodeRuns(const QString &name, bool quake3Palette);

// A QuakeWorld name: bytes from 0x80 are the game's coloured (brown)
// letters, 0x10..0x1B its gold brackets and digits, a few low bytes its
// dots and bar pieces. No coloured byte, no runs.
QList<MarkupRun> quakeWorldRuns(QByteArrayView name);
// The same name in plain readable characters.
QString quakeWorldPlainText(QByteArrayView name);

// The runs of a row's Name cell: only for answered servers of the Quake
// games (and QuakeWorld) while "format_q3name" is on; empty otherwise,
// which means the cell's plain text in its own colour.
QList<MarkupRun> serverNameRuns(const Tserverdata &server, const ServerListOptions &options);

} // namespace vantix
