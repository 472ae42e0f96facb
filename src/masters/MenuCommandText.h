// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace vantix {

// The fields of the menu commands that are not UDP masters.
namespace MenuCommandText {

// "tcpmaster1-" GAME "," KEYFIELD "," LOCATION "," FILTER
struct TcpMaster
{
    QString game;
    QString keyField;
    QString location;
    QString filter;
};
std::optional<TcpMaster> parseTcpMaster(const QByteArray &fields);

// The options of a "gslist-" command line that a GameSpy list request needs:
// -n GAME, -Y GAME KEY (game with its key), -x HOST[:PORT], -f FILTER.
struct GslistOptions
{
    QString game;
    QByteArray key; // six characters, or empty when the command has none
    QString host;   // empty: the configured GameSpy master
    quint16 port = 0;
    QString filter;
};
std::optional<GslistOptions> parseGslist(const QByteArray &params);
// A key field (as "tcpmaster1-" carries it) holding this key.
QString keyFieldFor(const QByteArray &key);

// A web address a command may fetch or open: http and https only, so that a
// downloaded menu cannot open local files or hand other URL schemes to the
// desktop.
std::optional<QUrl> webUrl(const QByteArray &text);

} // namespace MenuCommandText

} // namespace vantix
