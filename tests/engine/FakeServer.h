// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>
#include <functional>

namespace vantix::test {

// A game server on 127.0.0.1 with a port of its own: records what it gets
// and answers through the reply function (nothing when it returns empty).
class FakeServer
{
public:
    using Reply = std::function<QList<QByteArray>(const QByteArray &request)>;

    explicit FakeServer(Reply reply = {}) : m_reply(std::move(reply))
    {
        m_socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = m_socket.receiveDatagram();
                received.append(d.data());
                senderPorts.append(d.senderPort());
                if (m_reply)
                    for (const QByteArray &answer : m_reply(d.data()))
                        m_socket.writeDatagram(answer, d.senderAddress(), quint16(d.senderPort()));
            }
        });
    }

    int port() const { return m_socket.localPort(); }
    void sendTo(int port, const QByteArray &data)
    {
        m_socket.writeDatagram(data, QHostAddress::LocalHost, quint16(port));
    }
    bool waitForCount(int n, int timeoutMs = 3000)
    {
        return QTest::qWaitFor([&] { return received.size() >= n; }, timeoutMs);
    }

    QList<QByteArray> received;
    QList<int> senderPorts;

private:
    QUdpSocket m_socket;
    Reply m_reply;
};

} // namespace vantix::test
