// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeClientSocket.h"

#include "RealServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantix::test {

FakeClientSocket::FakeClientSocket(quint16 serverPort)
{
    // If this or bind fails, m_open stays false, so send does nothing and receive returns empty.
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, kFakeClientAddress, &local.sin_addr);
    // The port is left at 0, so the kernel picks a free local port on kFakeClientAddress.
    if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0)
        return;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(serverPort);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_open = ::connect(m_fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) == 0;
}

FakeClientSocket::~FakeClientSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void FakeClientSocket::send(const QByteArray &bytes) const
{
    if (m_open)
        ::send(m_fd, bytes.constData(), size_t(bytes.size()), 0);
}

QByteArray FakeClientSocket::receive(int timeoutMs) const
{
    if (!m_open)
        return {};
    pollfd fd{m_fd, POLLIN, 0};
    if (::poll(&fd, 1, timeoutMs) <= 0)
        return {};
    // 65536 bytes covers any UDP payload; the array is then cut to the received length.
    QByteArray data(65536, '\0');
    const ssize_t n = ::recv(m_fd, data.data(), size_t(data.size()), 0);
    // An error returns empty, the same as a time-out, so callers cannot tell them apart; an empty
    // datagram also reads as empty.
    if (n < 0)
        return {};
    data.truncate(int(n));
    return data;
}

} // namespace vantix::test
