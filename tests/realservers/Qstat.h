// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace vantix::test {

// What `qstat -P -R -raw TAB` printed for one server.
struct QstatReport
{
    bool answered = false;
    QByteArray hostname;
    QByteArray map;
    int maxPlayers = -1;
    int players = -1;
    QList<std::pair<QByteArray, QByteArray>> rules;
    QList<QList<QByteArray>> playerRows; // fields as printed, in order
    QByteArray output;
};

// qstat as installed ("quakestat" on Debian), empty when missing.
QString qstatProgram();

// Queries one server with qstat's given server type ("-qws", "-q3s"...).
// Extra options go before the address (e.g. "-carets" keeps Quake 3 colour codes).
QstatReport runQstat(const QString &type, const QString &address, const QStringList &options = {});

} // namespace vantix::test
