// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

namespace vantix {

// Debug line levels: 0 normal, 1 alert, 2 milestone, 3 incoming UDP echo,
// 5 outgoing UDP echo, 10 rate adjustment and verbose traces, -1 DDE echo.
enum DebugLevel : int {
    LevelNormal = 0,
    LevelAlert = 1,
    LevelMilestone = 2,
    LevelUdpIn = 3,
    LevelUdpOut = 5,
    LevelVerbose = 10,
    LevelDde = -1,
};

// The one place every subsystem writes its log lines and numbered error
// reports to. Safe to call from any thread: receivers connect to the signals
// (queued across threads) and decide where the lines go (panel, file, stderr).
class DebugLog : public QObject
{
    Q_OBJECT
public:
    static DebugLog &instance();

    void write(int level, const QString &text);
    // A failure reported by its negative code; context names what failed.
    void reportError(int code, const QString &context = {});

    // Whether anything takes the lines at all: a line that costs a lookup to
    // write (a front end without a log) is left out when nothing would see it.
    bool hasListeners() const;
    // Verbose lines that the program writes only in debug mode check this.
    bool debugMode() const { return m_debugMode.loadRelaxed() != 0; }
    void setDebugMode(bool on) { m_debugMode.storeRelaxed(on ? 1 : 0); }

signals:
    void line(int level, const QString &text);
    void error(int code, const QString &context);

private:
    DebugLog() = default;
    QAtomicInt m_debugMode{0};
};

inline void debugLog(int level, const QString &text)
{
    DebugLog::instance().write(level, text);
}

inline void reportError(int code, const QString &context = {})
{
    DebugLog::instance().reportError(code, context);
}

inline bool debugMode()
{
    return DebugLog::instance().debugMode();
}

} // namespace vantix
