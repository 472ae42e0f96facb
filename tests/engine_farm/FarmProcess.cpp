// SPDX-License-Identifier: GPL-3.0-or-later
#include "FarmProcess.h"

#include "support/ChildProcess.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QUdpSocket>
#include <memory>
#include <vector>

namespace vantix::test {

namespace {

// Ports nobody holds right now on any address (the farm binds 0.0.0.0).
QList<int> freePorts(int count)
{
    // Every socket stays bound until the function returns, so each probe gets a different port;
    // once the list is returned, the sockets close and the ports are free again only until
    // something else binds them.
    std::vector<std::unique_ptr<QUdpSocket>> held;
    QList<int> out;
    for (int i = 0; i < count; ++i) {
        auto s = std::make_unique<QUdpSocket>();
        // One failed bind gives an empty list, which start() sees as a size mismatch and treats as
        // a reason to try again.
        if (!s->bind(QHostAddress::AnyIPv4, 0))
            return {};
        out.append(s->localPort());
        held.push_back(std::move(s));
    }
    return out;
}

} // namespace

QString FarmProcess::program()
{
    // A non-empty environment variable wins over the build-time VANTIX_BINARY_DIR, so the farm
    // binary can be found somewhere other than where it was built.
    QString dir = qEnvironmentVariable("VANTIX_BINARY_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(VANTIX_BINARY_DIR);
    return dir + QStringLiteral("/bench/vantix-farm");
}

bool FarmProcess::start(int gamePorts, const QStringList &extra, int ttlSeconds)
{
    if (!QFileInfo(program()).isExecutable()) {
        m_error = program() + QStringLiteral(" is missing: build the vantix-farm target");
        return false;
    }
    // A port taken between our probe and the farm's bind: try other ones.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_ports = freePorts(gamePorts);
        // A short port list skips this attempt without starting a process, and it still counts as
        // one of the five attempts.
        if (m_ports.size() != gamePorts)
            continue;
        QStringList ports;
        for (int p : m_ports)
            ports << QString::number(p);
        QStringList args{QStringLiteral("--ports"), ports.join(','), QStringLiteral("--ttl"),
                         QString::number(ttlSeconds)};
        // "%P1" .. "%P9" in the options stand for the ports picked.
        for (QString arg : extra) {
            // The placeholders are replaced in a copy of each option, so extra is left unchanged.
            // Only ten and up would clash with "%P1", and the loop stops at nine. For example,
            // ports {40001, 40002} turn "%P2" into "40002".
            for (int i = 0; i < m_ports.size() && i < 9; ++i)
                arg.replace(QStringLiteral("%P") + QString::number(i + 1), QString::number(m_ports[i]));
            args << arg;
        }
        m_log.clear();
        // waitForReadyRead below watches this channel, and the farm's ready line and its bind
        // errors are both written to stderr.
        m_process.setReadChannel(QProcess::StandardError);
        m_process.start(program(), args);
        if (!m_process.waitForStarted(5000)) {
            m_error = m_process.errorString();
            return false;
        }
        const QDeadlineTimer deadline(10000);
        // The farm is up once stderr contains " servers (". Each wait uses only the time left of
        // the 10 s deadline, and the loop ends early if the farm exits.
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running &&
               !m_log.contains(" servers ("))
            if (m_process.waitForReadyRead(int(deadline.remainingTime())))
                m_log += m_process.readAllStandardError();
        if (m_log.contains(" servers ("))
            return true;
        // Whatever the farm wrote before it gave up becomes the error text, including its last
        // output.
        m_process.waitForFinished(2000);
        m_log += m_process.readAllStandardError();
        m_error = QString::fromLocal8Bit(m_log);
        // Only a failed bind, meaning a port taken since the probe, is worth another attempt with
        // new ports; any other failure ends start() at once.
        if (!m_log.contains("bind"))
            return false;
    }
    return false;
}

QByteArray FarmProcess::log()
{
    // Output not yet read is appended, so repeated calls return everything written so far.
    m_log += m_process.readAllStandardError();
    return m_log;
}

void FarmProcess::stop()
{
    // Returning early when the farm is not running keeps the destructor harmless after an explicit
    // stop() or a failed start.
    if (m_process.state() == QProcess::NotRunning)
        return;
    stopChild(m_process);
    // This read comes after the child has ended, so the log also holds the farm's closing totals.
    m_log += m_process.readAllStandardError();
}

FarmProcess::~FarmProcess()
{
    stop();
}

} // namespace vantix::test
