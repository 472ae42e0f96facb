// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeDpClient.h"

#include "RealServer.h"

#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantix::test {

namespace {

const QByteArray kOutOfBand("\xFF\xFF\xFF\xFF", 4);
// Sequenced message header: big-endian length with flags, then the sequence.
constexpr quint32 kFlagData = 0x00010000;
constexpr quint32 kFlagAck = 0x00020000;
constexpr quint32 kFlagEndOfMessage = 0x00080000;
constexpr char kClcStringCmd = 4;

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

void appendBe32(QByteArray &out, quint32 v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.append(char((v >> s) & 0xFF));
}

quint32 be32(const QByteArray &b, int at)
{
    const auto u = [&](int i) { return quint32(quint8(b[at + i])); };
    return u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3);
}

} // namespace

FakeDpClient::FakeDpClient(quint16 serverPort, QByteArray name) : m_name(std::move(name))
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

    QByteArray challenge;
    for (int attempt = 0; attempt < 10 && challenge.isEmpty(); ++attempt) {
        sendBytes(m_socket, kOutOfBand + "getchallenge");
        m_lastReply = receive(m_socket, 300);
        // "challenge TOKEN\0..."
        if (m_lastReply.startsWith(kOutOfBand + "challenge ")) {
            const QByteArray rest = m_lastReply.mid(14);
            challenge = rest.left(rest.indexOf('\0'));
        }
    }
    if (challenge.isEmpty())
        return;
    bool accepted = false;
    for (int attempt = 0; attempt < 5 && !accepted; ++attempt) {
        sendBytes(m_socket,
                  kOutOfBand + "connect\\protocol\\darkplaces 3\\protocols\\DP7\\challenge\\" + challenge);
        m_lastReply = receive(m_socket, 500);
        if (m_lastReply.startsWith(kOutOfBand + "accept"))
            accepted = true;
        else if (m_lastReply.startsWith(kOutOfBand + "reject"))
            return;
    }
    if (!accepted)
        return;
    // The name command as reliable message 0, sent until the server acknowledges it.
    const QByteArray payload = QByteArray(1, kClcStringCmd) + "name \"" + m_name + "\"" + QByteArray(1, '\0');
    QByteArray message;
    appendBe32(message, quint32(8 + payload.size()) | kFlagData | kFlagEndOfMessage);
    appendBe32(message, 0);
    message += payload;
    for (int attempt = 0; attempt < 10 && !m_connected; ++attempt) {
        sendBytes(m_socket, message);
        for (QByteArray reply = receive(m_socket, 300); !reply.isEmpty(); reply = receive(m_socket, 50)) {
            m_lastReply = reply;
            if (reply.size() >= 8 && (be32(reply, 0) & kFlagAck) && be32(reply, 4) == 0)
                m_connected = true;
        }
    }
}

FakeDpClient::~FakeDpClient()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

} // namespace vantix::test
