// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/ProgramRunner.h"

#include "services/DebugLog.h"

namespace vantix {

ProgramRunner::ProgramRunner(QObject *parent) : QObject(parent) {}

// A program still being waited for is a child and ends with the runner.
ProgramRunner::~ProgramRunner() = default;

// Builds a local QProcess only to carry the settings; startDetached launches a process that this
// object neither owns nor watches, so the local going out of scope does not end it. Standard input
// is the null device, so the child reads end-of-file instead of the launcher's input.
bool ProgramRunner::startDetached(const ProgramCommand &command, QString *reason)
{
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    if (!command.workingDirectory.isEmpty())
        process.setWorkingDirectory(command.workingDirectory);
    process.setStandardInputFile(QProcess::nullDevice());
    if (process.startDetached())
        return true;
    if (reason)
        *reason = process.errorString();
    return false;
}

bool ProgramRunner::begin(const ProgramCommand &command, QString *reason)
{
    // Only one watched program at a time: a second begin is refused rather than losing track of
    // the first, whose finished() is still due.
    if (m_process) {
        if (reason)
            *reason = QStringLiteral("another program is still being waited for");
        return false;
    }
    auto *process = new QProcess(this);
    process->setProgram(command.program);
    process->setArguments(command.arguments);
    if (!command.workingDirectory.isEmpty())
        process->setWorkingDirectory(command.workingDirectory);
    process->setStandardInputFile(QProcess::nullDevice());
    // ForwardedChannels passes the child's output straight to this process's stdout and stderr, so
    // nothing has to be read from pipes.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start();
    // Blocks until the program has started or failed to start; on failure the process object is
    // deleted at once and no signal follows.
    if (!process->waitForStarted(-1)) {
        if (reason)
            *reason = process->errorString();
        delete process;
        return false;
    }
    m_process = process;
    // Connected only after a successful start, so finished() comes once for each program that
    // actually ran.
    connect(process, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus) { onFinished(exitCode); });
    emit waitingChanged(true);
    return true;
}

bool ProgramRunner::startAndWait(const ProgramCommand &command, const QString &file)
{
    m_hiddenRun = false;
    QString reason;
    if (begin(command, &reason))
        return true;
    debugLog(LevelNormal, QStringLiteral("Error starting external program ") + file + QStringLiteral(" (") +
                              reason + QLatin1Char(')'));
    emit startFailed(QStringLiteral("Error starting external program ") + file + QLatin1Char('\n') + reason);
    return false;
}

bool ProgramRunner::runHiddenAndWait(const ProgramCommand &command)
{
    m_hiddenRun = true;
    debugLog(LevelMilestone, QStringLiteral("Executing ") + command.program +
                                 QStringLiteral(" with parameters ") +
                                 command.arguments.join(QLatin1Char(' ')));
    QString reason;
    if (!begin(command, &reason)) {
        debugLog(LevelNormal, QStringLiteral("Error starting ") + command.program);
        return false;
    }
    debugLog(LevelMilestone, QStringLiteral("Waiting for program to terminate ..."));
    return true;
}

void ProgramRunner::onFinished(int exitCode)
{
    // deleteLater rather than delete, because this runs inside the QProcess's own finished signal.
    if (m_process)
        m_process->deleteLater();
    // Cleared before the signals, so a slot on finished() may call begin again at once.
    m_process = nullptr;
    if (m_hiddenRun)
        debugLog(LevelMilestone, QStringLiteral("Program Terminated, Parsing result..."));
    emit waitingChanged(false);
    emit finished(exitCode);
}

} // namespace vantix

#include "moc_ProgramRunner.cpp"
