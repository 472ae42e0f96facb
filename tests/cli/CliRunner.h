// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>
#include <QTest>

namespace vantix::test {

// The defaults, an exit code of -1 with finished false, are what a process that never started
// leaves behind. json() returns an empty array when stdout is not a JSON array.
struct CliResult
{
    int exitCode = -1;
    bool finished = false;
    QByteArray out;
    QByteArray err;

    QJsonArray json() const { return QJsonDocument::fromJson(out).array(); }
};

inline QString cliBinary()
{
    // The path is fixed at build time from VANTIX_BINARY_DIR.
    return QStringLiteral(VANTIX_BINARY_DIR "/vantix4-query");
}

// Runs a program while this thread's event loop keeps turning, so that
// servers faked in the test answer it. Never waits longer than timeoutMs.
inline CliResult runProgram(const QString &program, const QStringList &arguments,
                            const QByteArray &input = {}, int timeoutMs = 20000)
{
    QProcess process;
    process.start(program, arguments);
    CliResult r;
    // A process that fails to start within five seconds returns the defaults unchanged.
    if (!process.waitForStarted(5000))
        return r;
    if (!input.isEmpty())
        process.write(input);
    // Closing stdin gives the child end of input even when nothing was written.
    process.closeWriteChannel();
    // qWaitFor keeps the event loop turning while it polls, so fake servers in this thread can
    // answer the child.
    r.finished = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    if (!r.finished) {
        // On timeout the child is killed and given up to two seconds to finish.
        process.kill();
        process.waitForFinished(2000);
    }
    // A crash or a kill gives -1 instead of the exit code.
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

inline CliResult runCli(const QStringList &arguments, const QByteArray &input = {}, int timeoutMs = 20000)
{
    return runProgram(cliBinary(), arguments, input, timeoutMs);
}

} // namespace vantix::test
