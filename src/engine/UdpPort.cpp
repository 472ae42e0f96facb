// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/UdpPort.h"

#include "engine/DatagramBatch.h"

#include <QSocketNotifier>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantix {

UdpPort::UdpPort(QObject *parent) : QObject(parent) {}

UdpPort::~UdpPort()
{
    close();
}

// Any earlier socket is closed first, so a failed bind leaves the port unbound, with the system
// error text in m_error.
bool UdpPort::bind(quint32 address, quint16 port)
{
    close();
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const int on = 1;
    // The LAN search broadcasts; any of the sockets may be asked to.
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(address);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    // Stamps are switched on before the notifier exists, so every datagram read from this socket
    // carries its kernel arrival time.
    DatagramBatch::enableStamps(fd);
    m_fd = fd;
    m_error.clear();
    // Created only after m_fd is set; each activation is relayed as readable().
    m_notifier = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &UdpPort::readable);
    return true;
}

// Safe to call repeatedly: m_fd is reset to -1, and the destructor relies on this.
void UdpPort::close()
{
    m_notifier.reset(); // gone before its descriptor
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

// Returns 0 when unbound or when the query fails. After binding to port 0 it reports the port the
// system chose.
int UdpPort::localPort() const
{
    if (m_fd < 0)
        return 0;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(m_fd, reinterpret_cast<sockaddr *>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

// Does nothing before bind; the value does not carry over to a later bind.
void UdpPort::setReceiveBufferSize(int bytes)
{
    if (m_fd >= 0)
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

int UdpPort::receiveBufferSize() const
{
    int bytes = 0;
    socklen_t length = sizeof bytes;
    if (m_fd < 0 || getsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &bytes, &length) != 0)
        return 0;
    return bytes;
}

// A later bind creates a fresh notifier that starts enabled, so an earlier "off" is lost.
void UdpPort::setNotifying(bool on)
{
    if (m_notifier)
        m_notifier->setEnabled(on);
}

// Linux-specific option; does nothing before bind.
void UdpPort::setDontFragment()
{
    const int mode = IP_PMTUDISC_DO;
    if (m_fd >= 0)
        setsockopt(m_fd, IPPROTO_IP, IP_MTU_DISCOVER, &mode, sizeof mode);
}

} // namespace vantix

#include "moc_UdpPort.cpp"
