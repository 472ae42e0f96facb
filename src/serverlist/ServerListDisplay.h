// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "serverlist/ColourScheme.h"

#include <QString>
#include <optional>

namespace vantix {

// The three fixed category rows, in tree order.
enum class ServerCategory : int { Unfiltered = 0, Filtered = 1, NotQueried = 2 };
inline constexpr int kCategoryCount = 3;
QString categoryName(ServerCategory category);

enum ServerListColumn : int {
    ColumnIp = 0,
    ColumnName,
    ColumnStatus,
    ColumnType,
    ColumnMap,
    ColumnOs,
    ColumnPing,
    ColumnCountry,
    ServerListColumnCount
};
QString columnHeader(int column);

// Display settings of the list, read at start and when setup is applied.
struct ServerListOptions
{
    bool q3name = true;              // format_q3name
    bool showTextType = true;        // format_showtexttype
    bool showTextCountry = true;     // format_showtextcountry
    bool showFlags = true;           // format_showflags
    bool alwaysShowFiltered = false; // format_alwaysshowfiltered
    int pingLow = 75;                // VX_PINGLOW
    int pingMedium = 200;            // VX_PINGMEDIUM
    bool singleClickUpdate = true;   // VX_SERVERLIST_SINGLECLICK_UPDATE
    bool liveSort = false;           // sort_enabled
    QString clipboardTemplate = QStringLiteral("%hostname% (%ip%:%queryport%) : %ping%ms | Map: %map% | "
                                               "Slots: %currentplayers%/%maxplayers% | %country%");
};

struct CellStyle
{
    Colour colour = 0;
    bool bold = false;
};

// Second-column text of a category row ("12 servers", or for "filtered"
// "12 servers matching 'Fast Servers'").
QString categoryCellText(ServerCategory category, int column, int childCount, const QString &filterName);
QString serverCellText(const Tserverdata &server, int column, const ServerListOptions &options);
CellStyle serverCellStyle(const Tserverdata &server, int column, const ColourScheme &scheme,
                          const ServerListOptions &options);
CellStyle categoryCellStyle(int column, bool expanded, const ColourScheme &scheme);
// The font colour of a selected row while the list has the focus.
Colour selectedTextColour(Colour colour);

// Ascending three-way order of two servers for one column; 0 when they tie
// or cannot be compared.
int compareServers(const Tserverdata &a, const Tserverdata &b, int column);
// Case-insensitive (ASCII) text order, as list sorting has always used.
int compareText(const QByteArray &a, const QByteArray &b);
// Status order key: digits of actplayers*100 (at least three) followed by
// maxplayers (at least three), without leading zeros; valid for counts >= 0.
QByteArray statusSortKey(const Tserverdata &server);
// The same order as numbers: the address parts as one number (each part
// below 1000), and the status key (nullopt / -1 when it does not fit).
std::optional<qint64> ipSortNumber(QByteArrayView ip);
qint64 statusSortNumber(const Tserverdata &server);
// Order of two non-negative numbers written as digits without leading zeros.
int compareDigits(const QByteArray &a, const QByteArray &b);
// "9.0.0.1" -> "009000000001"; empty when the text is not a dotted quad.
QByteArray ipSortKey(const QByteArray &ip);

// Games whose names carry Quake colour codes.
bool isQuakeNameGame(const QByteArray &gametype);
// Position of a country code in the list's built-in flag strip, -1 for none.
int flagIndex(const QByteArray &countryCode);

// Fills the list's copy templates ("%hostname%", "%ip%", "%queryport%",
// "%ping%", "%map%", "%currentplayers%", "%maxplayers%", "%country%", ...).
QString expandServerTemplate(const QString &templ, const Tserverdata &server);

} // namespace vantix
