// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vantix {

// The UDP masters a menu command can ask for a server list.
enum class MasterKind {
    Quake3, // "idmaster-"
    Quake4, // "q4master-"
    Raw,    // "etmaster-": the query is sent exactly as written
    Doom3,  // "idd3master-"
    Won,    // "wonmaster-" (also "wonfilter:" and "customwon:")
    OldWon, // "wonmaster2-"
    Steam,  // "steammaster-" (also "steamfilter:" and "customfilter:")
};

// One master request: where it goes and what it carries. datagram() composes
// the bytes the master expects; nothing is added or left out.
struct MasterRequest
{
    MasterKind kind = MasterKind::Quake3;
    QByteArray host;
    int port = 0;
    QByteArray query;                 // Quake3, Quake4, Raw
    QByteArray game;                  // Doom3
    int version = 0;                  // Doom3 protocol byte (decimal in the command)
    std::optional<QByteArray> filter; // Won, Steam: empty optional = the unfiltered form
    int region = 0;                   // Steam region byte
    QByteArray masterHint;            // game code given as *CODE* in the command

    QByteArray datagram() const;
    // Text the last-master-filter setting ("VX_FILTERQUERY") takes for this
    // request: FILTER for WON ("" unfiltered), FILTER ":" REGION for Steam;
    // none for the other masters, which leave it alone.
    std::optional<QByteArray> filterQuery() const;
    // "host:port", for log lines.
    QString address() const;
    // The first request of a Steam list and every next page: "1", the region
    // byte, the seed text and its NUL, then the filter and its NUL.
    static QByteArray steamPage(int region, const QByteArray &seed, const QByteArray &filter);
};

} // namespace vantix
