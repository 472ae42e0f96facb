// SPDX-License-Identifier: GPL-3.0-or-later
#include "RealServer.h"

#include "support/ChildProcess.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUdpSocket>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace vantix::test {

namespace {

// Binds a UDP socket to port 0 so the system picks a free loopback port, then returns that number
// once the probe socket is closed; 0 if binding fails. The port can be taken again before the
// server binds it, which is why start retries.
quint16 freeLoopbackPort()
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress::LocalHost, 0))
        return 0;
    return probe.localPort();
}

} // namespace

QString installedProgram(const QString &name)
{
    // An absolute path is only checked for being executable; a bare name is looked up in
    // /usr/games and /usr/bin only.
    if (name.startsWith(QLatin1Char('/')))
        return QFileInfo(name).isExecutable() ? name : QString();
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/games"), QStringLiteral("/usr/bin")});
}

std::unique_ptr<RealServer> RealServer::start(const Prepare &prepare, std::chrono::milliseconds wait,
                                              QString *error)
{
    constexpr int kAttempts = 3;
    QString reason;
    // Each attempt gets a fresh folder and port. A missing folder or a program that fails to start
    // ends the loop at once; only a server that stays silent or exits leads to another attempt.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::unique_ptr<RealServer> server(new RealServer);
        if (!server->m_folder.isValid()) {
            reason = QStringLiteral("no temporary folder");
            break;
        }
        server->m_port = freeLoopbackPort();
        const Launch launch = prepare(server->m_folder.path(), server->m_port);
        QProcess &p = server->m_process;
        p.setWorkingDirectory(server->m_folder.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setStandardInputFile(QProcess::nullDevice());
        if (!launch.environment.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            for (const QString &entry : launch.environment)
                environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
            p.setProcessEnvironment(environment);
        }
        p.setChildProcessModifier([] {
            // Dies with the test program, whatever way the test program ends.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
        p.start(launch.program, launch.arguments);
        if (!p.waitForStarted(5000)) {
            reason = launch.program + QStringLiteral(": ") + p.errorString();
            break;
        }
        QElapsedTimer clock;
        clock.start();
        // Each ask waits up to 150 ms, so the probe is re-sent until the budget is spent or the
        // child exits. On failure, the server object is dropped at the end of the iteration and
        // its destructor stops the child.
        while (clock.elapsed() < wait.count() && p.state() == QProcess::Running) {
            if (!server->ask(launch.probe, std::chrono::milliseconds(150)).isEmpty())
                return server;
        }
        // Only the last attempt's reason is kept, with the last 4000 bytes of output.
        reason = QStringLiteral("%1 on port %2 %3; it printed:\n%4")
                     .arg(launch.program)
                     .arg(server->m_port)
                     .arg(p.state() == QProcess::Running ? QStringLiteral("never answered")
                                                         : QStringLiteral("exited"))
                     .arg(QString::fromLocal8Bit(server->output().right(4000)));
        // A taken port makes the server exit or stay silent; another one may do.
    }
    if (error)
        *error = reason;
    return nullptr;
}

RealServer::~RealServer()
{
    stop();
}

void RealServer::stop()
{
    stopChild(m_process);
}

QString RealServer::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QByteArray RealServer::output()
{
    // Without an event loop the pipe is read only when asked to.
    for (int round = 0; round < 20 && m_process.waitForReadyRead(20); ++round)
        m_output += m_process.readAll();
    m_output += m_process.readAll();
    return m_output;
}

QByteArray RealServer::ask(const QByteArray &request, std::chrono::milliseconds wait) const
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QString::fromLatin1(kHarnessAddress)), 0))
        return {};
    QElapsedTimer clock;
    clock.start();
    qint64 nextSend = 0;
    while (clock.elapsed() < wait.count()) {
        // Sends at 0, 300 and 600 ms for a 1000 ms wait: three datagrams.
        if (clock.elapsed() >= nextSend) {
            socket.writeDatagram(request, QHostAddress::LocalHost, m_port);
            nextSend = clock.elapsed() + 300;
        }
        // Waits until the next send or the deadline, at least 1 ms, since a negative time would
        // mean no time-out in Qt.
        const qint64 slice = std::min(nextSend, qint64(wait.count())) - clock.elapsed();
        if (socket.hasPendingDatagrams() || socket.waitForReadyRead(int(std::max<qint64>(1, slice)))) {
            QByteArray reply(int(socket.pendingDatagramSize()), '\0');
            QHostAddress from;
            quint16 fromPort = 0;
            const qint64 n = socket.readDatagram(reply.data(), reply.size(), &from, &fromPort);
            // Replies from any other port are dropped and the loop keeps waiting.
            if (n >= 0 && fromPort == m_port) {
                reply.truncate(int(n));
                return reply;
            }
        }
    }
    return {};
}

} // namespace vantix::test
