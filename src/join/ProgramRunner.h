// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "join/LaunchCommand.h"

#include <QObject>
#include <QPointer>
#include <QProcess>

namespace vantix {

// Starts outside programs from an argument vector (never through a shell),
// either detached or watched until they end. Waiting is event-driven: the
// caller keeps running its event loop and hears finished() once.
class ProgramRunner : public QObject
{
    Q_OBJECT
public:
    explicit ProgramRunner(QObject *parent = nullptr);
    ~ProgramRunner() override;

    // Starts and forgets; false with the reason (errno text) on failure.
    static bool startDetached(const ProgramCommand &command, QString *reason = nullptr);

    // Starts and watches. Returns false (and emits startFailed with
    // "Error starting external program " + file, a line break and the
    // reason) when it cannot start;
    // finished() then does not follow. Only one program at a time.
    bool startAndWait(const ProgramCommand &command, const QString &file);

    // Master-menu form: started hidden in the given folder with the
    // "Executing ... / Waiting for program to terminate ... / Program
    // Terminated, Parsing result..." log lines.
    bool runHiddenAndWait(const ProgramCommand &command);

    bool waiting() const { return m_process != nullptr; }

signals:
    void waitingChanged(bool waiting);
    void finished(int exitCode);
    void startFailed(const QString &message);

private:
    bool begin(const ProgramCommand &command, QString *reason);
    void onFinished(int exitCode);

    QPointer<QProcess> m_process;
    bool m_hiddenRun = false;
};

} // namespace vantix
