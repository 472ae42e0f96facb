// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace vantix {

// The result of one HTTP transfer, handed to whoever asked for it.
struct Thttpmessage
{
    quint64 id = 0; // the number get() returned
    QString url;    // as requested (blanks already turned into dots)
    QString kind;   // "GETUPDATES", "GETMENU", "GETGAMES", "TEXT", "BYTES", ...
    bool success = false;
    int status = 0;          // HTTP status code; 0 when no response came
    QByteArray body;         // the reply on success; the failure text otherwise
    QList<QByteArray> lines; // the body split into lines (success only)
    QString errorString;     // why it failed; empty on success
    bool timedOut = false;   // no connection or no data within the time-outs
};

// A progress report of a transfer: the fields of the progress window's
// record, and which window it is for (1 the progress window, 2 the update
// alert, 3 the menu-download alert, 4 the game-download alert).
struct HttpProgressReport
{
    int progressKind = 0;
    bool shown = false;
    QString title;
    QStringList lines;
    qint64 total = 0; // -1: unchanged
    qint64 position = 0;
    bool bar = false;
};

} // namespace vantix

Q_DECLARE_METATYPE(vantix::Thttpmessage)
Q_DECLARE_METATYPE(vantix::HttpProgressReport)
