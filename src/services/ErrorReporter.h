// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "services/HoldOff.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace vantix {

struct Tpacket;

// Reports an error about a packet being parsed, from any thread. The packet
// is copied, so the caller may free its own at once.
void reportPacketError(int code, const Tpacket &packet);

// Handles error reports on the main thread: drops them during the hold-off,
// writes the alert line "ERROR [code] message", writes "packet.html" for the
// packet errors, then holds further reports off for six ticks. Reports come
// from vantix::reportError() (DebugLog) and AppMessages::error.
class ErrorReporter : public QObject
{
    Q_OBJECT
public:
    // installdir: asked at each report, since it can change at startup.
    explicit ErrorReporter(std::function<QString()> installdir, QObject *parent = nullptr);

    HoldOff &holdOff() { return m_holdOff; }
    const HoldOff &holdOff() const { return m_holdOff; }

    // True when the report was handled, false when the hold-off dropped it.
    bool report(int code, const Tpacket *context = nullptr);

signals:
    // A report that got through (for a window that wants to show it).
    void reported(int code, const QString &message);

private:
    std::function<QString()> m_installdir;
    HoldOff m_holdOff;
};

} // namespace vantix
