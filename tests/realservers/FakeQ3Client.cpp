// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeQ3Client.h"

#include "Quake3Huffman.h"
#include "RealServer.h"

#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

namespace vantix::test {

namespace {

const QByteArray kOutOfBand("\xFF\xFF\xFF\xFF", 4);

QByteArray receive(int socket, int timeoutMs)
{
    pollfd fd{socket, POLLIN, 0};
    if (::poll(&fd, 1, timeoutMs) <= 0)
        return {};
    QByteArray data(65536, '\0');
    const ssize_t n = ::recv(socket, data.data(), size_t(data.size()), 0);
    if (n < 0)
        return {};
    data.truncate(int(n));
    return data;
}

void sendBytes(int socket, const QByteArray &bytes)
{
    ::send(socket, bytes.constData(), size_t(bytes.size()), 0);
}

} // namespace

FakeQ3Client::FakeQ3Client(quint16 serverPort, QByteArray name) : m_name(std::move(name))
{
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, kFakeClientAddress, &local.sin_addr);
    if (::bind(m_socket, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0)
        return;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(serverPort);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_socket, reinterpret_cast<const sockaddr *>(&server), sizeof server) != 0)
        return;
    std::random_device random;
    const QByteArray clientChallenge = QByteArray::number(random() & 0x7FFFFFFF);
    QByteArray challenge;
    for (int attempt = 0; attempt < 10 && challenge.isEmpty(); ++attempt) {
        sendBytes(m_socket, kOutOfBand + "getchallenge " + clientChallenge + " Quake3Arena");
        m_lastReply = receive(m_socket, 300);
        // "challengeResponse CHALLENGE CLIENTCHALLENGE PROTOCOL"
        const QList<QByteArray> words = m_lastReply.mid(4).split(' ');
        if (m_lastReply.startsWith(kOutOfBand + "challengeResponse") && words.size() >= 2)
            challenge = words[1].trimmed();
    }
    if (challenge.isEmpty())
        return;
    const QByteArray userinfo = "\"\\challenge\\" + challenge + "\\qport\\" +
                                QByteArray::number(random() % 65000 + 1) + "\\protocol\\68\\name\\" + m_name +
                                "\\rate\\25000\\snaps\\20\"";
    const QByteArray connect = kOutOfBand + "connect " + quake3HuffmanCompress(userinfo);
    for (int attempt = 0; attempt < 5 && !m_connected; ++attempt) {
        sendBytes(m_socket, connect);
        m_lastReply = receive(m_socket, 500);
        if (m_lastReply.startsWith(kOutOfBand + "connectResponse"))
            m_connected = true;
        else if (m_lastReply.startsWith(kOutOfBand + "print"))
            return; // refused, the text says why
    }
}

FakeQ3Client::~FakeQ3Client()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

} // namespace vantix::test
