// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstanceGuard.h"

#include "platform/XdgPaths.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace vantix {

namespace {

const QByteArray kRaise("raise\n");
constexpr int kConnectTimeoutMs = 1000;
constexpr int kLineLimit = 64;

} // namespace

SingleInstanceGuard::SingleInstanceGuard(QString name, QObject *parent) : QObject(parent)
{
    // An empty runtime folder (one owned by another user) leaves m_path empty, so claim() fails.
    const QString dir = XdgPaths::runtimeDir();
    if (!dir.isEmpty())
        m_path = dir + QLatin1Char('/') + name;
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (m_server)
        m_server->close(); // also removes the socket file
}

SingleInstanceGuard::Role SingleInstanceGuard::claim()
{
    // Once primary, claim() does nothing more; after Secondary or Failed it tries again.
    if (m_role == Role::Primary)
        return m_role;
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("No private runtime folder for the instance socket");
        return m_role = Role::Failed;
    }
    // Two starts at the same moment must not both remove and re-create the
    // socket; the lock makes the look-and-listen one step.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    // The lock file sits beside the socket and is held until claim() returns, covering both the
    // probe and the listen.
    if (!lock.tryLock(5000)) {
        m_error = QStringLiteral("The instance lock %1 is held").arg(lock.fileName());
        return m_role = Role::Failed;
    }

    QLocalSocket probe;
    probe.connectToServer(m_path);
    // A connection within one second means a live primary; the raise line is sent and flushed
    // before disconnecting.
    if (probe.waitForConnected(kConnectTimeoutMs)) {
        probe.write(kRaise);
        probe.waitForBytesWritten(kConnectTimeoutMs);
        probe.disconnectFromServer();
        return m_role = Role::Secondary;
    }

    // Nobody answers: whatever is at the path is left over from a crash.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // On failure the server is deleted and the pointer cleared so the destructor does not touch
    // it.
    if (!m_server->listen(m_path)) {
        m_error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return m_role = Role::Failed;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceGuard::onNewConnection);
    return m_role = Role::Primary;
}

void SingleInstanceGuard::onNewConnection()
{
    // All waiting clients are taken in one call, since a single newConnection can stand for
    // several.
    while (QLocalSocket *client = m_server->nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        // Called at once and on each readyRead, because the line may already be buffered or arrive
        // in parts. Any other complete line is ignored, but the client is still disconnected.
        auto handle = [this, client] {
            if (client->canReadLine()) {
                const QByteArray line = client->readLine(kLineLimit);
                if (line == kRaise)
                    emit raiseRequested();
                client->disconnectFromServer();
            } else if (client->bytesAvailable() > kLineLimit) {
                client->abort(); // not one of ours
            }
        };
        connect(client, &QLocalSocket::readyRead, this, handle);
        handle();
    }
}

} // namespace vantix

#include "moc_SingleInstanceGuard.cpp"
