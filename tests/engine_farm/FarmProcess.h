// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace vantix::test {

// The project's simulated-server farm (build/bench/vantix-farm) as a child
// process: started with the game ports it should serve (free ports are
// picked for it), stopped in the destructor with TERM and, if it lingers,
// KILL. Every wait is bounded; the farm also stops by itself at its --ttl.
class FarmProcess
{
public:
    // Starts the farm on gamePorts free ports; extra are the remaining
    // options, where "%P1" .. "%P9" stand for the ports picked. False (with a reason in error()) when it did
    // not come up.
    bool start(int gamePorts, const QStringList &extra, int ttlSeconds = 60);
    ~FarmProcess();

    const QList<int> &ports() const { return m_ports; }
    QString error() const { return m_error; }
    // Everything the farm wrote to stderr so far (its totals after stop()).
    QByteArray log();
    void stop();

    static QString program();

private:
    QProcess m_process;
    QList<int> m_ports;
    QString m_error;
    QByteArray m_log;
};

} // namespace vantix::test
