// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeGameSpyMaster.h"

namespace vantix::test {

FakeGameSpyMaster::FakeGameSpyMaster()
{
    // Port 0 lets the system pick a free local port, which port() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &FakeGameSpyMaster::onNewConnection);
    // answer() starts this timer for Endless and Trickle only.
    connect(&m_streamTimer, &QTimer::timeout, this, &FakeGameSpyMaster::stream);
}

void FakeGameSpyMaster::onNewConnection()
{
    QTcpSocket *client = m_server.nextPendingConnection();
    if (!client)
        return;
    client->setParent(this);
    if (m_client) {
        client->abort(); // one client at a time
        return;
    }
    m_client = client;
    connect(client, &QIODevice::readyRead, this, &FakeGameSpyMaster::onClientData);
    connect(client, &QAbstractSocket::disconnected, this, [this] { m_streamTimer.stop(); });
    if (behaviour == Behaviour::CloseAtOnce) {
        client->close();
        return;
    }
    if (!greeting.isEmpty())
        client->write(greeting);
    if (!greetingTail.isEmpty()) {
        // Written 50 ms later, the tail reaches the client as a second piece, and the client may
        // have left by then.
        QTimer::singleShot(50, this, [this] {
            if (clientGone())
                return;
            m_client->write(greetingTail);
            if (closeAfterGreetingTail)
                m_client->disconnectFromHost();
        });
    }
}

void FakeGameSpyMaster::onClientData()
{
    m_pending.append(m_client->readAll());
    qsizetype end;
    // Stored lines keep their \r\n, so expectedValidateLine must end with it. A partial line waits
    // in m_pending until the rest arrives.
    while ((end = m_pending.indexOf("\r\n")) >= 0) {
        m_lines.append(m_pending.left(end + 2));
        m_pending.remove(0, end + 2);
    }
    // Answers once, after the second line, whatever else the client sends.
    if (m_lines.size() >= 2 && !m_answered) {
        m_answered = true;
        answer();
    }
}

void FakeGameSpyMaster::answer()
{
    // Only the first line decides between list and rejection. The second line is recorded but not
    // compared.
    m_validated = m_lines.at(0) == expectedValidateLine;
    switch (behaviour) {
    case Behaviour::Answer:
        m_client->write(m_validated ? list : rejection);
        m_client->disconnectFromHost();
        break;
    case Behaviour::AnswerNoClose:
        m_client->write(m_validated ? list : rejection);
        break;
    case Behaviour::Endless:
        m_streamTimer.start(0);
        break;
    case Behaviour::Trickle:
        m_streamTimer.start(20);
        break;
    case Behaviour::CloseAtOnce:
        break;
    }
}

void FakeGameSpyMaster::stream()
{
    if (clientGone() || m_streamed >= streamLimit) {
        m_streamTimer.stop();
        return;
    }
    // Keep the client's side busy without piling up unbounded data here.
    if (m_client->bytesToWrite() > 256 * 1024)
        return;
    QByteArray chunk;
    if (behaviour == Behaviour::Trickle) {
        chunk = "\\ip\\10.0.0.";
        chunk += QByteArray::number(m_streamed % 200 + 1) + ":27960";
    } else {
        for (int i = 0; i < 1000; ++i)
            chunk +=
                "\\ip\\10.1." + QByteArray::number(i % 250) + "." + QByteArray::number(i % 200 + 1) + ":7777";
    }
    m_streamed += chunk.size();
    m_client->write(chunk);
}

} // namespace vantix::test
